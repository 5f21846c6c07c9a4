//===- text/TreeText.cpp - Trees to and from the hex text form, files and streams ---===//
//
// The tree stream is assembled in memory, rendered in one pass and written with one call; a
// text is decoded in one pass straight into the memory stream the tree reader reads.
#include "treecoll/TextForm.h"

#include <cstdint>

#include "host/classes/FileSystem.h"
#include "text/HexCodec.h"
#include "treecoll/Filer.h"

namespace Treecoll {

namespace {

namespace hex = hexcodec;

// The bytes of the tree file of `Collection`.
std::string TreeFile(TTreeCollection* Collection) {
  host::TMemoryStream stream;
  WriteCollectionToStream(Collection, &stream);
  return hex::HexFile(stream.Memory(), static_cast<size_t>(stream.GetSize()));
}

// Every byte from the stream's position to its end.
std::string ReadRest(host::TStream& Stream) {
  const int64_t left = Stream.GetSize() - Stream.GetPosition();
  std::string text(left > 0 ? static_cast<size_t>(left) : 0, '\0');
  Stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  return text;
}

}  // namespace

std::string SaveTreeCollectionToText(TTreeCollection* Collection, bool LineBreaks) {
  host::TMemoryStream stream;
  WriteCollectionToStream(Collection, &stream);
  return hex::HexText(stream.Memory(), static_cast<size_t>(stream.GetSize()), LineBreaks);
}

void LoadTreeCollectionFromText(TTreeCollection* Collection, const std::string& Text) {
  host::TMemoryStream stream;
  stream.SetSize(static_cast<int64_t>(hex::DecodedCapacity(Text)));
  const hex::THexDecoded decoded = hex::DecodeHexText(Text, stream.Memory());
  if (decoded.Stop != hex::THexStop::Closed) {
    throw ETreeCollectionError(hex::DescribeHexStop(decoded, Text));
  }
  stream.SetSize(static_cast<int64_t>(decoded.Bytes));
  stream.SetPosition(0);
  ReadCollectionFromStream(Collection, &stream);
}

void SaveTreeCollectionToFile(TTreeCollection* Collection, const std::string& FileName) {
  const std::string file = TreeFile(Collection);  // before the file system is touched at all
  host::WriteFileAtomically(FileName, [&](host::TStream& Stream) {
    Stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
  });
}

void LoadTreeCollectionFromFile(TTreeCollection* Collection, const std::string& FileName) {
  std::string text;
  {
    host::TFileStream file(FileName, host::fmOpenRead | host::fmShareDenyWrite);
    text = ReadRest(file);
  }
  LoadTreeCollectionFromText(Collection, text);
}

void SaveTreeCollectionToStream(TTreeCollection* Collection, host::TStream* Stream) {
  const std::string file = TreeFile(Collection);
  Stream->WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
}

void LoadTreeCollectionFromStream(TTreeCollection* Collection, host::TStream* Stream) {
  LoadTreeCollectionFromText(Collection, ReadRest(*Stream));
}

}  // namespace Treecoll
