//===- host/classes/filer/ComponentStreaming.cpp - Components to and from streams ===//
#include "host/classes/Component.h"
#include "host/classes/Filer.h"
#include "host/classes/Streams.h"

namespace host {

// Components pass their state to a reader or writer, and a stream builds one over itself for each
// root component it transfers.
void TComponent::ReadState(TReader* Reader) {
  Reader->ReadData(this);
}

void TComponent::WriteState(TWriter* Writer) {
  Writer->WriteData(this);
}

void TComponent::GetChildren(TGetChildProc, TComponent*) {}

TComponent* TComponent::GetChildParent() {
  return this;
}

TComponent* TComponent::GetChildOwner() {
  return nullptr;
}

void TStream::WriteComponent(TComponent* Instance) {
  TWriter writer(this, 4096);
  writer.WriteRootComponent(Instance);
  // Empties the writer's buffer, so that the bytes precede whatever the caller does next with the
  // stream.
  writer.FlushBuffer();
}

TComponent* TStream::ReadComponent(TComponent* Instance) {
  TReader reader(this, 4096);
  return reader.ReadRootComponent(Instance);
}

void TStream::WriteComponentRes(const std::string& ResName, TComponent* Instance) {
  int64_t fixup = 0;
  // `fixup` is set here and used only after the component is written, so the three calls must keep
  // this order.
  WriteResourceHeader(ResName, fixup);
  WriteComponent(Instance);
  FixupResourceHeader(fixup);
}

}  // namespace host
