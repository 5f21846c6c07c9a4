//===- tools/treecoll/EditCommand.cpp - treecoll edit: the tree editor window on a file ---===//
//
// Opens the tree editor window (without a designer, so modal) on a tree file of `TSampleNode`
// nodes, the tool's node class; the root is read as a `TSampleNode` too, so that its own
// stored properties are kept. When the window closes, the tree is written back if it changed,
// through a file beside the old one that replaces it only when complete. With --screenshot
// the window is drawn offscreen into a PNG file instead, and nothing is written back.
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>

#include "Trcolled.h"
#include "Treecoll.h"
#include "examples/SampleNode.h"
#include "host/Application.h"
#include "host/forms/qt/QtWidgetSet.h"
#include "tools/treecoll/Commands.h"

namespace treecoll {

namespace {

Trcolled::TTreeCollEdit* newestWindow() {
  Trcolled::TTreeCollEdit* found = nullptr;
  for (int i = 0; i < host::Application()->ComponentCount(); ++i) {
    if (auto* w = host::As<Trcolled::TTreeCollEdit>(host::Application()->Components(i))) found = w;
  }
  return found;
}

}  // namespace

TCommandRun declareEdit(CLI::App& Command) {
  auto file = std::make_shared<std::string>();
  auto screenshot = std::make_shared<std::string>();
  Command.add_option("FILE", *file, "The tree file to edit")->required();
  Command.add_option("--screenshot", *screenshot,
                     "Draw the window offscreen into this PNG file and exit without saving");
  Command.footer(
      "Opens the tree editor window on a tree file of TSampleNode nodes and saves the tree back\n"
      "when the window closes, if it changed; a failed save leaves the old file as it was.");
  return [file, screenshot](TToolIO& IO) {
    if (*file == "-") throw TToolError(*file, "edit needs a file, not standard input");
    const bool shoot = !screenshot->empty();
    // At the window's own density, so that the picture's pixels are the layout's.
    if (shoot) host::qt::StartOffscreen(120);
    host::RegisterClass(TSampleNode::StaticClass());
    TSampleNode root(nullptr);
    std::string loaded;
    try {
      Treecoll::LoadTreeCollectionFromText(&root, readInput(*file, IO));
      loaded = Treecoll::SaveTreeCollectionToText(&root, true);
      host::qt::UseQtWidgetSet();
    } catch (const host::Exception& e) {
      throw TToolError(*file, e.what());
    }

    bool drawn = false;
    if (shoot) {
      host::WidgetSet().Post([&] {
        Trcolled::TTreeCollEdit* window = newestWindow();
        window->DeptsTree->FullExpand();
        drawn = host::qt::SaveWindowImage(*window, *screenshot);
        window->Close();
      });
    }
    Trcolled::EditTreeCollection(&root, nullptr);

    if (shoot) {
      if (!drawn) throw TToolError(*screenshot, "cannot write the picture");
      IO.Out << "Drew the window on " << *file << " into " << *screenshot << "\n";
      return kExitSuccess;
    }
    const std::string edited = Treecoll::SaveTreeCollectionToText(&root, true);
    if (edited != loaded) writeOutput(*file, edited + "\r\n", IO);
    return kExitSuccess;
  };
}

}  // namespace treecoll
