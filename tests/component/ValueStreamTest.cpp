//===- component/ValueStreamTest.cpp - Values of the binary component format ===//
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "component/StreamVariants.h"
#include "host/Classes.h"
#include "host/Consts.h"
#include "host/classes/Filer.h"
#include "support/ExpectThrowMsg.h"

using namespace host;
using component_test::Contents;
using component_test::Fill;
using component_test::ForEachStream;

namespace {

// Runs Write against a TWriter over a fresh memory stream and returns the bytes that arrived
// there. The explicit flush pushes out the last, partly filled buffer, and Contents reads the
// stream only once the writer is gone.
std::string Written(const std::function<void(TWriter&)>& Write) {
  TMemoryStream stream;
  {
    TWriter writer(&stream, 7);  // a small buffer, so that values straddle flushes
    Write(writer);
    writer.FlushBuffer();
  }
  return Contents(stream);
}

// One row tests a value form in both directions: Write has to produce exactly Bytes, and
// ReadAndCheck has to consume exactly Bytes, because the test compares the stream position with
// Bytes.size() afterwards.
struct TValueRow {
  const char* Name;
  std::function<void(TWriter&)> Write;
  std::string Bytes;
  std::function<void(TReader&)> ReadAndCheck;
};

// Used with 255 and 256, the two sides of what a one-byte length can count.
std::string Long(size_t n) {
  return std::string(n, 'x');
}

// Numbers are little-endian and an integer takes the narrowest form that holds it: 128 is too big
// for int8 and becomes 03 80 00, while -32769 is one below the int16 range and becomes 04 FF 7F FF
// FF. Currency is an integer scaled by 10000, so 12500 stands for 1.25. Literals with a zero byte
// are given an explicit length, because the plain constructor from a C string would stop at that
// byte.
const TValueRow kValues[] = {
    {"int8 0", [](TWriter& w) { w.WriteInteger(0); }, std::string("\x02\x00", 2),
     [](TReader& r) { EXPECT_EQ(r.ReadInteger(), 0); }},
    {"int8 -128", [](TWriter& w) { w.WriteInteger(-128); }, "\x02\x80",
     [](TReader& r) { EXPECT_EQ(r.ReadInteger(), -128); }},
    {"int16 128", [](TWriter& w) { w.WriteInteger(128); }, std::string("\x03\x80\x00", 3),
     [](TReader& r) { EXPECT_EQ(r.ReadInteger(), 128); }},
    {"int32 -32769", [](TWriter& w) { w.WriteInteger(-32769); }, "\x04\xFF\x7F\xFF\xFF",
     [](TReader& r) { EXPECT_EQ(r.ReadInteger(), -32769); }},
    {"int64 2^31", [](TWriter& w) { w.WriteInteger(int64_t{1} << 31); },
     std::string("\x13\x00\x00\x00\x80\x00\x00\x00\x00", 9),
     [](TReader& r) { EXPECT_EQ(r.ReadInt64(), int64_t{1} << 31); }},
    {"extended 1.5", [](TWriter& w) { w.WriteFloat(1.5L); },
     std::string("\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F", 11),
     [](TReader& r) { EXPECT_EQ(r.ReadFloat(), 1.5L); }},
    {"single 2.5", [](TWriter& w) { w.WriteSingle(2.5f); }, std::string("\x0F\x00\x00\x20\x40", 5),
     [](TReader& r) { EXPECT_EQ(r.ReadSingle(), 2.5f); }},
    {"double 0.1", [](TWriter& w) { w.WriteDouble(0.1); }, "\x15\x9A\x99\x99\x99\x99\x99\xB9\x3F",
     [](TReader& r) { EXPECT_EQ(static_cast<double>(r.ReadFloat()), 0.1); }},
    {"date 1.5", [](TWriter& w) { w.WriteDate(1.5); },
     std::string("\x11\x00\x00\x00\x00\x00\x00\xF8\x3F", 9),
     [](TReader& r) { EXPECT_EQ(r.ReadDate(), 1.5); }},
    {"currency 1.25", [](TWriter& w) { w.WriteCurrency(12500); },
     std::string("\x10\xD4\x30\x00\x00\x00\x00\x00\x00", 9),
     [](TReader& r) { EXPECT_EQ(r.ReadCurrency(), 12500); }},
    {"empty string", [](TWriter& w) { w.WriteString(""); }, std::string("\x06\x00", 2),
     [](TReader& r) { EXPECT_EQ(r.ReadString(), ""); }},
    {"string of 255", [](TWriter& w) { w.WriteString(Long(255)); }, "\x06\xFF" + Long(255),
     [](TReader& r) { EXPECT_EQ(r.ReadString(), Long(255)); }},
    {"long string of 256", [](TWriter& w) { w.WriteString(Long(256)); },
     std::string("\x0C\x00\x01\x00\x00", 5) + Long(256),
     [](TReader& r) { EXPECT_EQ(r.ReadString(), Long(256)); }},
    {"wide string", [](TWriter& w) { w.WriteWideString(u"w\u263A"); },
     std::string("\x12\x02\x00\x00\x00\x77\x00\x3A\x26", 9),
     [](TReader& r) { EXPECT_EQ(r.ReadWideString(), u"w\u263A"); }},
    {"wide string of ASCII as 8-bit", [](TWriter& w) { w.WriteWideString(u"ab"); },
     "\x06\x02"
     "ab",
     [](TReader& r) { EXPECT_EQ(r.ReadWideString(), u"ab"); }},
    {"identifier", [](TWriter& w) { w.WriteIdent("kA"); }, "\x07\x02kA",
     [](TReader& r) { EXPECT_EQ(r.ReadIdent(), "kA"); }},
    {"true, false, nil, null in any case",
     [](TWriter& w) {
       // These four names match without regard to case and become single tag bytes (09, 08, 0D,
       // 00) instead of the 07, length and text of an ordinary identifier.
       w.WriteIdent("TRUE");
       w.WriteIdent("false");
       w.WriteIdent("Nil");
       w.WriteIdent("null");
     },
     std::string("\x09\x08\x0D\x00", 4),
     [](TReader& r) {
       // Reading yields one fixed spelling for each tag, so "TRUE" comes back as "True" and "Nil"
       // as "nil"; the case that was written is lost.
       EXPECT_EQ(r.ReadIdent(), "True");
       EXPECT_EQ(r.ReadIdent(), "False");
       EXPECT_EQ(r.ReadIdent(), "nil");
       EXPECT_EQ(r.ReadIdent(), "Null");
     }},
    {"boolean", [](TWriter& w) { w.WriteBoolean(true); }, "\x09",
     [](TReader& r) { EXPECT_TRUE(r.ReadBoolean()); }},
    {"set",
     [](TWriter& w) {
       // The elements follow the 0B tag as a length byte and text each, and an empty name, a
       // single 00, ends the set.
       w.WriteSet({"kA", "kC"});
     },
     std::string("\x0B\x02kA\x02kC\x00", 8),
     [](TReader& r) {
       EXPECT_EQ(r.ReadSet(), (std::vector<std::string>{"kA", "kC"}));
     }},
    {"binary", [](TWriter& w) { w.WriteBinary("\x01\x02", 2); },
     std::string("\x0A\x02\x00\x00\x00\x01\x02", 7),
     [](TReader& r) {
       EXPECT_EQ(r.ReadBinary(), (std::vector<uint8_t>{1, 2}));
     }},
    {"list",
     [](TWriter& w) {
       // The list has no count: 01 opens it and 00 closes it. The char between them is an ordinary
       // string of length one, 06 01 7A.
       w.WriteListBegin();
       w.WriteChar('z');
       w.WriteListEnd();
     },
     std::string("\x01\x06\x01z\x00", 5),
     [](TReader& r) {
       r.ReadListBegin();
       // EndOfList only looks ahead. It leaves the closing 00 in place, which is why ReadListEnd
       // must still be called to consume it.
       EXPECT_FALSE(r.EndOfList());
       EXPECT_EQ(r.ReadChar(), 'z');
       EXPECT_TRUE(r.EndOfList());
       r.ReadListEnd();
     }},
    {"signature and header with every flag",
     [](TWriter& w) {
       w.WriteSignature();
       // The three flags add up to 7 and share one byte with the prefix mark, giving F7. The child
       // position follows as a normal tagged integer, 300 being 03 2C 01.
       w.WritePrefix(ffInherited | ffChildPos | ffInline, 300);
       // WriteStr puts out just a length byte and the text, without the 06 tag that WriteString
       // adds. It has to be read back with ReadStr, not ReadString.
       w.WriteStr("TButton");
       w.WriteStr("");
     },
     std::string("TPF0\xF7\x03\x2C\x01\x07TButton\x00", 17),
     [](TReader& r) {
       r.ReadSignature();
       TFilerFlags flags = 0;
       // Starts at a value different from the expected 300, so a ReadPrefix that left it untouched
       // would show.
       int32_t position = -1;
       r.ReadPrefix(flags, position);
       EXPECT_EQ(flags, ffInherited | ffChildPos | ffInline);
       EXPECT_EQ(position, 300);
       EXPECT_EQ(r.ReadStr(), "TButton");
       EXPECT_EQ(r.ReadStr(), "");
     }},
    {"header without prefix", [](TWriter& w) { w.WritePrefix(0, 7); }, "", [](TReader&) {}},
};

// Compares the written bytes first, then reads the expected bytes, not the written ones, through
// each kind of stream. A mistake made alike in writer and reader therefore cannot cancel out.
TEST(ValueStream, EveryValueIsWrittenAsTheHostWritesItAndReadBack) {
  for (const TValueRow& row : kValues) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Written(row.Write), row.Bytes);
    // The extra "!" gives the reader something beyond the value to read ahead into; without it, a
    // wrong final position could go unnoticed at the end of the stream.
    ForEachStream(row.Bytes + "!", [&](TStream& Stream, const char* Kind) {
      SCOPED_TRACE(Kind);
      {
        // The buffer is larger than the longest row (261 bytes), so the reader fetches the "!" as
        // well. The inner scope destroys the reader before the position is checked, since only
        // then is the read-ahead handed back.
        TReader reader(&Stream, 4096);
        row.ReadAndCheck(reader);
      }
      // The reader gave its read-ahead back: the stream stands after the value.
      EXPECT_EQ(Stream.GetPosition(), static_cast<int64_t>(row.Bytes.size()));
    });
  }
}

// Covers the conversions: the tag in the stream differs from the one that the matching Write
// method would have produced for the type asked for.
TEST(ValueStream, ReadersTakeEveryTagThatCarriesTheValue) {
  auto read = [](const std::string& Bytes, const std::function<void(TReader&)>& Check) {
    TMemoryStream stream;
    Fill(stream, Bytes);
    TReader reader(&stream, 16);
    Check(reader);
  };
  read("\x02\x07", [](TReader& r) { EXPECT_EQ(r.ReadFloat(), 7.0L); });
  read(std::string("\x0F\x00\x00\x20\x40", 5), [](TReader& r) { EXPECT_EQ(r.ReadFloat(), 2.5L); });
  // The stored integer 0x30D4 is 12500, and dividing by the currency scale of 10000 gives 1.25.
  read(std::string("\x10\xD4\x30\x00\x00\x00\x00\x00\x00", 9),
       [](TReader& r) { EXPECT_EQ(r.ReadFloat(), 1.25L); });
  // The opposite direction: an extended 1.25 is multiplied by 10000 and returned as the scaled
  // integer 12500.
  read(std::string("\x05\x00\x00\x00\x00\x00\x00\x00\xA0\xFF\x3F", 11),
       [](TReader& r) { EXPECT_EQ(r.ReadCurrency(), 12500); });
  // A narrower integer widens without complaint. The reverse, an int64 tag read by ReadInteger, is
  // an error in the next test.
  read(std::string("\x04\x01\x00\x00\x00", 5), [](TReader& r) { EXPECT_EQ(r.ReadInt64(), 1); });
  read(std::string("\x14\x02\x00\x00\x00\xC3\xA9", 7),
       [](TReader& r) { EXPECT_EQ(r.ReadString(), "\xC3\xA9"); });
  // The single UTF-16 unit 00E9 becomes the two UTF-8 bytes C3 A9, as ReadString returns UTF-8.
  read(std::string("\x12\x01\x00\x00\x00\xE9\x00", 7),
       [](TReader& r) { EXPECT_EQ(r.ReadString(), "\xC3\xA9"); });
  // Here the 8-bit text is decoded as UTF-8, so two bytes give one UTF-16 unit.
  read(std::string("\x06\x02\xC3\xA9", 4),
       [](TReader& r) { EXPECT_EQ(r.ReadWideString(), u"\u00E9"); });
}

// The exception class is the same for each row; the message tells the cases apart. SReadError
// means that the stream ran out, the others that the bytes present do not fit the request.
TEST(ValueStream, DamagedValuesRaiseTheReadError) {
  struct TBadRow {
    const char* Why;
    std::string Bytes;
    std::function<void(TReader&)> Read;
    const char* Message;
  };
  // The reads the rows make; what a read returns does not matter here.
  const auto readSignature = [](TReader& r) { r.ReadSignature(); };
  // The int64 row given to this read holds the value 0, so it is the tag that gets refused and not
  // the size of the number.
  const auto readInteger = [](TReader& r) { r.ReadInteger(); };
  const auto readString = [](TReader& r) { r.ReadString(); };
  const auto readWideString = [](TReader& r) { r.ReadWideString(); };
  // Some literals are split before "ab" or "abc" because those letters are hex digits and would
  // otherwise be taken into the preceding \x escape. The length FF FF FF FF is read as a signed
  // number, -1, and is refused before the missing text matters.
  const TBadRow rows[] = {
      {"signature of another format", "TPF1", readSignature, SInvalidImage},
      {"signature cut short", "TP", readSignature, SReadError},
      {"empty stream", "", [](TReader& r) { r.ReadValue(); }, SReadError},
      {"int32 cut short", "\x04\x01\x02", readInteger, SReadError},
      {"int64 where int32 is asked", std::string("\x13\0\0\0\0\0\0\0\0", 9), readInteger,
       SInvalidImage},
      {"string where an integer is asked", std::string("\x06\x00", 2),
       [](TReader& r) { r.ReadInt64(); }, SInvalidImage},
      {"unknown tag", "\x17", readString, SInvalidImage},
      {"short string cut short",
       "\x06\x05"
       "ab",
       readString, SReadError},
      {"negative long string length", "\x0C\xFF\xFF\xFF\xFF", readString, SInvalidImage},
      // 2 GB announced, 3 bytes present: fails without reserving the 2 GB.
      {"long string longer than the stream",
       "\x0C\xFF\xFF\xFF\x7F"
       "abc",
       readString, SReadError},
      {"wide string longer than the stream",
       "\x12\xFF\xFF\xFF\x3F"
       "ab",
       readWideString, SReadError},
      {"binary longer than the stream", "\x0A\xFF\xFF\xFF\x7F", [](TReader& r) { r.ReadBinary(); },
       SReadError},
      {"set without its end", "\x0B\x02kA", [](TReader& r) { r.ReadSet(); }, SReadError},
      {"char of two bytes",
       "\x06\x02"
       "ab",
       [](TReader& r) { r.ReadChar(); }, SInvalidPropertyValue},
      {"8-bit string that is no UTF-8 read as wide", "\x06\x01\xFF", readWideString,
       SInvalidString},
      {"list end missing", "\x01\x02\x01",
       [](TReader& r) {
         // The opening mark and the integer 1 are intact. The failure comes from ReadListEnd,
         // which finds the stream exhausted where the 00 should be.
         r.ReadListBegin();
         r.ReadInteger();
         r.ReadListEnd();
       },
       SReadError},
  };
  for (const TBadRow& row : rows) {
    SCOPED_TRACE(row.Why);
    // A fresh stream and reader for each row keep a failed read from shifting the start of the
    // next one.
    TMemoryStream stream;
    Fill(stream, row.Bytes);
    TReader reader(&stream, 4096);
    EXPECT_THROW_MSG(row.Read(reader), EReadError, row.Message);
  }
}

TEST(ValueStream, WriterRefusesWhatTheFormatCannotHold) {
  TMemoryStream stream;
  TWriter writer(&stream, 64);
  // WriteStr has a single length byte, so 255 is the longest text it can announce and 256 must be
  // refused rather than wrapped to 0.
  EXPECT_THROW(writer.WriteStr(Long(256)), EWriteError);
  EXPECT_THROW(writer.WriteBinary("", -1), EWriteError);
}

// Walks over the properties of a stored component by name and value. A skip that is one byte too
// long or too short would garble the next name, and so the count of 26 or the child's header after
// it.
TEST(ValueStream, SkipValueStepsOverEveryValueFormLeavingTheNextInPlace) {
  const std::string image = component_test::Fixture("all_values.bin");
  TMemoryStream stream;
  Fill(stream, image);
  // A buffer of 16 bytes forces many refills over this image, so skipping has to work across
  // buffer ends.
  TReader reader(&stream, 16);
  reader.ReadSignature();
  EXPECT_EQ(reader.ReadStr(), "TForm1");
  EXPECT_EQ(reader.ReadStr(), "Form1");
  int properties = 0;
  while (!reader.EndOfList()) {
    // A property is an untagged name followed by a tagged value; an empty name, which EndOfList
    // sees as 00, ends the properties.
    reader.ReadStr();
    reader.SkipValue();
    ++properties;
  }
  reader.ReadListEnd();
  EXPECT_EQ(properties, 26);
  TFilerFlags flags = 0;
  int32_t position = 0;
  // The child component starts right behind the list end, so a correct position and class name
  // prove that the stream is still in step.
  reader.ReadPrefix(flags, position);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(reader.ReadStr(), "TComponent");
  // Every cut through the properties fails cleanly.
  for (size_t length = 19; length < 0x1E8; ++length) {
    TMemoryStream cut;
    Fill(cut, image.substr(0, length));
    TReader r(&cut, 16);
    r.ReadSignature();
    r.ReadStr();
    r.ReadStr();
    EXPECT_THROW(
        {
          while (true) {
            // The loop has no exit of its own and does not ask for EndOfList; the read error is
            // what ends it.
            r.ReadStr();
            r.SkipValue();
          }
        },
        EReadError);
  }
}

}  // namespace
