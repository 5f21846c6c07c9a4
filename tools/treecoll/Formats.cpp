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
bool IsExactFrame(std::string_view Content) {
  return Content.size() >= 4 &&
         host::LoadLE32(reinterpret_cast<const uint8_t*>(Content.data())) == Content.size() - 4;
}

bool IsHexDigit(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

// Where the hex text begins: after a UTF-8 byte order mark and blank lines or spaces, which
// editors and people add to text files.
size_t TextStart(std::string_view Content) {
  const std::string_view mark = "\xEF\xBB\xBF";
  const size_t afterMark = Content.starts_with(mark) ? mark.size() : 0;
  return Content.find_first_not_of(" \t\r\n", afterMark);
}

// Text starts with "{" or a digit and holds nothing but printable characters and line breaks
// up to its closing brace.
bool IsTreeText(std::string_view Content) {
  if (IsExactFrame(Content)) return false;
  const size_t first = TextStart(Content);
  if (first == std::string_view::npos) return false;
  if (Content[first] != '{' && !IsHexDigit(Content[first])) return false;
  for (size_t i = first + 1; i < Content.size() && Content[i] != '}'; ++i) {
    const auto c = static_cast<uint8_t>(Content[i]);
    if (c != '\r' && c != '\n' && (c < 0x20 || c >= 0x7F)) return false;
  }
  return true;
}

std::string DecodeTreeText(std::string_view Content) {
  const std::string_view text = Content.substr(TextStart(Content));
  std::vector<uint8_t> bytes(hex::DecodedCapacity(text));
  const hex::THexDecoded result = hex::DecodeHexText(text, bytes.data());
  if (result.Stop != hex::THexStop::Closed) {
    throw std::runtime_error(hex::DescribeHexStop(result, text));
  }
  return {reinterpret_cast<const char*>(bytes.data()), result.Bytes};
}

bool Anything(std::string_view) {
  return true;
}

class TNoVisitor final : public TStreamVisitor {
 public:
  void Row(const TStreamRow&) override {}
  bool WantsRows() const override { return false; }
};

// Content that no other format claims and whose first four bytes are no body length of the
// rest is not taken for a damaged tree stream: the user is told what the tool reads.
template <class TRead>
size_t ReadRawStream(const TRead& Read) {
  try {
    return Read();
  } catch (const TWalkError& e) {
    if (e.Offset() > 0) throw;
    throw std::runtime_error(std::string("not a tree file, hex text, form file or tree stream (") +
                             e.what() + ")");
  }
}

std::string CheckedStream(std::string_view Content) {
  TNoVisitor none;
  ReadRawStream([&] { return WalkTreeStream(Content, none); });
  return std::string(Content);
}
size_t DumpRawStream(std::string_view Content, std::ostream& Out, const TViewOptions& Options) {
  return ReadRawStream([&] { return DumpTreeStream(Content, Out, Options); });
}
size_t ShowRawStream(std::string_view Content, std::ostream& Out, const TViewOptions& Options) {
  return ReadRawStream([&] { return ShowTreeStream(Content, Out, Options); });
}

std::string AsIs(std::string_view Content) {
  return std::string(Content);
}

std::string TreeFile(std::string_view Stream) {
  return hex::HexFile(reinterpret_cast<const uint8_t*>(Stream.data()), Stream.size());
}

bool IsForm(std::string_view Content) {
  return !IsExactFrame(Content) &&
         (IsFormBinary(Content) || IsFormText(Content) || IsFormJson(Content));
}

// The JSON form; its errors name the line and column of the text.
bool IsTreeJson(std::string_view Content) {
  return !IsExactFrame(Content) && Treecoll::LooksLikeTreeJson(Content);
}
std::string DecodeTreeJson(std::string_view Content) {
  try {
    return Treecoll::JsonToTreeStream(Content);
  } catch (const Treecoll::EJsonFormError& e) {
    throw std::runtime_error(e.what());
  }
}
std::string TreeJson(std::string_view Stream) {
  try {
    return Treecoll::TreeStreamToJson(Stream);
  } catch (const Treecoll::ETreeCollectionError& e) {
    throw std::runtime_error(e.what());
  }
}

const TInputFormat kFormats[] = {
    {"form", IsForm, FormTreeStream, DumpForm, ShowForm},
    {"tree JSON", IsTreeJson, DecodeTreeJson},
    {"tree text", IsTreeText, DecodeTreeText},
    {"tree stream", Anything, CheckedStream, DumpRawStream, ShowRawStream},
};

const TOutputFormat kOutputFormats[] = {
    {"text", TreeFile},
    {"binary", AsIs},
    {"json", TreeJson},
};

}  // namespace

const TInputFormat& DetectInputFormat(std::string_view Content) {
  for (const TInputFormat& format : kFormats) {
    if (format.Detect(Content)) return format;
  }
  return kFormats[std::size(kFormats) - 1];
}

std::span<const TOutputFormat> OutputFormats() {
  return kOutputFormats;
}

std::string TreeStreamOf(const std::string& File, std::string_view Content,
                         std::string_view TreeName) {
  if (Content.empty()) throw TToolError(File, "the file is empty");
  try {
    const TInputFormat& format = DetectInputFormat(Content);
    if (!TreeName.empty() && format.Dump != DumpForm) {
      throw std::runtime_error("--tree chooses a tree of a form file, and this is no form file");
    }
    std::string stream =
        TreeName.empty() ? format.TreeStream(Content) : FormTreeStream(Content, TreeName);
    if (format.TreeStream != CheckedStream) {
      TNoVisitor none;
      WalkTreeStream(stream, none);
    }
    return stream;
  } catch (const std::runtime_error& e) {
    throw TToolError(File, e.what());
  }
}

size_t ViewInput(const std::string& File, std::string_view Content,
                 TContentView TInputFormat::*FormatView, TContentView TreeStreamView,
                 std::ostream& Out, const TViewOptions& Options) {
  if (Content.empty()) throw TToolError(File, "the file is empty");
  try {
    const TInputFormat& format = DetectInputFormat(Content);
    if (format.*FormatView != nullptr) return (format.*FormatView)(Content, Out, Options);
    return TreeStreamView(format.TreeStream(Content), Out, Options);
  } catch (const std::runtime_error& e) {
    throw TToolError(File, e.what());
  }
}

}  // namespace treecoll
