//===- host/classes/filer/StringsStreaming.cpp - TStrings in component streams ===//
//
// The strings travel as one defined list property, "Strings" (host/classes/Filer.h gives its
// bytes).
#include "host/classes/Batch.h"
#include "host/classes/Filer.h"
#include "host/classes/Strings.h"

namespace host {

namespace {

void ReadStrings(void* Self, TReader* Reader) {
  auto* strings = static_cast<TStrings*>(Self);
  Reader->ReadListBegin();
  InBatch(*strings, [&] {
    strings->Clear();
    while (!Reader->EndOfList()) strings->Add(Reader->ReadString());
  });
  Reader->ReadListEnd();
}

void WriteStrings(void* Self, TWriter* Writer) {
  auto* strings = static_cast<TStrings*>(Self);
  Writer->WriteListBegin();
  for (int32_t i = 0; i < strings->GetCount(); ++i) Writer->WriteString(strings->Get(i));
  Writer->WriteListEnd();
}

}  // namespace

void TStrings::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineProperty("Strings", TFiler::TReaderProc::BindFree<&ReadStrings>(this),
                        TFiler::TWriterProc::BindFree<&WriteStrings>(this), GetCount() > 0);
}

}  // namespace host
