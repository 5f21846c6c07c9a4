//===- tests/stream/PrimitivesTest.cpp - Tags, integers, floats and strings -===//
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "StreamTestSupport.h"
#include "Treecoll.h"
#include "support/ExpectThrowMsg.h"

namespace {

using namespace streamtest;
using Treecoll::TTreeCollFiler;

// One encoding checked from both sides: WriteIt must produce exactly Expected, and ReadsBack must
// accept those same bytes and report whether the value came back.
struct TExample {
  const char* Name;
  std::function<void(TTreeCollFiler&)> WriteIt;
  std::function<bool(TTreeCollFiler&)> ReadsBack;
  Bytes Expected;
};

TEST(FilerPrimitives, ByteExamplesBothWays) {
  // The two lengths sit on either side of the switch between string forms: 255 still fits the one
  // length byte after tag 06 (FF), while 256 needs tag 0C and a little-endian 4-byte length, 00 01
  // 00 00.
  const std::string s255(255, 'x'), s256(256, 'y');
  // Floats take 10 bytes: a 64-bit significand with its leading 1 stored, then sign and exponent
  // in 16 bits, all little-endian. So -2.5, which is -1.25 * 2^1, has A0 as its top significand
  // byte and 16383 + 1 = 4000 hex as exponent, C000 with the sign bit.
  const TExample examples[] = {
      {"empty string", [](auto& f) { f.WriteString(""); },
       [](auto& f) { return f.ReadString().empty(); }, Hex("00")},
      {"A", [](auto& f) { f.WriteString("A"); }, [](auto& f) { return f.ReadString() == "A"; },
       Hex("06 01 41")},
      {"255 bytes", [&](auto& f) { f.WriteString(s255); },
       [&](auto& f) { return f.ReadString() == s255; }, Concat({Hex("06 FF"), Bytes(255, 'x')})},
      {"256 bytes", [&](auto& f) { f.WriteString(s256); },
       [&](auto& f) { return f.ReadString() == s256; },
       Concat({Hex("0C 00 01 00 00"), Bytes(256, 'y')})},
      {"SmallInt -2", [](auto& f) { f.WriteSmallInt(-2); },
       [](auto& f) { return f.ReadSmallInt() == -2; }, Hex("FE FF")},
      {"LongInt 1", [](auto& f) { f.WriteLongInt(1); },
       [](auto& f) { return f.ReadLongInt() == 1; }, Hex("01 00 00 00")},
      {"LongInt min", [](auto& f) { f.WriteLongInt(INT32_MIN); },
       [](auto& f) { return f.ReadLongInt() == INT32_MIN; }, Hex("00 00 00 80")},
      {"ShortInt -1", [](auto& f) { f.WriteShortInt(-1); },
       [](auto& f) { return f.ReadShortInt() == -1; }, Hex("FF")},
      {"char", [](auto& f) { f.WriteChar('\xE9'); }, [](auto& f) { return f.ReadChar() == '\xE9'; },
       Hex("E9")},
      {"float 1.0", [](auto& f) { f.WriteFloat(1.0L); },
       [](auto& f) { return f.ReadFloat() == 1.0L; }, Hex("00 00 00 00 00 00 00 80 FF 3F")},
      {"float -2.5", [](auto& f) { f.WriteFloat(-2.5L); },
       [](auto& f) { return f.ReadFloat() == -2.5L; }, Hex("00 00 00 00 00 00 00 A0 00 C0")},
      {"list begin", [](auto& f) { f.WriteListBegin(); },
       [](auto& f) { return f.ReadValue() == Treecoll::vaList; }, Hex("01")},
      {"list end", [](auto& f) { f.WriteListEnd(); },
       [](auto& f) { return f.ReadValue() == Treecoll::vaNull; }, Hex("00")},
  };
  for (const TExample& e : examples) {
    SCOPED_TRACE(e.Name);
    host::TMemoryStream stream;
    TTreeCollFiler filer(&stream);
    e.WriteIt(filer);
    EXPECT_EQ(Contents(stream), e.Expected);
    // Reading starts from the expected bytes rather than from what was just written, so a wrong
    // writer cannot hide a wrong reader.
    Fill(stream, e.Expected);
    EXPECT_TRUE(e.ReadsBack(filer));
    // The right value is not enough: a reader that stopped short would leave the next value in a
    // stream misaligned.
    EXPECT_TRUE(filer.Eof());
  }
}

TEST(FilerPrimitives, EmptyStringForms) {
  // WriteString produces only the last of these forms, but the reader must accept a zero length
  // under either string tag and consume its length bytes too.
  for (const Bytes& bytes : {Hex("06 00"), Hex("0C 00 00 00 00"), Hex("00")}) {
    host::TMemoryStream stream;
    Fill(stream, bytes);
    TTreeCollFiler filer(&stream);
    EXPECT_EQ(filer.ReadString(), "");
    EXPECT_TRUE(filer.Eof());
  }
}

TEST(FilerPrimitives, BadStringsRaiseReadErrors) {
  struct TBad {
    const char* Why;
    Bytes Data;
    const char* Message;
    int64_t PositionAfter;  // -1: not checked
  };
  // Lengths are tried against what the stream really holds: FF FF FF FF is -1 as a signed length,
  // and FF FF FF 7F claims 2147483647 bytes where one follows. Only the wrong tag has its position
  // checked: the tag byte itself has been consumed by then.
  const TBad bad[] = {
      {"tag 07 is no string", Hex("07 41"), "Invalid property value", 1},
      {"short length beyond the end", Hex("06 05 41 42"), "Stream read error", -1},
      {"long length beyond the end", Hex("0C 10 00 00 00 41"), "Stream read error", -1},
      {"negative long length", Hex("0C FF FF FF FF"), "Stream read error", -1},
      {"huge length, nothing allocated", Hex("0C FF FF FF 7F 41"), "Stream read error", -1},
      {"length cut short", Hex("0C 01 00"), "Stream read error", -1},
      {"no tag at all", Bytes{}, "Stream read error", -1},
  };
  for (const TBad& b : bad) {
    SCOPED_TRACE(b.Why);
    host::TMemoryStream stream;
    Fill(stream, b.Data);
    TTreeCollFiler filer(&stream);
    EXPECT_THROW_MSG(filer.ReadString(), host::EReadError, b.Message);
    if (b.PositionAfter >= 0) {
      EXPECT_EQ(stream.GetPosition(), b.PositionAfter);
    }
  }
}

TEST(FilerPrimitives, PeekSkipAndEnds) {
  host::TMemoryStream stream;
  TTreeCollFiler filer(&stream);
  // An empty stream is at its beginning and its end at once.
  EXPECT_TRUE(filer.Eof());
  EXPECT_TRUE(filer.Bof());
  // Tag 09 at 0, a 4-byte length of 2 at 1, its two bytes at 5, and tag 0D at 7.
  Fill(stream, Hex("09 02 00 00 00 AA BB 0D"));
  EXPECT_EQ(filer.NextValue(), Treecoll::vaTrue);
  EXPECT_EQ(stream.GetPosition(), 0);
  filer.Seek(1, host::soFromBeginning);
  EXPECT_FALSE(filer.Bof());
  // SkipClass starts at the length, not at a tag, and passes over 4 + 2 bytes, from 1 to 7.
  filer.SkipClass();
  EXPECT_EQ(stream.GetPosition(), 7);
  EXPECT_EQ(filer.NextValue(), Treecoll::vaNil);
  EXPECT_EQ(filer.Seek(1, host::soFromCurrent), 8);
  EXPECT_TRUE(filer.Eof());
  EXPECT_THROW(filer.ReadValue(), host::EReadError);
}

TEST(FilerPrimitives, CheckStreamAndSetStream) {
  // A filer may be built without a stream; CheckStream is what reports it, and SetStream can
  // supply one later.
  TTreeCollFiler filer(nullptr);
  EXPECT_THROW_MSG(filer.CheckStream(), host::Exception, "Stream not assigned");
  host::TMemoryStream stream;
  filer.SetStream(&stream);
  EXPECT_NO_THROW(filer.CheckStream());
  EXPECT_EQ(filer.GetStream(), &stream);
}

long double RoundTrip(long double Value) {
  host::TMemoryStream stream;
  TTreeCollFiler filer(&stream);
  filer.WriteFloat(Value);
  // The size is checked because a long double usually occupies more than 10 bytes in memory, and
  // its padding must not reach the stream.
  EXPECT_EQ(stream.GetSize(), 10);
  stream.SetPosition(0);
  return filer.ReadFloat();
}

TEST(FilerPrimitives, ExtendedFloatsRoundTripExactly) {
  using L = std::numeric_limits<long double>;
  // 1e4000L and the denormals lie outside the range of double, so a conversion through double
  // anywhere on the way would lose them.
  const long double values[] = {
      0.0L,         1.0L,     -2.5L,     0.1L,         L::min(), L::denorm_min(), -L::denorm_min(),
      L::min() / 3, L::max(), -L::max(), L::epsilon(), 1e4000L,  L::infinity(),   -L::infinity()};
  for (long double v : values) {
    SCOPED_TRACE(static_cast<double>(v));
    EXPECT_EQ(RoundTrip(v), v);
  }
  // Comparison cannot judge these values: -0.0 equals 0.0, and a NaN equals nothing, itself
  // included, so sign and kind are tested separately.
  EXPECT_TRUE(std::signbit(RoundTrip(-0.0L)));
  EXPECT_EQ(RoundTrip(-0.0L), 0.0L);
  EXPECT_TRUE(std::isnan(RoundTrip(L::quiet_NaN())));
  EXPECT_TRUE(std::signbit(RoundTrip(-L::quiet_NaN())));
}

// A round trip would also pass if writer and reader shared the same layout mistake; these rows pin
// the bytes at the ends of the range.
TEST(FilerPrimitives, ExtendedFloatEdgeBytes) {
  struct TRow {
    const char* Name;
    Bytes Data;
    long double Value;
  };
  using L = std::numeric_limits<long double>;
  const TRow rows[] = {
      {"smallest denormal", Hex("01 00 00 00 00 00 00 00 00 00"), L::denorm_min()},
      {"largest", Hex("FF FF FF FF FF FF FF FF FE 7F"), L::max()},
      {"smallest normal", Hex("00 00 00 00 00 00 00 80 01 00"), L::min()},
      {"minus infinity", Hex("00 00 00 00 00 00 00 80 FF FF"), -L::infinity()},
      {"minus zero", Hex("00 00 00 00 00 00 00 00 00 80"), -0.0L},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Name);
    host::TMemoryStream stream;
    TTreeCollFiler filer(&stream);
    filer.WriteFloat(r.Value);
    EXPECT_EQ(Contents(stream), r.Data);
    stream.SetPosition(0);
    // For minus zero this comparison would accept either sign; the byte check above is what holds
    // the sign bit.
    EXPECT_EQ(filer.ReadFloat(), r.Value);
  }
}

}  // namespace
