//===- tests/stream/CallerBytesTest.cpp - Saving into and loading from the caller's bytes -===//
#include <gtest/gtest.h>

#include <string>

#include "StreamTestSupport.h"

namespace {

using namespace streamtest;
using Treecoll::TTreeCollection;

class CallerBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterNodeClasses();
    BuildWorkedExample(FSource);
    const Bytes image = Save(&FSource);
    FImage.assign(image.begin(), image.end());
  }
  TSampleNode FSource{nullptr};
  std::string FImage;
};

// A string stream writes into the string it was given, behind what it held, and hands the
// same block back: with room enough, the bytes are never moved.
TEST_F(CallerBytes, StringStreamSavesIntoTheCallersString) {
  std::string given = "AB";
  given.reserve(4096);
  const char* block = given.data();
  host::TStringStream stream(std::move(given));
  stream.SetPosition(2);
  Treecoll::WriteCollectionToStream(&FSource, &stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  std::string taken = stream.TakeString();
  EXPECT_EQ(taken, "AB" + FImage);
  EXPECT_EQ(taken.data(), block);
  EXPECT_EQ(stream.GetSize(), 0);

  // Growing past its room while a tree is written, and writing over bytes in the middle, give
  // the same bytes.
  TSampleNode large(nullptr);
  for (int i = 0; i < 2000; ++i) AddSample(&large, "node " + std::to_string(i), i);
  const Bytes largeImage = Save(&large);
  host::TStringStream grown;
  Treecoll::WriteCollectionToStream(&large, &grown);
  EXPECT_EQ(grown.DataString(), std::string(largeImage.begin(), largeImage.end()));
  grown.SetPosition(1);
  Treecoll::WriteCollectionToStream(&FSource, &grown);
  EXPECT_EQ(grown.DataString().substr(0, 1 + FImage.size()),
            std::string(1, static_cast<char>(largeImage[0])) + FImage);

  // A string whose room runs out while the tree is written: the bytes already in it go on in
  // the writer's own block, and the string takes the whole image behind what it held.
  std::string small = "AB";
  small.reserve(300);
  host::TStringStream partly(std::move(small));
  partly.SetPosition(2);
  Treecoll::WriteCollectionToStream(&large, &partly);
  EXPECT_EQ(partly.DataString(), "AB" + std::string(largeImage.begin(), largeImage.end()));

  // A string reserved for the image and a little more (the most a node's records can take)
  // takes all of it in place, though the writer grows by larger steps.
  std::string exact = "AB";
  exact.reserve(2 + largeImage.size() + 1024);
  const char* exactBlock = exact.data();
  host::TStringStream fitting(std::move(exact));
  fitting.SetPosition(2);
  Treecoll::WriteCollectionToStream(&large, &fitting);
  const std::string fitted = fitting.TakeString();
  EXPECT_EQ(fitted, "AB" + std::string(largeImage.begin(), largeImage.end()));
  EXPECT_EQ(fitted.data(), exactBlock);
}

// The whole-tree reader parses a read-only stream over the caller's bytes, and a string
// stream, where they lie; both end just past the tree.
TEST_F(CallerBytes, ReadOnlyAndStringStreamsLoadInPlace) {
  const std::string held = FImage + "tail";
  host::TBytesStream view(held);
  host::TStringStream owned(held);
  for (host::TStream* stream :
       {static_cast<host::TStream*>(&view), static_cast<host::TStream*>(&owned)}) {
    TSampleNode loaded(nullptr);
    Treecoll::ReadCollectionFromStream(&loaded, stream);
    EXPECT_EQ(Outline(&loaded), Outline(&FSource));
    EXPECT_EQ(stream->GetPosition(), static_cast<int64_t>(FImage.size()));
  }
  EXPECT_THROW(view.WriteBuffer("x", 1), host::EWriteError);
  EXPECT_THROW(view.SetSize(0), host::EStreamError);
  EXPECT_THROW(Treecoll::WriteCollectionToStream(&FSource, &view), host::EWriteError);
}

// A memory stream made from bytes holds a copy of them, and gives all of them back in one call.
TEST_F(CallerBytes, MemoryStreamFromBytesAndBackToAString) {
  host::TMemoryStream stream(FImage);
  EXPECT_EQ(stream.GetPosition(), 0);
  TSampleNode loaded(nullptr);
  Treecoll::ReadCollectionFromStream(&loaded, &stream);
  EXPECT_EQ(Outline(&loaded), Outline(&FSource));
  EXPECT_EQ(stream.DataString(), FImage);
  EXPECT_EQ(host::TMemoryStream(std::string_view()).DataString(), "");
}

}  // namespace
