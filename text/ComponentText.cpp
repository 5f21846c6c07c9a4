//===- text/ComponentText.cpp - Components to and from the host's text form ===//
//
// Both functions only chain the host's streaming operations, through memory streams, in a
// fixed order: a resource image named after the component's class in between.
#include <string>
#include <string_view>

#include "host/classes/Filer.h"
#include "host/classes/ObjectText.h"
#include "host/classes/Streams.h"
#include "host/classes/Strings.h"
#include "treecoll/RootCollection.h"

namespace Treecoll {

std::string SaveComponentToText(host::TComponent* Component) {
  host::TMemoryStream binary;
  host::TMemoryStream text;
  host::TStringList lines;
  binary.WriteComponentRes(Component->ClassName(), Component);
  binary.SetPosition(0);
  host::ObjectResourceToText(&binary, &text);
  text.SetPosition(0);
  lines.LoadFromStream(&text);
  return lines.Text();
}

namespace {

// The text as a string list would give it back: every line (ended by CR LF, a lone CR or a lone
// LF, or by the end of the text) followed by CR LF. Made in one pass, without a string per line,
// so that a text of line breaks costs no more than twice its size.
std::string WithUniformLineEnds(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() + Text.size() / 16 + 2);
  bool lineOpen = false;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c != '\r' && c != '\n') {
      out += c;
      lineOpen = true;
      continue;
    }
    if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    out += "\r\n";
    lineOpen = false;
  }
  if (lineOpen) out += "\r\n";
  return out;
}

}  // namespace

void LoadComponentFromText(const std::string& Text, host::TComponent* Component) {
  host::TMemoryStream text;
  host::TMemoryStream binary;
  const std::string uniform = WithUniformLineEnds(Text);
  text.WriteBuffer(uniform.data(), static_cast<int64_t>(uniform.size()));
  text.SetPosition(0);
  host::ObjectTextToResource(&text, &binary);
  binary.SetPosition(0);
  host::TReader reader(&binary, 4096);
  reader.SetParent(Component->GetParentComponent());
  binary.ReadResHeader();
  reader.BeginReferences();
  try {
    reader.ReadSignature();
    reader.ReadComponent(Component);
    reader.FixupReferences();
  } catch (...) {
    reader.EndReferences();
    throw;
  }
  reader.EndReferences();
}

}  // namespace Treecoll
