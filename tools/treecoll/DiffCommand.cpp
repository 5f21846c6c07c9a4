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
  void row(const TStreamRow&) override {}
  bool wantsRows() const override { return false; }
  void node(unsigned Depth, std::string_view ClassName) override {
    FOpen.resize(Depth);
    TNode n;
    n.Parent = FOpen.empty() ? -1 : FOpen.back();
    n.Class = ClassName.empty() ? "(root)" : std::string(ClassName);
    FOpen.push_back(static_cast<int>(FNodes.size()));
    FNodes.push_back(std::move(n));
  }
  void property(std::string_view Path, std::string_view Value, TValueForm) override {
    FNodes.back().Properties.emplace_back(Path, Value);
  }

 private:
  std::vector<TNode>& FNodes;
  std::vector<int> FOpen;  // the nodes on the way from the root to the last one
};

std::string captionOf(const TNode& N) {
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
void nameNodes(std::vector<TNode>& Nodes) {
  std::vector<int> childIndex(Nodes.size(), 0);
  std::map<std::pair<int, std::string>, int> seen;
  for (size_t i = 0; i < Nodes.size(); ++i) {
    TNode& n = Nodes[i];
    const std::string caption = captionOf(n);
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

std::string pathOf(const std::vector<TNode>& Nodes, int At) {
  std::vector<const std::string*> elements;
  for (int i = At; i >= 0; i = Nodes[i].Parent) elements.push_back(&Nodes[i].Element);
  std::string path;
  for (size_t k = elements.size(); k-- > 0;) {
    path += *elements[k];
    if (k > 0) path += '.';
  }
  return path;
}

std::vector<TNode> nodesOf(const std::string& File, std::string_view Stream) {
  std::vector<TNode> nodes;
  TCollector collector(nodes);
  try {
    walkTreeStream(Stream, collector);
  } catch (const TWalkError& e) {
    throw TToolError(File, e.what());
  }
  nameNodes(nodes);
  return nodes;
}

class TDiff {
 public:
  TDiff(std::vector<TNode> A, std::vector<TNode> B, std::string Prefix, std::ostream& Out)
      : A(std::move(A)), B(std::move(B)), Prefix(std::move(Prefix)), Out(Out) {}

  // Returns the number of lines written.
  size_t run() {
    A[0].Match = 0;
    B[0].Match = 0;
    std::unordered_map<std::string, int> byPath;  // key: matched parent in B and element
    for (size_t i = 1; i < B.size(); ++i) byPath.emplace(key(B[i].Parent, B[i].Element), i);
    for (size_t i = 1; i < A.size(); ++i) {
      const int parent = A[A[i].Parent].Match;
      if (parent < 0) continue;
      const auto found = byPath.find(key(parent, A[i].Element));
      if (found != byPath.end() && B[found->second].Match < 0)
        link(static_cast<int>(i), found->second);
    }
    findMoves(byPath);
    for (size_t i = 0; i < A.size(); ++i) {
      if (A[i].Match >= 0) {
        compare(static_cast<int>(i));
      } else if (A[i].Parent < 0 || A[A[i].Parent].Match >= 0) {
        line("removed " + pathOf(A, static_cast<int>(i)) + " (" + A[i].Class + ")");
      }
    }
    for (size_t i = 0; i < B.size(); ++i) {
      if (B[i].Match < 0 && (B[i].Parent < 0 || B[B[i].Parent].Match >= 0)) {
        line("added " + pathOf(B, static_cast<int>(i)) + " (" + B[i].Class + ")");
      }
    }
    reorders();
    return Lines;
  }

 private:
  static std::string key(int Parent, const std::string& Element) {
    return std::to_string(Parent) + '\n' + Element;
  }

  void link(int InA, int InB) {
    A[InA].Match = InB;
    B[InB].Match = InA;
  }

  void line(const std::string& Text) {
    Out << Prefix << Text << '\n';
    ++Lines;
  }

  // The top of an unmatched subtree of A pairs with an unmatched node of B of the same class
  // and caption; below a move, nodes match by their path from the moved node.
  void findMoves(const std::unordered_map<std::string, int>& ByPath) {
    std::multimap<std::string, int> unmatched;
    for (size_t i = 1; i < B.size(); ++i) {
      if (B[i].Match < 0) unmatched.emplace(B[i].Class + '\n' + captionOf(B[i]), i);
    }
    for (size_t i = 1; i < A.size(); ++i) {
      if (A[i].Match >= 0) continue;
      const int parent = A[A[i].Parent].Match;
      if (parent >= 0 && A[A[i].Parent].Match >= 0) {
        const auto found = ByPath.find(key(parent, A[i].Element));
        if (found != ByPath.end() && B[found->second].Match < 0) {
          link(static_cast<int>(i), found->second);
          continue;
        }
      }
      const std::string caption = captionOf(A[i]);
      if (caption.empty()) continue;
      auto [first, last] = unmatched.equal_range(A[i].Class + '\n' + caption);
      for (auto it = first; it != last; ++it) {
        if (B[it->second].Match >= 0) continue;
        link(static_cast<int>(i), it->second);
        line("moved " + pathOf(A, static_cast<int>(i)) + " -> " + pathOf(B, it->second));
        break;
      }
    }
  }

  void compare(int InA) {
    const TNode& a = A[InA];
    const TNode& b = B[a.Match];
    const std::string path = pathOf(B, a.Match);
    if (a.Class != b.Class) line("changed " + path + " class: " + a.Class + " -> " + b.Class);
    std::map<std::string, std::pair<std::string, std::string>> values;
    for (const auto& [name, value] : a.Properties) values[name].first = value;
    for (const auto& [name, value] : b.Properties) values[name].second = value;
    for (const auto& [name, both] : values) {
      if (both.first == both.second) continue;
      line("changed " + path + " " + name + ": " + (both.first.empty() ? "(none)" : both.first) +
           " -> " + (both.second.empty() ? "(none)" : both.second));
    }
  }

  // Matched children of a matched parent that stand in another order.
  void reorders() {
    std::vector<int> lastB(A.size(), -1);
    std::vector<bool> told(A.size(), false);
    for (size_t i = 1; i < A.size(); ++i) {
      const int parent = A[i].Parent;
      const int m = A[i].Match;
      if (m < 0 || A[parent].Match < 0 || B[m].Parent != A[parent].Match) continue;
      if (m < lastB[parent] && !told[parent]) {
        told[parent] = true;
        line("reordered " + pathOf(A, parent) + ": the order of its children");
      }
      lastB[parent] = m;
    }
  }

  std::vector<TNode> A, B;
  std::string Prefix;  // the tree's path in a form, when the inputs hold several trees
  std::ostream& Out;
  size_t Lines = 0;
};

bool isFormFile(std::string_view Content) {
  return !Content.empty() && std::string_view(detectInputFormat(Content).Name) == "form";
}

// The trees to compare of two inputs. Two form files give all their trees, paired by path,
// unless `TreeName` names one tree of each. Otherwise each input gives one tree: a form file
// the one `TreeName` names, or its only tree; a form of several trees without `TreeName`
// fails with their names.
std::vector<TFormTree> treesOf(const std::string& File, const std::string& Content, bool BothForms,
                               const std::string& TreeName) {
  if (!isFormFile(Content)) return {TFormTree{"", treeStreamOf(File, Content)}};
  if (!TreeName.empty() || !BothForms)
    return {TFormTree{"", treeStreamOf(File, Content, TreeName)}};
  try {
    return formTrees(Content);
  } catch (const std::runtime_error& e) {
    throw TToolError(File, e.what());
  }
}

size_t firstDifference(std::string_view A, std::string_view B) {
  size_t i = 0;
  while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
  return i;
}

}  // namespace

TCommandRun declareDiff(CLI::App& Command) {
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
      const std::string contentA = readInput(options->A, IO);
      const std::string contentB = readInput(options->B, IO);
      const bool formA = isFormFile(contentA), formB = isFormFile(contentB);
      if (!options->Tree.empty() && !formA && !formB) {
        throw TToolError("diff", "--tree chooses a tree of a form file, and neither input is one");
      }
      a = treesOf(options->A, contentA, formA && formB, options->Tree);
      b = treesOf(options->B, contentB, formA && formB, options->Tree);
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
        if (pair.A != nullptr) pair.NodesA = nodesOf(options->A, pair.A->Stream);
        if (pair.B != nullptr) pair.NodesB = nodesOf(options->B, pair.B->Stream);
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
          TDiff(std::move(pair.NodesA), std::move(pair.NodesB), prefix, IO.Out).run();
      if (lines == 0) {
        IO.Out << prefix << "the tree streams differ at stream offset "
               << firstDifference(pair.A->Stream, pair.B->Stream)
               << " in bytes that no node's values show\n";
      }
    }
    return different ? kExitDifferent : kExitEqual;
  };
}

}  // namespace treecoll
