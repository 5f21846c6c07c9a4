//===- tools/treecoll/EditCommand.cpp - treecoll edit: the tree editor window on a file ---===//
//
// Opens the tree editor window (without a designer, so modal) on a tree file or the JSON form of
// a tree. Nodes of `TSampleNode`, the tool's node class, are read as such; the root is read as a
// `TSampleNode` too. Nodes of other classes are read as generic nodes and every record a class
// does not publish is kept, so any tree opens and an untouched one saves back as it was. When the
// window closes, the tree is written back if it changed, through a file beside the old one that
// replaces it only when complete. With --screenshot the window is drawn offscreen into a PNG file
// instead, and nothing is written back.
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <vector>

#include "Trcolled.h"
#include "Treecoll.h"
#include "examples/SampleNode.h"
#include "host/Application.h"
#include "host/forms/qt/QtWidgetSet.h"
#include "text/HexCodec.h"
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

// The tree stream of a tree file (hex text) or of the JSON form; the library's error otherwise.
std::string streamOfFile(const std::string& Content, bool Json) {
  if (Json) return Treecoll::JsonToTreeStream(Content);
  namespace hex = Treecoll::hexcodec;
  std::vector<uint8_t> bytes(hex::decodedCapacity(Content));
  const hex::THexDecoded result = hex::decodeHexText(Content, bytes.data());
  if (result.Stop != hex::THexStop::Closed) {
    throw Treecoll::ETreeCollectionError(hex::describeHexStop(result, Content));
  }
  return {reinterpret_cast<const char*>(bytes.data()), result.Bytes};
}

// The file's content for the tree at `Root`, in the form it was read from.
std::string fileOf(Treecoll::TTreeCollection* Root, bool Json) {
  if (!Json) return Treecoll::SaveTreeCollectionToText(Root, true) + "\r\n";
  host::TMemoryStream stream;
  Treecoll::WriteCollectionToStream(Root, &stream);
  return Treecoll::TreeStreamToJson(
      {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize())});
}

}  // namespace

TCommandRun declareEdit(CLI::App& Command) {
  auto file = std::make_shared<std::string>();
  auto screenshot = std::make_shared<std::string>();
  Command.add_option("FILE", *file, "The tree file or JSON form to edit")->required();
  Command.add_option("--screenshot", *screenshot,
                     "Draw the window offscreen into this PNG file and exit without saving");
  Command.footer(
      "Opens the tree editor window on a tree file and saves the tree back when the window\n"
      "closes, if it changed; a failed save leaves the old file as it was. Nodes of classes\n"
      "the tool lacks, and properties it does not know, are kept as they are.");
  return [file, screenshot](TToolIO& IO) {
    if (*file == "-") throw TToolError(*file, "edit needs a file, not standard input");
    const bool shoot = !screenshot->empty();
    // At the window's own density, so that the picture's pixels are the layout's.
    if (shoot) host::qt::StartOffscreen(120);
    host::RegisterClass(TSampleNode::StaticClass());
    TSampleNode root(nullptr);
    std::string loaded;
    const std::string content = readInput(*file, IO);
    const bool json = Treecoll::LooksLikeTreeJson(content);
    try {
      const std::string bytes = streamOfFile(content, json);
      host::TMemoryStream stream;
      stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      stream.SetPosition(0);
      Treecoll::ReadCollectionFromStream(&root, &stream, Treecoll::TReadOptions{true});
      loaded = fileOf(&root, json);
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
    const std::string edited = fileOf(&root, json);
    if (edited != loaded) writeOutput(*file, edited, IO);
    return kExitSuccess;
  };
}

}  // namespace treecoll
