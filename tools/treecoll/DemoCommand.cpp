//===- tools/treecoll/DemoCommand.cpp - treecoll demo: the worked example, saved and loaded ---===//
//
// Builds the tree R{A{D}, B} of `TSampleNode` nodes, saves it as a tree file, loads the file
// into a new root and prints that root's outline and the file's text.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "Treecoll.h"
#include "tools/treecoll/Commands.h"
#include "tools/treecoll/SampleNode.h"

namespace treecoll {

namespace {

// One line per node, "Caption (Weight w)", indented by depth; in tree order, without recursion.
void PrintOutline(Treecoll::TTreeCollection& Root, std::ostream& Out) {
  std::vector<std::pair<Treecoll::TTreeCollection*, size_t>> pending{{&Root, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    Out << std::string(2 * depth, ' ') << node->GetCaption();
    if (auto* sample = host::As<TSampleNode>(node))
      Out << " (Weight " << sample->GetWeight() << ")";
    Out << '\n';
    for (int32_t i = node->GetCount(); i-- > 0;) pending.emplace_back(node->GetItem(i), depth + 1);
  }
}

}  // namespace

TCommandRun DeclareDemo(CLI::App& Command) {
  auto file = std::make_shared<std::string>("sample.tree");
  Command.add_option("FILE", *file, "The tree file to write, replaced; - for standard output")
      ->capture_default_str();
  Command.footer(
      "Builds the tree R{A{D}, B} of TSampleNode nodes, saves it as a tree file, loads the file\n"
      "into a new root, and prints the outline of what was loaded and the file's text.");
  return [file](TToolIO& IO) {
    host::RegisterClass(TSampleNode::StaticClass());
    TSampleNode tree(nullptr);
    BuildWorkedExample(tree);
    TSampleNode loaded(nullptr);
    std::string text;
    errno = 0;
    try {
      if (*file == "-") {
        host::TMemoryStream stream;
        Treecoll::SaveTreeCollectionToStream(&tree, &stream);
        text = stream.DataString();
        stream.SetPosition(0);
        Treecoll::LoadTreeCollectionFromStream(&loaded, &stream);
      } else {
        Treecoll::SaveTreeCollectionToFile(&tree, *file);
        Treecoll::LoadTreeCollectionFromFile(&loaded, *file);
        text = ReadInput(*file, IO);
      }
    } catch (const host::Exception& e) {
      throw TToolError(*file, WithSystemReason(e.what()));
    }
    IO.Out << "Saved the tree R{A{D}, B} of TSampleNode nodes to "
           << (*file == "-" ? std::string("a stream") : *file) << " (" << text.size()
           << " bytes) and loaded it into a new root:\n";
    PrintOutline(loaded, IO.Out);
    IO.Out << "\nThe tree file:\n" << text;
    return kExitSuccess;
  };
}

}  // namespace treecoll
