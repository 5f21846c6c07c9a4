//===- host/classes/filer/ResourceHeader.cpp - Component resource headers ===//
//
// The header's bytes are described in host/classes/Streams.h, beside `ReadResHeader`.
#include <cstring>

#include "host/Consts.h"
#include "host/classes/ByteOrder.h"
#include "host/classes/Errors.h"
#include "host/classes/Filer.h"
#include "host/classes/ObjectText.h"
#include "host/classes/Streams.h"

namespace host {

namespace {

// Writes and reads the header that precedes a component image in a resource, and turns object text
// into a complete resource. The size stands ahead of the image, so it is either patched in by
// FixupResourceHeader, at the position WriteResourceHeader returned, or known beforehand, as in
// ObjectTextToResource.
constexpr size_t kMaxResName = 63;

/// The header bytes for `ResName`, with `Size` as the image size.
std::string ResourceHeader(const std::string& ResName, uint32_t Size) {
  std::string header = "\xFF\x0A";
  // Appended separately, since a zero inside the literal would end it.
  header += '\0';
  for (size_t i = 0; i < ResName.size() && i < kMaxResName; ++i) {
    const char c = ResName[i];
    if (c == '\0') break;
    header += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  header += '\0';
  header += "\x30\x10";
  uint8_t size[4];
  StoreLE32(size, Size);
  header.append(reinterpret_cast<const char*>(size), 4);
  return header;
}

}  // namespace

void TStream::WriteResourceHeader(const std::string& ResName, int64_t& FixupInfo) {
  const std::string header = ResourceHeader(ResName, 0);
  WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  FixupInfo = GetPosition();
}

// FixupInfo is the start of the image, right behind the 4-byte size field. With 17 and an end at
// 117, the size 100 goes to offset 13. The stream must stand at the image's end on entry, and is
// put back there.
void TStream::FixupResourceHeader(int64_t FixupInfo) {
  const int64_t end = GetPosition();
  uint8_t size[4];
  StoreLE32(size, static_cast<uint32_t>(end - FixupInfo));
  SetPosition(FixupInfo - 4);
  WriteBuffer(size, 4);
  SetPosition(end);
}

void TStream::ReadResHeader() {
  auto take = [this](void* Buffer, int64_t Count) {
    try {
      ReadBuffer(Buffer, Count);
    } catch (const EReadError&) {
      throw EInvalidImage(SInvalidImage);
    }
  };
  uint8_t start[3];
  take(start, 3);
  if (start[0] != 0xFF || start[1] != 0x0A || start[2] != 0x00) {
    throw EInvalidImage(SInvalidImage);
  }
  for (size_t n = 0;; ++n) {
    uint8_t c;
    // Gives up after 256 bytes without a terminating zero.
    if (n > 255) throw EInvalidImage(SInvalidImage);
    take(&c, 1);
    if (c == 0) break;
  }
  uint8_t flagsAndSize[6];
  // Read only to move past them; the stored size is not compared with anything.
  take(flagsAndSize, 6);
}

void ObjectTextToResource(TStream* Input, TStream* Output, TFilerDialect Dialect) {
  TMemoryStream image;
  ObjectTextToBinary(Input, &image, Dialect);
  // The resource is named after the root's class: skip the signature and the prefix.
  image.SetPosition(0);
  std::string className;
  {
    TReader reader(&image, 256);
    reader.ReadSignature();
    TFilerFlags flags = 0;
    int32_t position = 0;
    reader.ReadPrefix(flags, position);
    className = reader.ReadStr();
  }
  const std::string header = ResourceHeader(className, static_cast<uint32_t>(image.GetSize()));
  Output->WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  Output->WriteBuffer(image.Memory(), image.GetSize());
}

}  // namespace host
