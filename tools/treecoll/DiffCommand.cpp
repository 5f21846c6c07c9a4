//===- tools/treecoll/DiffCommand.cpp - treecoll diff: what changed between two trees ---===//
//
// Both inputs are read without their classes, as show reads them, into a flat list of nodes in
// tree order. Nodes are matched by their caption path (a node without caption by its index);
// siblings of the same caption by their turn among them. Unmatched subtrees whose top node has
// the same class and caption on both sides are taken as moved. One line per difference:
//
//   changed R.A Weight: 2 -> 5
//   added R.B.E (TSampleNode)
//   removed R.A.D (TSampleNode)
//   moved R.A.D -> R.B.D
//   reordered R: the order of its children
//
// Two form files are compared tree by tree, by their paths; a form file against a single tree
// gives the tree --tree names, or its only one.
//
// Exit status 0 when the tree streams are equal, 1 when they differ, 2 on bad input or usage.
#include <CLI/CLI.hpp>

#include <map>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "tools/treecoll/Commands.h"
#include "tools/treecoll/FormFiles.h"
#include "tools/treecoll/Formats.h"
#include "tools/treecoll/StreamWalker.h"

namespace treecoll {

namespace {

constexpr int kExitEqual = 0;
constexpr int kExitDifferent = 1;
constexpr int kExitDiffBadInput = 2;

struct TNode {
  int Parent = -1;
  std::string Class;
  std::string Element;  // the node's element of its path
  std::vector<std::pair<std::string, std::string>> Properties;
  int Match = -1;  // the node of the other tree
};

// Collects the nodes of a tree stream in tree order, each knowing its parent.
class TCollector final : public TStreamVisitor {
 public:
  explicit TCollector(std::vector<TNode>& Nodes) : FNodes(Nodes) {}
  void Row(const TStreamRow&) override {}
  bool WantsRows() const override { return false; }
  void Node(unsigned Depth, std::string_view ClassName) override {
    FOpen.resize(Depth);
    TNode n;
    n.Parent = FOpen.empty() ? -1 : FOpen.back();
    n.Class = ClassName.empty() ? "(root)" : std::string(ClassName);
    FOpen.push_back(static_cast<int>(FNodes.size()));
    FNodes.push_back(std::move(n));
  }
  void Property(std::string_view Path, std::string_view Value, TValueForm) override {
    FNodes.back().Properties.emplace_back(Path, Value);
  }

 private:
  std::vector<TNode>& FNodes;
  std::vector<int> FOpen;  // the nodes on the way from the root to the last one
};

std::string CaptionOf(const TNode& N) {
  for (const auto& [name, value] : N.Properties) {
    if (name != "Caption") continue;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      return value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

// Path elements: the caption; "#i" for a child without caption (its index); a caption that
// several siblings share gets its turn among them, "A[2]".
void NameNodes(std::vector<TNode>& Nodes) {
  std::vector<int> childIndex(Nodes.size(), 0);
  std::map<std::pair<int, std::string>, int> seen;
  for (size_t i = 0; i < Nodes.size(); ++i) {
    TNode& n = Nodes[i];
    const std::string caption = CaptionOf(n);
    if (n.Parent < 0) {
      n.Element = caption;
      continue;
    }
    const int index = childIndex[n.Parent]++;
    if (caption.empty()) {
      n.Element = "#" + std::to_string(index);
      continue;
    }
    const int turn = seen[{n.Parent, caption}]++;
    n.Element = turn == 0 ? caption : caption + "[" + std::to_string(turn + 1) + "]";
  }
}

std::string PathOf(const std::vector<TNode>& Nodes, int At) {
  std::vector<const std::string*> elements;
  for (int i = At; i >= 0; i = Nodes[i].Parent) elements.push_back(&Nodes[i].Element);
  std::string path;
  for (size_t k = elements.size(); k-- > 0;) {
    path += *elements[k];
    if (k > 0) path += '.';
  }
  return path;
}

std::vector<TNode> NodesOf(const std::string& File, std::string_view Stream) {
  std::vector<TNode> nodes;
  TCollector collector(nodes);
  try {
    WalkTreeStream(Stream, collector);
  } catch (const TWalkError& e) {
    throw TToolError(File, e.what());
  }
  NameNodes(nodes);
  return nodes;
}

class TDiff {
 public:
  TDiff(std::vector<TNode> A, std::vector<TNode> B, std::string Prefix, std::ostream& Out)
      : FA(std::move(A)), FB(std::move(B)), FPrefix(std::move(Prefix)), FOut(Out) {}

  // Returns the number of lines written.
  size_t Run() {
    FA[0].Match = 0;
    FB[0].Match = 0;
    std::unordered_map<std::string, int> byPath;  // key: matched parent in B and element
    for (size_t i = 1; i < FB.size(); ++i) byPath.emplace(key(FB[i].Parent, FB[i].Element), i);
    for (size_t i = 1; i < FA.size(); ++i) {
      const int parent = FA[FA[i].Parent].Match;
      if (parent < 0) continue;
      const auto found = byPath.find(key(parent, FA[i].Element));
      if (found != byPath.end() && FB[found->second].Match < 0)
        Link(static_cast<int>(i), found->second);
    }
    FindMoves(byPath);
    for (size_t i = 0; i < FA.size(); ++i) {
      if (FA[i].Match >= 0) {
        Compare(static_cast<int>(i));
      } else if (FA[i].Parent < 0 || FA[FA[i].Parent].Match >= 0) {
        Line("removed " + PathOf(FA, static_cast<int>(i)) + " (" + FA[i].Class + ")");
      }
    }
    for (size_t i = 0; i < FB.size(); ++i) {
      if (FB[i].Match < 0 && (FB[i].Parent < 0 || FB[FB[i].Parent].Match >= 0)) {
        Line("added " + PathOf(FB, static_cast<int>(i)) + " (" + FB[i].Class + ")");
      }
    }
    Reorders();
    return FLines;
  }

 private:
  static std::string key(int Parent, const std::string& Element) {
    return std::to_string(Parent) + '\n' + Element;
  }

  void Link(int InA, int InB) {
    FA[InA].Match = InB;
    FB[InB].Match = InA;
  }

  void Line(const std::string& Text) {
    FOut << FPrefix << Text << '\n';
    ++FLines;
  }

  // The top of an unmatched subtree of A pairs with an unmatched node of B of the same class
  // and caption; below a move, nodes match by their path from the moved node.
  void FindMoves(const std::unordered_map<std::string, int>& ByPath) {
    std::multimap<std::string, int> unmatched;
    for (size_t i = 1; i < FB.size(); ++i) {
      if (FB[i].Match < 0) unmatched.emplace(FB[i].Class + '\n' + CaptionOf(FB[i]), i);
    }
    for (size_t i = 1; i < FA.size(); ++i) {
      if (FA[i].Match >= 0) continue;
      const int parent = FA[FA[i].Parent].Match;
      if (parent >= 0 && FA[FA[i].Parent].Match >= 0) {
        const auto found = ByPath.find(key(parent, FA[i].Element));
        if (found != ByPath.end() && FB[found->second].Match < 0) {
          Link(static_cast<int>(i), found->second);
          continue;
        }
      }
      const std::string caption = CaptionOf(FA[i]);
      if (caption.empty()) continue;
      auto [first, last] = unmatched.equal_range(FA[i].Class + '\n' + caption);
      for (auto it = first; it != last; ++it) {
        if (FB[it->second].Match >= 0) continue;
        Link(static_cast<int>(i), it->second);
        Line("moved " + PathOf(FA, static_cast<int>(i)) + " -> " + PathOf(FB, it->second));
        break;
      }
    }
  }

  void Compare(int InA) {
    const TNode& a = FA[InA];
    const TNode& b = FB[a.Match];
    const std::string path = PathOf(FB, a.Match);
    if (a.Class != b.Class) Line("changed " + path + " class: " + a.Class + " -> " + b.Class);
    std::map<std::string, std::pair<std::string, std::string>> values;
    for (const auto& [name, value] : a.Properties) values[name].first = value;
    for (const auto& [name, value] : b.Properties) values[name].second = value;
    for (const auto& [name, both] : values) {
      if (both.first == both.second) continue;
      Line("changed " + path + " " + name + ": " + (both.first.empty() ? "(none)" : both.first) +
           " -> " + (both.second.empty() ? "(none)" : both.second));
    }
  }

  // Matched children of a matched parent that stand in another order.
  void Reorders() {
    std::vector<int> lastB(FA.size(), -1);
    std::vector<bool> told(FA.size(), false);
    for (size_t i = 1; i < FA.size(); ++i) {
      const int parent = FA[i].Parent;
      const int m = FA[i].Match;
      if (m < 0 || FA[parent].Match < 0 || FB[m].Parent != FA[parent].Match) continue;
      if (m < lastB[parent] && !told[parent]) {
        told[parent] = true;
        Line("reordered " + PathOf(FA, parent) + ": the order of its children");
      }
      lastB[parent] = m;
    }
  }

  std::vector<TNode> FA, FB;
  std::string FPrefix;  // the tree's path in a form, when the inputs hold several trees
  std::ostream& FOut;
  size_t FLines = 0;
};

bool IsFormFile(std::string_view Content) {
  return !Content.empty() && std::string_view(DetectInputFormat(Content).Name) == "form";
}

// The trees to compare of two inputs. Two form files give all their trees, paired by path,
// unless `TreeName` names one tree of each. Otherwise each input gives one tree: a form file
// the one `TreeName` names, or its only tree; a form of several trees without `TreeName`
// fails with their names.
std::vector<TFormTree> TreesOf(const std::string& File, const std::string& Content, bool BothForms,
                               const std::string& TreeName) {
  if (!IsFormFile(Content)) return {TFormTree{"", TreeStreamOf(File, Content)}};
  if (!TreeName.empty() || !BothForms)
    return {TFormTree{"", TreeStreamOf(File, Content, TreeName)}};
  try {
    return FormTrees(Content);
  } catch (const std::runtime_error& e) {
    throw TToolError(File, e.what());
  }
}

size_t FirstDifference(std::string_view A, std::string_view B) {
  size_t i = 0;
  while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
  return i;
}

}  // namespace

TCommandRun DeclareDiff(CLI::App& Command) {
  struct TOptions {
    std::string A, B, Tree;
  };
  auto options = std::make_shared<TOptions>();
  Command
      .add_option("A", options->A,
                  "A tree file, hex text, raw tree stream, form file or JSON form; - for stdin")
      ->required();
  Command.add_option("B", options->B, "The same for the other tree")->required();
  Command.add_option("--tree", options->Tree,
                     "Of a form file with several trees, the one to compare: its path as show\n"
                     "prints it (Form1.Sample.items), without .items, or its component's name");
  Command.footer("Exit status: 0 equal, 1 different, 2 bad input.");
  return [options](TToolIO& IO) {
    // Pairs of trees to compare: the only tree of each, or a form's trees by their paths.
    struct TPair {
      std::string Path;
      const TFormTree* A = nullptr;
      const TFormTree* B = nullptr;
      std::vector<TNode> NodesA, NodesB;
    };
    std::vector<TFormTree> a, b;
    std::vector<TPair> pairs;
    try {
      const std::string contentA = ReadInput(options->A, IO);
      const std::string contentB = ReadInput(options->B, IO);
      const bool formA = IsFormFile(contentA), formB = IsFormFile(contentB);
      if (!options->Tree.empty() && !formA && !formB) {
        throw TToolError("diff", "--tree chooses a tree of a form file, and neither input is one");
      }
      a = TreesOf(options->A, contentA, formA && formB, options->Tree);
      b = TreesOf(options->B, contentB, formA && formB, options->Tree);
      if (a.size() == 1 && b.size() == 1) {
        pairs.push_back({"", &a[0], &b[0], {}, {}});
      } else {
        std::map<std::string, TPair> byPath;
        for (const TFormTree& t : a) byPath[t.Path].A = &t;
        for (const TFormTree& t : b) byPath[t.Path].B = &t;
        for (auto& [path, pair] : byPath) {
          pair.Path = path;
          pairs.push_back(std::move(pair));
        }
      }
      for (TPair& pair : pairs) {
        if (pair.A != nullptr) pair.NodesA = NodesOf(options->A, pair.A->Stream);
        if (pair.B != nullptr) pair.NodesB = NodesOf(options->B, pair.B->Stream);
      }
    } catch (const TToolError& e) {
      IO.Err << "treecoll: " << e.File() << ": " << e.what() << '\n';
      return kExitDiffBadInput;
    }
    bool different = false;
    for (TPair& pair : pairs) {
      const std::string prefix = pair.Path.empty() ? "" : pair.Path + ": ";
      if (pair.A == nullptr || pair.B == nullptr) {
        IO.Out << prefix << (pair.A == nullptr ? "added" : "removed") << " tree\n";
        different = true;
        continue;
      }
      if (pair.A->Stream == pair.B->Stream) continue;
      different = true;
      const size_t lines =
          TDiff(std::move(pair.NodesA), std::move(pair.NodesB), prefix, IO.Out).Run();
      if (lines == 0) {
        IO.Out << prefix << "the tree streams differ at stream offset "
               << FirstDifference(pair.A->Stream, pair.B->Stream)
               << " in bytes that no node's values show\n";
      }
    }
    return different ? kExitDifferent : kExitEqual;
  };
}

}  // namespace treecoll
