//===- fuzz/tree_operations.cpp - Tree node operations driven by the input -===//
//
// Each input is a program of node operations (adding, inserting, moving, exchanging,
// re-parenting, detaching, deleting, clearing, counting, sorting, batching, path look-ups) on a
// few trees. After every operation the trees must be consistent: each child names its parent
// and its own index, the pre-order walk forwards and backwards visits every node once, levels
// match depths, every batch is closed, index paths find their node, and the counted node
// class has exactly as many live instances as the trees and the detached nodes hold.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzChecks.h"
#include "FuzzInput.h"
#include "Treecoll.h"
#include "host/classes/Batch.h"
#include "host/classes/ClassRegistry.h"

using quorvel_fuzz::TFuzzInput;
using Treecoll::TTreeCollection;

namespace {

constexpr quorvel_fuzz::TTarget kTarget{"tree inconsistent"};

int64_t gLive = 0;

class TFuzzNode : public TTreeCollection {
  QUORVEL_CLASS(TFuzzNode, Treecoll::TTreeCollection)

 public:
  explicit TFuzzNode(TTreeCollection* ACollection) : TTreeCollection(ACollection) { ++gLive; }
  ~TFuzzNode() override { --gLive; }
  Treecoll::TTreeCollectionClass InternalGetClass() override { return StaticClass(); }
};

/// The nodes without parent that the program owns: the trees and every detached node.
struct TForest {
  std::vector<std::unique_ptr<TTreeCollection>> Roots;
  std::vector<TTreeCollection*> Nodes;  // every node of every root, in tree order

  void Adopt(TTreeCollection* Node) {
    kTarget.Check(Node->GetCollection() == nullptr, "an adopted node has no parent");
    Roots.emplace_back(Node);
  }
  /// Takes back the roots whose unique_ptr was emptied because the node got a parent.
  void Collect() {
    std::erase_if(Roots, [](auto& r) {
      if (r->GetCollection() == nullptr) return false;
      (void)r.release();  // its new parent owns it now
      return true;
    });
    Nodes.clear();
    for (const auto& r : Roots) {
      for (TTreeCollection* n = r.get(); n != nullptr; n = n->GetNext()) Nodes.push_back(n);
    }
  }
  TTreeCollection* Pick(TFuzzInput& In) const { return Nodes[In.Byte() % Nodes.size()]; }
};

/// Every structural promise, checked over the whole forest with explicit stacks.
void Verify(const TForest& F) {
  int64_t total = 0;
  for (const auto& r : F.Roots) {
    kTarget.Check(r->GetCollection() == nullptr, "a root has no parent");
    std::vector<TTreeCollection*> order;
    std::vector<std::pair<TTreeCollection*, int32_t>> stack{{r.get(), 0}};
    while (!stack.empty()) {
      auto [node, level] = stack.back();
      stack.pop_back();
      order.push_back(node);
      kTarget.Check(node->GetUpdateCount() == 0, "a batch was left open");
      kTarget.Check(node->GetLevel() == level, "GetLevel");
      for (int32_t i = node->GetCount() - 1; i >= 0; --i) {
        TTreeCollection* child = node->GetItem(i);
        kTarget.Check(child != nullptr, "nil child");
        kTarget.Check(child->GetCollection() == node, "child names another parent");
        kTarget.Check(child->GetIndex() == i, "GetIndex");
        kTarget.Check(node->FindItemID(child->GetID()) != nullptr, "FindItemID");
        stack.emplace_back(child, level + 1);
      }
    }
    size_t k = 0;
    for (TTreeCollection* n = r.get(); n != nullptr; n = n->GetNext(), ++k) {
      kTarget.Check(k < order.size() && order[k] == n, "GetNext leaves pre-order");
    }
    kTarget.Check(k == order.size(), "GetNext ends early");
    for (TTreeCollection* n = order.back(); n != nullptr; n = n->GetPrev()) {
      kTarget.Check(k > 0 && order[--k] == n, "GetPrev leaves reverse pre-order");
    }
    kTarget.Check(k == 0, "GetPrev ends early");
    total += static_cast<int64_t>(order.size());
  }
  kTarget.Check(total == gLive, "live nodes differ from the nodes held: a leak or a double free");
}

TFuzzInput* gAnswers = nullptr;
int32_t CompareByInput(TTreeCollection*, TTreeCollection*) {
  return gAnswers->Empty() ? 0 : static_cast<int32_t>(gAnswers->Byte() % 3) - 1;
}

std::string Caption(TFuzzInput& In) {
  static const char* const pieces[] = {"", "a", "b", "A", ".", "a.b", "0", "1"};
  return pieces[In.Byte() % std::size(pieces)];
}

int32_t SmallIndex(TFuzzInput& In, int32_t Count) {
  const uint8_t b = In.Byte();
  return b >= 0xF0 ? static_cast<int32_t>(b) - 0xF4 + Count : static_cast<int32_t>(b % 8) - 1;
}

void Step(TFuzzInput& In, TForest& F) {
  TTreeCollection* x = F.Pick(In);
  switch (In.Byte() % 18) {
    case 0:
    case 1:
      x->Add(Caption(In), "TFuzzNode");
      break;
    case 2: {
      const int64_t before = gLive;
      try {
        x->Add("", "TNoSuchNode");
        kTarget.Fail("an unknown class name was accepted");
      } catch (const Treecoll::ETreeCollectionError&) {
      }
      kTarget.Check(gLive == before, "a refused Add left a node");
      break;
    }
    case 3:
      x->Insert(SmallIndex(In, x->GetCount()), "TFuzzNode");
      break;
    case 4:
      x->Move(SmallIndex(In, x->GetCount()), SmallIndex(In, x->GetCount()));
      break;
    case 5:
      x->Exchange(SmallIndex(In, x->GetCount()), SmallIndex(In, x->GetCount()));
      break;
    case 6:
      x->SetIndex(SmallIndex(In, x->GetCollection() ? x->GetCollection()->GetCount() : 0));
      break;
    case 7: {  // re-parent, which must refuse the node itself and its descendants
      TTreeCollection* target = F.Pick(In);
      bool inside = false;
      for (TTreeCollection* n = target; n != nullptr; n = n->GetCollection()) inside |= n == x;
      try {
        x->SetTreeCollection(target);
        kTarget.Check(!inside, "a node was moved below itself");
      } catch (const Treecoll::ETreeCollectionError&) {
        kTarget.Check(inside, "a legal re-parenting was refused");
      }
      break;
    }
    case 8:
      if (TTreeCollection* parent = x->GetCollection()) {
        parent->RemoveItem(x);
        F.Adopt(x);
      }
      break;
    case 9:
      if (TTreeCollection* parent = x->GetCollection()) parent->DeleteItem(x);
      break;
    case 10:
      if (x->GetCollection() != nullptr) delete x;  // takes itself out of its parent
      break;
    case 11:
      x->Clear();
      break;
    case 12: {
      const int32_t n = SmallIndex(In, x->GetCount());
      std::vector<TTreeCollection*> surplus;
      for (int32_t i = std::max(n, 1); i < x->GetCount(); ++i) surplus.push_back(x->GetItem(i));
      x->SetCount(n);
      // Shrinking detaches the surplus children without destroying them: they are ours now.
      if (n > 0) {
        for (TTreeCollection* s : surplus) F.Adopt(s);
      }
      break;
    }
    case 13:
      x->AlphaSort(In.Byte() & 1);
      break;
    case 14:
      gAnswers = &In;
      x->CustomSort(CompareByInput, In.Byte() & 1);
      gAnswers = nullptr;
      break;
    case 15: {  // a batch around a few further operations
      const int inner = In.Byte() % 3;
      host::InBatch(*x, [&] {
        for (int i = 0; i < inner; ++i) x->Add(Caption(In), "TFuzzNode");
      });
      break;
    }
    case 16: {
      TTreeCollection* top = x;
      while (top->GetCollection() != nullptr) top = top->GetCollection();
      if (x != top) {
        kTarget.Check(top->GetItemOnIndexPath(x->GetIndexPath()) == x,
                      "index path does not find its node");
        TTreeCollection* found = top->GetItemOnPath(x->GetPath());
        kTarget.Check(found != nullptr && found->GetPath() == x->GetPath(), "caption path");
      }
      const std::string junk = In.Bytes(In.Byte() % 16);
      (void)top->GetItemOnIndexPath(junk);
      (void)top->GetItemOnPath(junk);
      break;
    }
    default:
      x->SetCaption(Caption(In));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host::RegisterClasses({TTreeCollection::StaticClass(), TFuzzNode::StaticClass()});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  {
    TForest forest;
    forest.Adopt(new TFuzzNode(nullptr));
    forest.Adopt(new TFuzzNode(nullptr));
    forest.Collect();
    while (!in.Empty() && gLive < 400) {
      Step(in, forest);
      forest.Collect();
      Verify(forest);
    }
  }
  kTarget.Check(gLive == 0, "nodes outlived their trees");
  return 0;
}
