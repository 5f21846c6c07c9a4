//===- tools/treecoll/Formats.cpp - Tree text and raw tree streams ---===//
#include "tools/treecoll/Formats.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "host/classes/ByteOrder.h"
#include "text/HexCodec.h"
#include "tools/treecoll/Commands.h"
#include "tools/treecoll/FormFiles.h"
#include "tools/treecoll/StreamWalker.h"
#include "tools/treecoll/Tool.h"
#include "treecoll/JsonForm.h"

namespace treecoll {

namespace {

namespace hex = Treecoll::hexcodec;

// A whole tree stream: one framed object whose body length covers the rest exactly. No text
// of any useful size has this shape, as its first four characters give a huge length.
bool isExactFrame(std::string_view Content) {
  return Content.size() >= 4 &&
         host::LoadLE32(reinterpret_cast<const uint8_t*>(Content.data())) == Content.size() - 4;
}

bool isHexDigit(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

// Where the hex text begins: after a UTF-8 byte order mark and blank lines or spaces, which
// editors and people add to text files.
size_t textStart(std::string_view Content) {
  const std::string_view mark = "\xEF\xBB\xBF";
  const size_t afterMark = Content.starts_with(mark) ? mark.size() : 0;
  return Content.find_first_not_of(" \t\r\n", afterMark);
}

// Text starts with "{" or a digit and holds nothing but printable characters and line breaks
// up to its closing brace.
bool isTreeText(std::string_view Content) {
  if (isExactFrame(Content)) return false;
  const size_t first = textStart(Content);
  if (first == std::string_view::npos) return false;
  if (Content[first] != '{' && !isHexDigit(Content[first])) return false;
  for (size_t i = first + 1; i < Content.size() && Content[i] != '}'; ++i) {
    const auto c = static_cast<uint8_t>(Content[i]);
    if (c != '\r' && c != '\n' && (c < 0x20 || c >= 0x7F)) return false;
  }
  return true;
}

std::string decodeTreeText(std::string_view Content) {
  const std::string_view text = Content.substr(textStart(Content));
  std::vector<uint8_t> bytes(hex::decodedCapacity(text));
  const hex::THexDecoded result = hex::decodeHexText(text, bytes.data());
  if (result.Stop != hex::THexStop::Closed) {
    throw std::runtime_error(hex::describeHexStop(result, text));
  }
  return {reinterpret_cast<const char*>(bytes.data()), result.Bytes};
}

bool anything(std::string_view) {
  return true;
}

class TNoVisitor final : public TStreamVisitor {
 public:
  void row(const TStreamRow&) override {}
  bool wantsRows() const override { return false; }
};

// Content that no other format claims and whose first four bytes are no body length of the
// rest is not taken for a damaged tree stream: the user is told what the tool reads.
template <class TRead>
size_t readRawStream(const TRead& Read) {
  try {
    return Read();
  } catch (const TWalkError& e) {
    if (e.Offset() > 0) throw;
    throw std::runtime_error(std::string("not a tree file, hex text, form file or tree stream (") +
                             e.what() + ")");
  }
}

std::string checkedStream(std::string_view Content) {
  TNoVisitor none;
  readRawStream([&] { return walkTreeStream(Content, none); });
  return std::string(Content);
}
size_t dumpRawStream(std::string_view Content, std::ostream& Out, const TViewOptions& Options) {
  return readRawStream([&] { return dumpTreeStream(Content, Out, Options); });
}
size_t showRawStream(std::string_view Content, std::ostream& Out, const TViewOptions& Options) {
  return readRawStream([&] { return showTreeStream(Content, Out, Options); });
}

std::string asIs(std::string_view Content) {
  return std::string(Content);
}

std::string treeFile(std::string_view Stream) {
  return hex::hexFile(reinterpret_cast<const uint8_t*>(Stream.data()), Stream.size());
}

bool isForm(std::string_view Content) {
  return !isExactFrame(Content) &&
         (isFormBinary(Content) || isFormText(Content) || isFormJson(Content));
}

// The JSON form; its errors name the line and column of the text.
bool isTreeJson(std::string_view Content) {
  return !isExactFrame(Content) && Treecoll::LooksLikeTreeJson(Content);
}
std::string decodeTreeJson(std::string_view Content) {
  try {
    return Treecoll::JsonToTreeStream(Content);
  } catch (const Treecoll::EJsonFormError& e) {
    throw std::runtime_error(e.what());
  }
}
std::string treeJson(std::string_view Stream) {
  try {
    return Treecoll::TreeStreamToJson(Stream);
  } catch (const Treecoll::ETreeCollectionError& e) {
    throw std::runtime_error(e.what());
  }
}

const TInputFormat kFormats[] = {
    {"form", isForm, formTreeStream, dumpForm, showForm},
    {"tree JSON", isTreeJson, decodeTreeJson},
    {"tree text", isTreeText, decodeTreeText},
    {"tree stream", anything, checkedStream, dumpRawStream, showRawStream},
};

const TOutputFormat kOutputFormats[] = {
    {"text", treeFile},
    {"binary", asIs},
    {"json", treeJson},
};

}  // namespace

const TInputFormat& detectInputFormat(std::string_view Content) {
  for (const TInputFormat& format : kFormats) {
    if (format.Detect(Content)) return format;
  }
  return kFormats[std::size(kFormats) - 1];
}

std::span<const TOutputFormat> outputFormats() {
  return kOutputFormats;
}

std::string treeStreamOf(const std::string& File, std::string_view Content,
                         std::string_view TreeName) {
  if (Content.empty()) throw TToolError(File, "the file is empty");
  try {
    const TInputFormat& format = detectInputFormat(Content);
    if (!TreeName.empty() && format.Dump != dumpForm) {
      throw std::runtime_error("--tree chooses a tree of a form file, and this is no form file");
    }
    std::string stream =
        TreeName.empty() ? format.TreeStream(Content) : formTreeStream(Content, TreeName);
    if (format.TreeStream != checkedStream) {
      TNoVisitor none;
      walkTreeStream(stream, none);
    }
    return stream;
  } catch (const std::runtime_error& e) {
    throw TToolError(File, e.what());
  }
}

size_t viewInput(const std::string& File, std::string_view Content,
                 TContentView TInputFormat::*FormatView, TContentView TreeStreamView,
                 std::ostream& Out, const TViewOptions& Options) {
  if (Content.empty()) throw TToolError(File, "the file is empty");
  try {
    const TInputFormat& format = detectInputFormat(Content);
    if (format.*FormatView != nullptr) return (format.*FormatView)(Content, Out, Options);
    return TreeStreamView(format.TreeStream(Content), Out, Options);
  } catch (const std::runtime_error& e) {
    throw TToolError(File, e.what());
  }
}

}  // namespace treecoll
