//===- stream/FilerObjects.cpp - The filer's object, property and list body steps -===//
//
// Each step runs the in-memory object layer (stream/ObjectIO.h) at the stream's position:
// writing assembles the bytes in a buffer and hands them to the stream in one write; reading
// parses the bytes from the position to the end of the stream (where they lie for a stream in
// memory, a copy for other streams) and leaves the stream just past what was read.
#include <algorithm>
#include <span>
#include <vector>

#include "host/Consts.h"
#include "stream/ObjectIO.h"
#include "treecoll/Filer.h"

namespace Treecoll {

namespace {

template <class Step>
void WriteAtPosition(host::TStream* Stream, Step&& WriteStep) {
  detail::TByteSink sink;
  detail::TObjectWriter writer(sink);
  WriteStep(writer, -Stream->GetPosition());
  sink.CommitTo(Stream);
}

template <class Step>
void ReadAtPosition(host::TStream* Stream, Step&& ReadStep) {
  const int64_t start = Stream->GetPosition();
  const int64_t rest = std::max<int64_t>(Stream->GetSize() - start, 0);
  std::vector<uint8_t> copy;
  const uint8_t* data = nullptr;
  if (std::span<const uint8_t> bytes; Stream->ViewBytes(bytes)) {
    data = bytes.data() + (rest > 0 ? start : 0);
  } else {
    copy.resize(static_cast<std::size_t>(rest));
    Stream->ReadBuffer(copy.data(), rest);
    data = copy.data();
  }
  detail::TObjectReader reader(data, static_cast<std::size_t>(rest), start);
  try {
    ReadStep(reader);
  } catch (...) {
    Stream->SetPosition(start + static_cast<int64_t>(reader.Position()));
    throw;
  }
  Stream->SetPosition(start + static_cast<int64_t>(reader.Position()));
}

}  // namespace

void TTreeCollFiler::WriteObject(host::TPersistent* Object) {
  CheckStream();
  // Appending to a stream in memory, the tree is written where its bytes will stay.
  if (FStream->GetPosition() == FStream->GetSize() && FStream->RoomPastEnd(1) != nullptr) {
    detail::TByteSink sink(FStream);
    detail::TObjectWriter(sink).WriteObject(Object);
    return sink.CommitTo(FStream);
  }
  detail::TByteSink sink;
  detail::TObjectWriter(sink).WriteObject(Object);
  sink.CommitTo(FStream);
}

void TTreeCollFiler::ReadObject(host::TPersistent* Object) {
  CheckStream();
  const int32_t length = ReadLongInt();
  if (length <= 0) return;
  const int64_t start = FStream->GetPosition();
  if (length > FStream->GetSize() - start) throw host::EReadError(host::SReadError);
  std::vector<uint8_t> copy;
  const uint8_t* body = nullptr;
  if (std::span<const uint8_t> bytes; FStream->ViewBytes(bytes)) {
    body = bytes.data() + start;
    FStream->SetPosition(start + length);
  } else {
    copy.resize(static_cast<std::size_t>(length));
    Read(copy.data(), length);
    body = copy.data();
  }
  // The stream now stands past the body, whatever happens while it is parsed.
  detail::TObjectReader(body, static_cast<std::size_t>(length), start)
      .ReadBody(Object, static_cast<std::size_t>(length));
}

std::string TTreeCollFiler::WritePropertyName(host::TPersistent*, host::PPropInfo PropInfo) {
  WriteString(PropInfo->Name);
  return PropInfo->Name;
}

std::string TTreeCollFiler::ReadPropertyName(host::TPersistent*, host::PPropInfo) {
  const int64_t start = FStream->GetPosition();
  if (NextValue() != vaString) return {};
  std::string name = ReadString();
  FStream->SetPosition(start);
  return name;
}

void TTreeCollFiler::WriteProperty(host::TPersistent* Instance, host::PPropInfo PropInfo, bool&) {
  WriteAtPosition(FStream, [&](detail::TObjectWriter& Writer, int64_t BodyStart) {
    Writer.WriteProperty(Instance, PropInfo, BodyStart);
  });
}

void TTreeCollFiler::ReadProperty(host::TPersistent* Instance, host::PPropInfo PropInfo,
                                  bool& OldMethod) {
  ReadAtPosition(FStream, [&](detail::TObjectReader& Reader) {
    Reader.ReadProperty(Instance, PropInfo, OldMethod);
  });
}

void TTreeCollFiler::SkipProperty() {
  ReadString();
  const int32_t end = ReadLongInt();
  if (end < FStream->GetPosition()) throw ETreeCollectionError(host::SInvalidPropertyValue);
  FStream->SetPosition(end);
}

void TTreeCollFiler::WriteCollection(host::TCollection* Collection) {
  WriteAtPosition(
      FStream, [&](detail::TObjectWriter& Writer, int64_t) { Writer.WriteCollection(Collection); });
}

void TTreeCollFiler::ReadCollection(host::TCollection* Collection) {
  ReadAtPosition(FStream,
                 [&](detail::TObjectReader& Reader) { Reader.ReadCollection(Collection); });
}

void TTreeCollFiler::WriteStrings(host::TStrings* Strings) {
  WriteAtPosition(FStream,
                  [&](detail::TObjectWriter& Writer, int64_t) { Writer.WriteStrings(Strings); });
}

void TTreeCollFiler::ReadStrings(host::TStrings* Strings) {
  ReadAtPosition(FStream, [&](detail::TObjectReader& Reader) { Reader.ReadStrings(Strings); });
}

void TTreeCollFiler::WriteTreeCollection(TTreeCollection* Node) {
  WriteAtPosition(
      FStream, [&](detail::TObjectWriter& Writer, int64_t) { Writer.WriteTreeCollection(Node); });
}

void TTreeCollFiler::ReadTreeCollection(TTreeCollection* Node) {
  ReadAtPosition(FStream, [&](detail::TObjectReader& Reader) { Reader.ReadTreeCollection(Node); });
}

void WriteCollectionToStream(TTreeCollection* Node, host::TStream* Stream) {
  TTreeCollFiler(Stream).WriteObject(Node);
}

void ReadCollectionFromStream(TTreeCollection* Node, host::TStream* Stream) {
  TTreeCollFiler(Stream).ReadObject(Node);
}

void ReadCollectionFromStream(TTreeCollection* Node, host::TStream* Stream,
                              const TReadOptions& Options) {
  if (!Options.KeepUnknown) return ReadCollectionFromStream(Node, Stream);
  TTreeCollFiler(Stream).CheckStream();
  ReadAtPosition(Stream, [&](detail::TObjectReader& Reader) {
    Reader.SetKeepUnknown(true);
    Reader.ReadObject(Node);
  });
}

}  // namespace Treecoll
