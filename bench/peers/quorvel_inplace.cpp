// quorvel_inplace.cpp - the tree stream as a peer of the shared harness, through the library's
// streams over the caller's bytes (built into the harness with -DPEERS_EXTRA_SOURCES, see
// docs/benchmarks.md).
//
// The tree is the library's own: a root TWeightNode (published Caption, a string, and Weight,
// an int32) owning its subtree of TWeightNode children.
//   save     Treecoll::WriteCollectionToStream into a host::TStringStream over a fresh string,
//            which the writer fills once from its own growing block and which hands that
//            string back (no copy out)
//   load     Treecoll::ReadCollectionFromStream from a host::TBytesStream over the harness's
//            bytes, parsed where they lie (no copy), into a fresh root
//   destroy  deleting the root, which destroys its subtree without recursion
#if __has_include("Treecoll.h") && __has_include("host/TypInfo.h")

#include "peers/peer.hpp"

#include "Treecoll.h"
#include "host/Classes.h"
#include "host/TypInfo.h"
// Beside the library in its source tree; the harness puts only the public headers on the path.
#include "../../tools/treecoll/SampleNode.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace peers::quorvel_inplace {

// The tool's sample node class under a name of the same length, so that it can live beside
// the shared adapter's TSampleNode in one program and their trees' streams are as long.
class TWeightNode : public TSampleNodeOf<TWeightNode> {
  QUORVEL_CLASS(TWeightNode, TSampleNodeOf<TWeightNode>)

 public:
  using TSampleNodeOf::TSampleNodeOf;
};

namespace {

void register_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    Treecoll::RegisterTreeCollectionWithHost();
    host::RegisterClass(TWeightNode::StaticClass());
  });
}

struct QuorvelInPlacePeer {
  static constexpr std::string_view name = "quorvel-inplace";
  static constexpr std::string_view about =
      "our tree stream: WriteCollectionToStream into a TStringStream (TakeString), "
      "ReadCollectionFromStream from a TBytesStream over the bytes; no copy out or in";
  using Tree = std::unique_ptr<TWeightNode>;

  // Untimed: the model's tree as TWeightNode nodes, made in pre-order (as a reader makes them).
  static Tree adopt(const Node& model) {
    register_once();
    Tree root = std::make_unique<TWeightNode>(nullptr);
    root->SetCaption(model.caption);
    root->SetWeight(model.weight);
    struct Item {
      const Node* node;
      TWeightNode* parent;
    };
    std::vector<Item> stack;
    for (auto it = model.children.rbegin(); it != model.children.rend(); ++it)
      stack.push_back({it->get(), root.get()});
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      auto* n = new TWeightNode(item.parent);  // appended last; the parent owns it
      n->SetCaption(item.node->caption);
      n->SetWeight(item.node->weight);
      for (auto it = item.node->children.rbegin(); it != item.node->children.rend(); ++it)
        stack.push_back({it->get(), n});
    }
    return root;
  }

  static Bytes save(const Tree& tree) {
    host::TStringStream stream;
    Treecoll::WriteCollectionToStream(tree.get(), &stream);
    return stream.TakeString();
  }

  static Tree load(const Bytes& bytes) {
    register_once();
    host::TBytesStream stream(bytes);
    Tree root = std::make_unique<TWeightNode>(nullptr);
    Treecoll::ReadCollectionFromStream(root.get(), &stream);
    if (stream.GetPosition() != stream.GetSize())
      throw std::runtime_error("quorvel-inplace: trailing bytes after the root");
    return root;
  }

  // Untimed: pre-order, explicit stack.
  static std::uint64_t digest(const Tree& tree) {
    Digest d;
    std::vector<const TWeightNode*> stack{tree.get()};
    while (!stack.empty()) {
      const TWeightNode* n = stack.back();
      stack.pop_back();
      const int32_t count = n->GetCount();
      d.node(n->GetCaption(), n->GetWeight(), static_cast<std::size_t>(count));
      for (int32_t i = count; i-- > 0;)
        stack.push_back(static_cast<const TWeightNode*>(n->GetItem(i)));
    }
    return d.value();
  }
};

}  // namespace
}  // namespace peers::quorvel_inplace

PEERS_REGISTER(peers::quorvel_inplace::QuorvelInPlacePeer)

#endif
