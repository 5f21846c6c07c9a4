//===- tests/stream/StreamErrorTest.cpp - Reading errors that say where -===//
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Treecoll.h"
#include "host/Classes.h"
#include "support/AllKindsNode.h"
#include "support/FileBytes.h"
#include "tools/treecoll/SampleNode.h"

namespace {

using namespace Treecoll;

// Damages streams at computed offsets and checks that the resulting ETreeStreamError says where
// reading failed. WorkedExample supplies a good 199-byte tree, ReadError loads a string into a
// fresh root and hands back the error, and the tests compare its text and fields. The offset
// reported is the start of the class name or property record concerned, not the damaged byte. The
// node classes have to be registered first, or a class lookup could fail before the damage is
// reached.
std::string WorkedExample() {
  return quorvel_test::FixtureBytes("stream/worked-example-199.bin");
}

template <class TRoot>
ETreeStreamError ReadError(const std::string& Stream) {
  TRoot root(nullptr);
  host::TMemoryStream s;
  s.WriteBuffer(Stream.data(), static_cast<int64_t>(Stream.size()));
  s.SetPosition(0);
  try {
    ReadCollectionFromStream(&root, &s);
  } catch (const ETreeStreamError& e) {
    return e;
  }
  ADD_FAILURE() << "the stream read";
  // Reached only if nothing was thrown. The empty texts and offset -1 let the caller's checks fail
  // in an ordinary way.
  return ETreeStreamError("", "", "", "", -1);
}

class StreamError : public ::testing::Test {
 protected:
  void SetUp() override {
    host::RegisterClass(TSampleNode::StaticClass());
    quorvel_test::RegisterKindsClasses();
  }
};

TEST_F(StreamError, AClassNotFoundNamesTheChildAndItsParent) {
  struct TCase {
    size_t ClassNameAt;
    const char* Message;
  };
  const TCase cases[] = {
      {146, "Class TSampleNodX not found (child 1 of R, stream offset 146)"},
      {93, "Class TSampleNodX not found (child 0 of R.A, stream offset 93)"},
  };
  for (const TCase& c : cases) {
    std::string stream = WorkedExample();
    // A tag and a length byte come before the 11 characters, so index 12 is the last one. The
    // length stays the same, which keeps all offsets valid.
    stream[c.ClassNameAt + 12] = 'X';
    const ETreeStreamError e = ReadError<TSampleNode>(stream);
    EXPECT_STREQ(e.what(), c.Message);
    EXPECT_EQ(e.Text(), "Class TSampleNodX not found");
    EXPECT_EQ(e.ClassName(), "TSampleNodX");
    EXPECT_EQ(e.PropertyName(), "");
    EXPECT_EQ(e.Offset(), static_cast<int64_t>(c.ClassNameAt));
  }
  // A root without caption is named as such.
  const std::string lone =
      std::string("\x1D\0\0\0\x01\0\0\0\x06\x0FTTreeCollectioX\x04\0\0\0\0\0\0\0", 33);
  // The name starts at 8, after 4 bytes of body length and 4 of child count.
  EXPECT_STREQ(ReadError<TTreeCollection>(lone).what(),
               "Class TTreeCollectioX not found (child 0 of the root, stream offset 8)");
}

TEST_F(StreamError, AnInvalidValueNamesTheClassAndProperty) {
  std::string stream = WorkedExample();
  // A's caption record starts at 57; its name takes 9 bytes and the end offset 4, so the value's
  // tag is at 70. The error still reports 57.
  stream[70] = '\x07';  // A's caption: no string tag
  const ETreeStreamError e = ReadError<TSampleNode>(stream);
  EXPECT_STREQ(e.what(), "Invalid property value (TSampleNode.Caption, stream offset 57)");
  EXPECT_EQ(e.ClassName(), "TSampleNode");
  EXPECT_EQ(e.PropertyName(), "Caption");
  EXPECT_EQ(e.Offset(), 57);
}

// In an object held by a property, the innermost record is the place.
TEST_F(StreamError, AnInvalidValueInsideAnObjectValueNamesTheInnermostRecord) {
  quorvel_test::TAllKindsNode source(nullptr);
  source.GetDetail()->FLabel = "x";
  host::TMemoryStream s;
  WriteCollectionToStream(&source, &s);
  std::string stream = s.DataString();
  const size_t label = stream.find("\x06\x05Label");
  ASSERT_NE(label, std::string::npos);
  // Past the 7 bytes of the name and the 4 of the end offset lies the value's tag.
  stream[label + 7 + 4] = '\x07';
  const ETreeStreamError e = ReadError<quorvel_test::TAllKindsNode>(stream);
  EXPECT_EQ(e.what(), "Invalid property value (TKindsDetail.Label, stream offset " +
                          std::to_string(label) + ")");
  EXPECT_EQ(e.PropertyName(), "Label");
}

}  // namespace
