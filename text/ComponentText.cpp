//===- text/ComponentText.cpp - Components to and from the host's text form ===//
//
// Both functions only chain the host's streaming operations, through memory streams, in a
// fixed order: a resource image named after the component's class in between.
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

void LoadComponentFromText(const std::string& Text, host::TComponent* Component) {
  host::TMemoryStream text;
  host::TMemoryStream binary;
  host::TStringList lines;
  // Uniform CR LF line ends and a final CR LF for the converter.
  lines.SetText(Text);
  lines.SaveToStream(&text);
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
