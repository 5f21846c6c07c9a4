//===- host/classes/filer/ReaderValues.cpp - The values of TReader, and TFiler ---===//
#include "host/classes/Filer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "Utf.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/ByteOrder.h"
#include "host/classes/Component.h"
#include "host/classes/Errors.h"
#include "host/classes/Streams.h"

namespace host {

// Turns the bytes of a stream into the typed values of a component image. Requests go through
// Read, which serves them from FBuffer and refills it; FBufPos and FBufEnd enclose the bytes read
// ahead but not yet used. A tagged value starts with one byte that NextValue peeks at and
// ReadValue consumes, after which the typed readers decode what follows. Position and FlushBuffer
// make up for the read-ahead, which matters to code that uses the stream directly.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the 10-byte extended form is copied from an x87 long double");

namespace {

[[noreturn]] void RaiseInvalidImage() {
  throw EReadError(SInvalidImage);
}

}  // namespace

// The buffer has at least one byte, since FillBuffer would take a read of zero bytes for the end
// of the stream.
TFiler::TFiler(TStream* Stream, int BufSize)
    : FStream(Stream), FBuffer(static_cast<size_t>(std::max(BufSize, 1))) {}

// Serves the destructor, from which an escaping exception would end the program.
void TFiler::FlushBufferQuietly() noexcept {
  try {
    FlushBuffer();
  } catch (const Exception&) {
  }
}

// ---------------------------------------------------------------------------------------------
// TReader: bytes and values

TReader::TReader(TStream* Stream, int BufSize) : TFiler(Stream, BufSize) {}

TReader::~TReader() {
  // A stream that cannot seek back keeps the position after the bytes read ahead.
  FlushBufferQuietly();
}

// Gives unread bytes back to the stream: after 4096 bytes read and 100 used it seeks back 3996.
// The buffer counts as empty only once the seek has succeeded.
void TReader::FlushBuffer() {
  if (FBufEnd > FBufPos) FStream->Seek(-static_cast<int64_t>(FBufEnd - FBufPos), soFromCurrent);
  FBufPos = FBufEnd = 0;
}

// Overwrites the buffer, so it may run only when every buffered byte is used. A short read is
// fine; no byte at all is an error.
void TReader::FillBuffer() {
  const int64_t n = FStream->Read(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
  if (n <= 0) throw EReadError(SReadError);
  FBufPos = 0;
  FBufEnd = static_cast<size_t>(n);
}

// Loops because a value may straddle the buffer's end: with 4 bytes left, a request for 10 copies
// 4, refills and copies the other 6.
void TReader::Read(void* Buffer, int64_t Count) {
  auto* out = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    assert(FBufPos <= FBufEnd && FBufEnd <= FBuffer.size() &&
           "the bytes read ahead lie inside the buffer, the cursor among them");
    if (FBufPos == FBufEnd) FillBuffer();
    const size_t n = std::min(static_cast<size_t>(Count), FBufEnd - FBufPos);
    std::memcpy(out, FBuffer.data() + FBufPos, n);
    FBufPos += n;
    out += n;
    Count -= static_cast<int64_t>(n);
  }
}

int64_t TReader::Position() {
  return FStream->GetPosition() - static_cast<int64_t>(FBufEnd - FBufPos);
}

// Grows the result in pieces of 64 KiB instead of allocating Count at once, so a damaged length of
// two billion fails at the end of the stream before that much memory is taken.
std::string TReader::ReadBytes(int64_t Count) {
  constexpr int64_t kPiece = 64 * 1024;
  std::string out;
  while (static_cast<int64_t>(out.size()) < Count) {
    const int64_t n = std::min(kPiece, Count - static_cast<int64_t>(out.size()));
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    Read(out.data() + at, n);
  }
  return out;
}

std::u16string TReader::ReadUtf16() {
  const int32_t units = ReadLength();
  // Widened before doubling: 1,500,000,000 units are 3,000,000,000 bytes, more than an int32_t
  // holds.
  const std::string raw = ReadBytes(int64_t{units} * 2);
  std::u16string wide(static_cast<size_t>(units), u'\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(LoadLE16(reinterpret_cast<const uint8_t*>(raw.data()) + 2 * i));
  }
  return wide;
}

int32_t TReader::ReadLength() {
  uint8_t b[4];
  Read(b, 4);
  const auto n = static_cast<int32_t>(LoadLE32(b));
  if (n < 0) RaiseInvalidImage();
  return n;
}

// Peeked and consumed tags both pass through here, so the typed readers need not know the dialect.
TValueType TReader::TagOf(uint8_t Byte) const noexcept {
  // The dialect's wide string has the layout of vaWString.
  if (FDialect == TFilerDialect::FreePascal && Byte == vaDouble) return vaWString;
  return static_cast<TValueType>(Byte);
}

TValueType TReader::NextValue() {
  if (FBufPos == FBufEnd) FillBuffer();
  return TagOf(FBuffer[FBufPos]);
}

TValueType TReader::ReadValue() {
  uint8_t b;
  Read(&b, 1);
  return TagOf(b);
}

void TReader::CheckValue(TValueType Value) {
  if (ReadValue() != Value) RaiseInvalidImage();
}

void TReader::ReadSignature() {
  char s[4];
  Read(s, 4);
  if (std::memcmp(s, FilerSignature, 4) != 0) RaiseInvalidImage();
}

// The prefix is optional. A byte such as 0xF2 has the high half F and yields flags 2; any other
// byte stays unread, as the length of the class name. AChildPos is written only when ffChildPos is
// set, so callers initialise it.
void TReader::ReadPrefix(TFilerFlags& Flags, int32_t& AChildPos) {
  Flags = 0;
  if ((NextValue() & 0xF0) != 0xF0) return;
  Flags = static_cast<TFilerFlags>(ReadValue() & 0x0F);
  if ((Flags & ffChildPos) != 0) AChildPos = ReadInteger();
}

std::string TReader::ReadStr() {
  uint8_t n;
  Read(&n, 1);
  return ReadBytes(n);
}

std::string TReader::ReadString() {
  switch (ReadValue()) {
    case vaString:
      return ReadStr();
    case vaLString:
    case vaUTF8String:
      return ReadBytes(ReadLength());
    case vaWString:
      return filer::Utf16ToUtf8(ReadUtf16());
    default:
      RaiseInvalidImage();
  }
}

std::u16string TReader::ReadWideString() {
  if (NextValue() == vaWString) {
    ReadValue();
    return ReadUtf16();
  }
  // ReadString refuses tags that are not strings; its bytes are taken as UTF-8, and malformed ones
  // raise an error.
  auto wide = filer::Utf8ToUtf16(ReadString());
  if (!wide) throw EReadError(SInvalidString);
  return *wide;
}

// Some identifiers are stored as a bare tag. Returning their names lets a Boolean property go
// through the enumeration branch of ReadOrdinal.
std::string TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent:
      return ReadStr();
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNil:
      return "nil";
    case vaNull:
      return "Null";
    default:
      RaiseInvalidImage();
  }
}

int32_t TReader::ReadInteger() {
  const TValueType tag = NextValue();
  // A 64-bit tag is refused even for a small value, so the cast below cannot lose bits.
  if (tag != vaInt8 && tag != vaInt16 && tag != vaInt32) RaiseInvalidImage();
  return static_cast<int32_t>(ReadInt64());
}

int64_t TReader::ReadInt64() {
  int size = 0;
  const TValueType tag = ReadValue();
  switch (tag) {
    case vaInt8:
      size = 1;
      break;
    case vaInt16:
      size = 2;
      break;
    case vaInt32:
      size = 4;
      break;
    case vaInt64:
    case vaQWord:
      size = 8;
      break;
    default:
      RaiseInvalidImage();
  }
  uint8_t b[8];
  Read(b, size);
  // The sign is carried up from the stored width: the single byte FE gives -2, as do the two bytes
  // FE FF.
  const int64_t value = SignExtend(LoadLEBytes(b, size), size);
  // An unsigned value of 2^63 or more has no int64_t counterpart.
  if (tag == vaQWord && value < 0) throw EReadError(SInvalidPropertyValue);
  return value;
}

bool TReader::ReadBoolean() {
  switch (ReadValue()) {
    case vaFalse:
      return false;
    case vaTrue:
      return true;
    default:
      RaiseInvalidImage();
  }
}

char TReader::ReadChar() {
  const std::string s = ReadString();
  if (s.size() != 1) throw EReadError(SInvalidPropertyValue);
  return s[0];
}

// Accepts any numeric tag: what is not a floating, date or currency form goes to ReadInt64, which
// refuses everything but integers.
long double TReader::ReadFloat() {
  switch (NextValue()) {
    case vaExtended: {
      ReadValue();
      long double v = 0;
      // Fills just the 10 bytes of the stored form; the rest of the variable is padding.
      Read(&v, 10);
      return v;
    }
    case vaDouble:
    case vaDate: {
      ReadValue();
      uint8_t b[8];
      Read(b, 8);
      return std::bit_cast<double>(LoadLE64(b));
    }
    case vaSingle: {
      ReadValue();
      uint8_t b[4];
      Read(b, 4);
      return std::bit_cast<float>(LoadLE32(b));
    }
    case vaCurrency: {
      ReadValue();
      uint8_t b[8];
      Read(b, 8);
      // Currency counts ten-thousandths: 12345 stands for 1.2345.
      return static_cast<long double>(static_cast<int64_t>(LoadLE64(b))) / 10000;
    }
    default:
      return static_cast<long double>(ReadInt64());
  }
}

float TReader::ReadSingle() {
  return static_cast<float>(ReadFloat());
}

double TReader::ReadDate() {
  return static_cast<double>(ReadFloat());
}

// The result is in ten-thousandths. A stored currency is returned unrounded; other numbers are
// scaled, so 1.5 becomes 15000.
int64_t TReader::ReadCurrency() {
  if (NextValue() == vaCurrency) {
    ReadValue();
    uint8_t b[8];
    Read(b, 8);
    return static_cast<int64_t>(LoadLE64(b));
  }
  const long double scaled = std::nearbyint(ReadFloat() * 10000);
  // The negated comparison also catches NaN, and the limit keeps the cast within int64_t.
  if (!(std::fabs(scaled) < 9.2e18L)) throw EReadError(SInvalidPropertyValue);
  return static_cast<int64_t>(scaled);
}

std::vector<std::string> TReader::ReadSet() {
  CheckValue(vaSet);
  std::vector<std::string> names;
  // An empty name ends the set, so a set without elements is its tag and that end alone.
  for (std::string name = ReadStr(); !name.empty(); name = ReadStr()) names.push_back(name);
  return names;
}

std::vector<uint8_t> TReader::ReadBinary() {
  CheckValue(vaBinary);
  const std::string bytes = ReadBytes(ReadLength());
  return {bytes.begin(), bytes.end()};
}

// Reads and drops the bytes instead of seeking, so a truncated stream raises an error and the
// stream need not be seekable.
void TReader::Skip(int64_t Count) {
  uint8_t piece[4096];
  while (Count > 0) {
    const int64_t n = std::min<int64_t>(Count, sizeof piece);
    Read(piece, n);
    Count -= n;
  }
}

// Passes over one value with a stack of open containers in place of recursion. A collection with
// one item stacks Items, then Properties; two end marks pop them again, and the empty stack ends
// the loop.
void TReader::SkipValue() {
  // The containers open around the value: lists of values, collections of items, and the
  // property lists of items, which hold names before their values.
  enum class TOpen : uint8_t { Values, Items, Properties };
  std::vector<TOpen> open;
  do {
    if (!open.empty()) {
      if (EndOfList()) {
        ReadValue();
        // The `continue` goes to the loop condition, so closing the outermost container ends the
        // skip.
        open.pop_back();
        continue;
      }
      if (open.back() == TOpen::Items) {
        const TValueType next = NextValue();
        if (next == vaInt8 || next == vaInt16 || next == vaInt32) ReadInteger();
        ReadListBegin();
        open.push_back(TOpen::Properties);
        continue;
      }
      if (open.back() == TOpen::Properties) ReadStr();
    }
    if (open.size() >= static_cast<size_t>(MaxFilerNesting)) {
      throw EReadError(Format(SNestingTooDeep, {MaxFilerNesting}));
    }
    switch (ReadValue()) {
      case vaList:
        open.push_back(TOpen::Values);
        break;
      case vaCollection:
        open.push_back(TOpen::Items);
        break;
      case vaNull:
      case vaFalse:
      case vaTrue:
      case vaNil:
        break;
      case vaInt8:
        Skip(1);
        break;
      case vaInt16:
        Skip(2);
        break;
      case vaInt32:
      case vaSingle:
        Skip(4);
        break;
      case vaInt64:
      case vaQWord:
      case vaCurrency:
      case vaDate:
      case vaDouble:
        Skip(8);
        break;
      case vaExtended:
        Skip(10);
        break;
      case vaString:
      case vaIdent: {
        uint8_t n;
        Read(&n, 1);
        Skip(n);
        break;
      }
      case vaLString:
      case vaUTF8String:
      case vaBinary:
        Skip(ReadLength());
        break;
      case vaWString:
        Skip(int64_t{ReadLength()} * 2);
        break;
      case vaSet:
        while (!ReadStr().empty()) {
        }
        break;
      default:
        RaiseInvalidImage();
    }
  } while (!open.empty());
}

// ---------------------------------------------------------------------------------------------
// TReader: defined properties

void TReader::DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc, bool) {
  // An object may define several properties; only the one ReadProperty is looking for is read.
  if (!Assigned(ReadData) || !filer::SameName(Name, FPropName)) return;
  ReadData(this);
  // The emptied name tells ReadProperty that the value was taken.
  FPropName.clear();
}

// The data is copied in full before the callback sees it, so the reader stands behind the value
// however much the callback reads.
void TReader::DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc,
                                   bool) {
  if (!Assigned(ReadData) || !filer::SameName(Name, FPropName)) return;
  CheckValue(vaBinary);
  TMemoryStream data;
  int64_t left = ReadLength();
  uint8_t piece[4096];
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, sizeof piece);
    Read(piece, n);
    data.WriteBuffer(piece, n);
    left -= n;
  }
  // Writing left the position at the end, while the callback reads from the start.
  data.SetPosition(0);
  FPropName.clear();
  ReadData(&data);
}

}  // namespace host
