//===- tools/treecoll/EditCommand.cpp - treecoll edit: the tree editor window on a file ---===//
//
// Opens the tree editor window (without a designer, so modal) on a tree file or the JSON form of
// a tree. Nodes of `TSampleNode`, the tool's node class, are read as such; the root is read as a
// `TSampleNode` too. Nodes of other classes are read as generic nodes and every record a class
// does not publish is kept, so any tree opens and an untouched one saves back as it was. When the
// window closes, the tree is written back if it changed, through a file beside the old one that
// replaces it only when complete. With --screenshot the window is drawn offscreen into a PNG file
// instead, and nothing is written back. "-" reads the tree from standard input and writes the
// edited tree to standard output, and with
// --screenshot writes the picture there.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <vector>

#include "Trcolled.h"
#include "Treecoll.h"
#include "host/Application.h"
#include "host/forms/qt/QtWidgetSet.h"
#include "text/HexCodec.h"
#include "tools/treecoll/Commands.h"
#include "tools/treecoll/SampleNode.h"

namespace treecoll {

namespace {

Trcolled::TTreeCollEdit* NewestWindow() {
  Trcolled::TTreeCollEdit* found = nullptr;
  for (int i = 0; i < host::Application()->ComponentCount(); ++i) {
    if (auto* w = host::As<Trcolled::TTreeCollEdit>(host::Application()->Components(i))) found = w;
  }
  return found;
}

// Why a window cannot be shown here, or nothing when it can: without a display Qt would stop
// the process, and on the offscreen platform the window would wait for a user who cannot
// see it.
std::string NoDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string_view name = platform != nullptr ? platform : "";
  if (name == "offscreen" || name == "minimal") {
    return "QT_QPA_PLATFORM=" + std::string(name) +
           " shows the window nowhere; use --screenshot PNG to draw it";
  }
  const auto set = [](const char* Variable) {
    const char* value = std::getenv(Variable);
    return value != nullptr && *value != '\0';
  };
  if (name.empty() && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    return "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); use "
           "--screenshot PNG to draw it offscreen";
  }
  return {};
}

// Draws the window into `Target`, or into a temporary file that is then copied to standard
// output when `Target` is "-".
bool DrawWindow(Trcolled::TTreeCollEdit& Window, const std::string& Target, std::string& Image) {
  if (Target != "-") return host::qt::SaveWindowImage(Window, Target);
  // The temporary folder the user chose (TMPDIR), else the system's.
  std::string name =
      (std::filesystem::temp_directory_path() / "treecoll-screenshot-XXXXXX.png").string();
  const int handle = ::mkstemps(name.data(), 4);
  if (handle < 0) return false;
  ::close(handle);
  const bool drawn = host::qt::SaveWindowImage(Window, name);
  if (drawn) {
    std::ifstream in(name, std::ios::binary);
    Image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(name.c_str());
  return drawn && !Image.empty();
}

// The tree stream of a tree file (hex text) or of the JSON form; the library's error otherwise.
std::string StreamOfFile(const std::string& Content, bool Json) {
  if (Json) return Treecoll::JsonToTreeStream(Content);
  namespace hex = Treecoll::hexcodec;
  std::vector<uint8_t> bytes(hex::DecodedCapacity(Content));
  const hex::THexDecoded result = hex::DecodeHexText(Content, bytes.data());
  if (result.Stop != hex::THexStop::Closed) {
    throw Treecoll::ETreeCollectionError(hex::DescribeHexStop(result, Content));
  }
  return {reinterpret_cast<const char*>(bytes.data()), result.Bytes};
}

// The file's content for the tree at `Root`, in the form it was read from.
std::string FileOf(Treecoll::TTreeCollection* Root, bool Json) {
  if (!Json) return Treecoll::SaveTreeCollectionToText(Root, true) + "\r\n";
  host::TMemoryStream stream;
  Treecoll::WriteCollectionToStream(Root, &stream);
  return Treecoll::TreeStreamToJson(stream.DataString());
}

}  // namespace

TCommandRun DeclareEdit(CLI::App& Command) {
  auto file = std::make_shared<std::string>();
  auto screenshot = std::make_shared<std::string>();
  Command
      .add_option("FILE", *file,
                  "The tree file or JSON form to edit; - for standard input and output")
      ->required();
  Command.add_option("--screenshot", *screenshot,
                     "Draw the window offscreen into this PNG file (- for standard output) and "
                     "exit without saving");
  Command.footer(
      "Opens the tree editor window on a tree file and saves the tree back when the window\n"
      "closes, if it changed; a failed save leaves the old file as it was. Nodes of classes\n"
      "the tool lacks, and properties it does not know, are kept as they are.");
  return [file, screenshot](TToolIO& IO) {
    const bool shoot = !screenshot->empty();
    if (!shoot && !IO.WindowsDrivenByCaller) {
      if (const std::string why = NoDisplay(); !why.empty()) throw TToolError("edit", why);
    }
    // Qt's notes on its own start-up (a missing runtime folder, a platform without raise())
    // are no concern of the user's; rules the user sets are kept.
    setenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false", 0);
    // At the window's own density, so that the picture's pixels are the layout's.
    if (shoot) host::qt::StartOffscreen(120);
    host::RegisterClass(TSampleNode::StaticClass());
    TSampleNode root(nullptr);
    std::string loaded;
    const std::string content = ReadInput(*file, IO);
    const bool json = Treecoll::LooksLikeTreeJson(content);
    try {
      const std::string bytes = StreamOfFile(content, json);
      host::TMemoryStream stream;
      stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      stream.SetPosition(0);
      Treecoll::ReadCollectionFromStream(&root, &stream, Treecoll::TReadOptions{true});
      loaded = FileOf(&root, json);
    } catch (const host::Exception& e) {
      throw TToolError(*file, e.what());
    }
    try {
      host::qt::UseQtWidgetSet();
    } catch (const host::Exception& e) {
      throw TToolError("edit", e.what());
    }

    bool drawn = false;
    int drawError = 0;
    std::string image;
    if (shoot) {
      host::WidgetSet().Post([&] {
        Trcolled::TTreeCollEdit* window = NewestWindow();
        window->DeptsTree->FullExpand();
        errno = 0;
        drawn = DrawWindow(*window, *screenshot, image);
        drawError = errno;
        window->Close();
      });
    }
    Trcolled::EditTreeCollection(&root, nullptr);

    if (shoot) {
      if (!drawn) {
        errno = drawError;
        throw TToolError(*screenshot, WithSystemReason("cannot write the picture"));
      }
      if (*screenshot == "-") {
        WriteOutput("-", image, IO);
      } else {
        IO.Out << "Drew the window on " << *file << " into " << *screenshot << "\n";
      }
      return kExitSuccess;
    }
    const std::string edited = FileOf(&root, json);
    if (edited != loaded || *file == "-") WriteOutput(*file, edited, IO);
    return kExitSuccess;
  };
}

}  // namespace treecoll
