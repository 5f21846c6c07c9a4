//===- host/classes/Streams.h - TStream, TMemoryStream, TFileStream -*- C++ -*-===//
//
// Byte streams of the host: a position, a size, partial `Read`/`Write` and their exact-count
// forms `ReadBuffer`/`WriteBuffer`, which raise `EReadError`/`EWriteError` when not every byte
// can be moved. Setting the position beyond the end is allowed; the next read then fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/System.h"

namespace host {

class TComponent;

/// Seek origins (the host's numbering).
enum : uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

/// File modes and sharing modes of `TFileStream` (the host's values).
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,
};

class TStream : public TObject {
  QUORVEL_CLASS(TStream, TObject)

 public:
  /// Reads at most `Count` bytes into `Buffer`; returns how many were read (0 at the end).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  /// Writes at most `Count` bytes; returns how many were written.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  /// Moves the position; returns the new position. A negative result position raises
  /// `EStreamError`.
  virtual int64_t Seek(int64_t Offset, uint16_t Origin) = 0;

  virtual int64_t GetSize();
  /// Changes the size; streams that cannot raise `EStreamError`.
  virtual void SetSize(int64_t NewSize);

  /// For a stream whose bytes lie in memory in one piece: true, with `Bytes` all of them (valid
  /// until the stream next changes), so that a reader parses them where they are. False for
  /// other streams.
  virtual bool ViewBytes(std::span<const uint8_t>& Bytes) noexcept;
  /// For a stream in memory that a writer may fill in place: room for at least `Count` bytes
  /// past its end, whose address it returns (valid until the stream next changes); the size
  /// stays until those bytes are written with `Write` from that very address, which then moves
  /// nothing. Nil for other streams, and where the stream would have to move its bytes to lend
  /// that much. Out of memory raises `std::bad_alloc`.
  virtual uint8_t* RoomPastEnd(int64_t Count);
  int64_t GetPosition() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soFromBeginning); }

  /// Reads exactly `Count` bytes or raises `EReadError` (SReadError).
  void ReadBuffer(void* Buffer, int64_t Count);
  /// Writes exactly `Count` bytes or raises `EWriteError` (SWriteError).
  void WriteBuffer(const void* Buffer, int64_t Count);
  /// Copies `Count` bytes from `Source`'s current position; `Count` 0 copies the whole of
  /// `Source` from its start. Returns the number of bytes copied; short input raises
  /// `EReadError`.
  int64_t CopyFrom(TStream* Source, int64_t Count);

  // Resource headers and component streaming (host/classes/Filer.h). A component resource
  // header stands before a component image:
  //
  //   OFFSET  SIZE  DESCRIPTION
  //   0       1     0xFF: the type is a number
  //   1       2     0x0A 0x00: RT_RCDATA
  //   3       n+1   the resource name in upper case, NUL-terminated (n at most 63)
  //   4+n     2     memory flags 0x1030 (moveable, pure, discardable): 30 10
  //   6+n     4     size of the image that follows, little-endian
  //
  // e.g. FF 0A 00 "TFORM1" 00 30 10 05 00 00 00 before an image of 5 bytes. The reader takes
  // names of up to 255 bytes and checks neither the flags nor the size.

  /// Writes the header of a component resource with a size left 0 for `FixupResourceHeader`.
  /// `FixupInfo` receives the position after the header.
  void WriteResourceHeader(const std::string& ResName, int64_t& FixupInfo);
  /// Stores the number of bytes written since `FixupInfo` as the header's size.
  void FixupResourceHeader(int64_t FixupInfo);
  /// Reads a component resource header and leaves the position at the image behind it. A header
  /// of another form, or one cut short, raises `EInvalidImage` (SInvalidImage).
  void ReadResHeader();
  /// Writes `Instance` as a component image (signature first) at the position.
  void WriteComponent(TComponent* Instance);
  /// Reads a component image into `Instance`, or for nil into a new component of the class
  /// named, which the caller owns (`TReader::ReadRootComponent`).
  TComponent* ReadComponent(TComponent* Instance);
  /// A resource header named `ResName`, then the image of `Instance`.
  void WriteComponentRes(const std::string& ResName, TComponent* Instance);

 protected:
  TStream() = default;
  /// Where a seek of a stream in memory leads: `Offset` from `Origin`; a position before the
  /// start or an unknown origin raises `EStreamError`.
  static int64_t SeekTarget(int64_t Position, int64_t Size, int64_t Offset, uint16_t Origin);
  /// The end of a write to a stream in memory whose room already holds `Count` bytes at
  /// `Position`: a gap past `Size` reads as zeros, bytes already standing where they belong
  /// (written into the room past the end) stay, and the position and size move past them.
  static void PlaceWrite(uint8_t* Memory, int64_t& Position, int64_t& Size, const void* Buffer,
                         int64_t Count) noexcept;
};

/// A growable stream in memory; growth is amortised (the capacity at least doubles).
class TMemoryStream : public TStream {
  QUORVEL_CLASS(TMemoryStream, TStream)

 public:
  TMemoryStream() = default;
  /// A stream holding a copy of `Bytes`, positioned at its start.
  explicit TMemoryStream(std::span<const uint8_t> Bytes);
  explicit TMemoryStream(std::string_view Bytes);
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  int64_t GetSize() override { return FSize; }
  /// Resizes; the position is kept unless it lies beyond the new end. Out of memory raises
  /// `std::bad_alloc` and changes nothing.
  void SetSize(int64_t NewSize) override;

  /// Empties the stream and releases its storage.
  void Clear();
  /// Makes room for at least `NewCapacity` bytes without changing the size.
  void Reserve(int64_t NewCapacity);
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);
  void LoadFromFile(const std::string& FileName);
  /// Saves the bytes through `WriteFileAtomically`: a failed save leaves the previous file.
  void SaveToFile(const std::string& FileName);

  /// The bytes (nil while empty); valid until the next change of size.
  uint8_t* Memory() const noexcept { return FMemory; }
  /// A view of all the bytes; valid until the next change of size.
  std::span<const uint8_t> Bytes() const noexcept {
    return {FMemory, static_cast<std::size_t>(FSize)};
  }
  /// A copy of all the bytes.
  std::string DataString() const;

  bool ViewBytes(std::span<const uint8_t>& Bytes) noexcept override;
  uint8_t* RoomPastEnd(int64_t Count) override;

 private:
  uint8_t* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FCapacity = 0;
  int64_t FPosition = 0;
};

/// A stream in memory whose bytes are a `std::string`: given to it at construction (moved in,
/// positioned at its start) and handed back by `TakeString`, so that bytes made by a writer or
/// meant for a reader are never copied between the stream and the caller's string.
class TStringStream : public TStream {
  QUORVEL_CLASS(TStringStream, TStream)

 public:
  explicit TStringStream(std::string Data = std::string()) noexcept;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t NewSize) override;
  bool ViewBytes(std::span<const uint8_t>& Bytes) noexcept override;
  uint8_t* RoomPastEnd(int64_t Count) override;

  /// The bytes; valid until the stream next changes.
  std::string_view DataString() const noexcept {
    return {FData.data(), static_cast<std::size_t>(FSize)};
  }
  /// Hands over the bytes without a copy; the stream is empty afterwards.
  std::string TakeString() noexcept;

 private:
  // Room for `Count` bytes past the end, growing the string when it must.
  uint8_t* MakeRoom(int64_t Count);

  // Holds the bytes and, past `FSize`, the room that `RoomPastEnd` lent.
  std::string FData;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

/// A read-only stream over bytes the caller keeps alive and unchanged while it is used: a
/// reader parses them in place. Writing raises `EWriteError` through `WriteBuffer`, resizing
/// `EStreamError`.
class TBytesStream : public TStream {
  QUORVEL_CLASS(TBytesStream, TStream)

 public:
  explicit TBytesStream(std::span<const uint8_t> Bytes) noexcept : FBytes(Bytes) {}
  explicit TBytesStream(std::string_view Bytes) noexcept
      : FBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()) {}

  int64_t Read(void* Buffer, int64_t Count) override;
  /// Writes nothing: returns 0.
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(FBytes.size()); }
  bool ViewBytes(std::span<const uint8_t>& Bytes) noexcept override;

 private:
  std::span<const uint8_t> FBytes;
  int64_t FPosition = 0;
};

/// A stream over an open file.
///
/// `fmCreate` creates the file or truncates an existing one; the other modes open an existing
/// file. The sharing modes are applied as advisory locks (`flock`): `fmShareDenyWrite` takes a
/// shared lock, `fmShareExclusive` and `fmCreate` an exclusive one, so that cooperating
/// processes keep out. A file that cannot be created raises `EFCreateError` (SFCreateError), one
/// that cannot be opened or locked `EFOpenError` (SFOpenError); both name the file.
class TFileStream : public TStream {
  QUORVEL_CLASS(TFileStream, TStream)

 public:
  TFileStream(const std::string& FileName, uint16_t Mode);
  ~TFileStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  void SetSize(int64_t NewSize) override;
  /// Flushes the file's data to the disk; raises `EWriteError` when that fails.
  void Flush();

  const std::string& FileName() const noexcept { return FFileName; }

 private:
  std::string FFileName;
  int FHandle = -1;
};

}  // namespace host
