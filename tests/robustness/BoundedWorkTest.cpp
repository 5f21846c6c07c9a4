//===- robustness/BoundedWorkTest.cpp - No input makes a reader hold far more heap than its size
//-===//
//
// Inputs of about 1 MiB, each shaped to make a reader spend (lengths and counts that claim more
// than there is, a node, item or string per few bytes, nesting as deep as the bytes allow), are
// read by every reader. None may hold more than 64 bytes of heap per input byte, plus 256 KiB,
// at any moment of the read. The time a reader takes is shown by fuzzing with a timeout, not
// here.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "Treecoll.h"
#include "examples/SampleNode.h"
#include "robustness/HostileStreams.h"
#include "support/AllKindsNode.h"
#include "support/FailingAllocator.h"
#include "text/HexCodec.h"

namespace {

constexpr size_t kInputSize = 1 << 20;
constexpr int64_t kBytesPerInputByte = 64;
constexpr int64_t kConstant = 256 * 1024;

/// Runs `Read` over the input and returns the peak heap it held above what it held before.
template <class Reader>
int64_t peakOf(Reader Read) {
  quorvel_test::HeapPeak peak;
  try {
    Read();
  } catch (const host::Exception&) {
    // A damaged input may be refused; what counts is what the reader held until then.
  }
  return peak.Bytes();
}

std::unique_ptr<Treecoll::TTreeCollection> rootFor(const quorvel_test::hostile::Case& C) {
  if (std::string_view(C.root) == quorvel_test::hostile::kPlain) {
    return std::make_unique<Treecoll::TTreeCollection>(nullptr);
  }
  return std::make_unique<quorvel_test::TAllKindsNode>(nullptr);
}

class BoundedWork : public ::testing::Test {
 protected:
  void SetUp() override {
    quorvel_test::RegisterKindsClasses();
    host::RegisterClass(TSampleNode::StaticClass());
  }
};

TEST_F(BoundedWork, TreeStreamReader) {
  for (const auto& c : quorvel_test::hostile::Streams(kInputSize)) {
    host::TMemoryStream in;
    in.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    in.SetPosition(0);
    auto root = rootFor(c);
    const int64_t peak = peakOf([&] { Treecoll::ReadCollectionFromStream(root.get(), &in); });
    EXPECT_LE(peak, kBytesPerInputByte * static_cast<int64_t>(c.bytes.size()) + kConstant)
        << c.name;
  }
}

TEST_F(BoundedWork, HexTextReader) {
  for (const auto& c : quorvel_test::hostile::Streams(kInputSize / 2)) {
    const std::string text = Treecoll::hexcodec::hexText(
        reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), true);
    auto root = rootFor(c);
    const int64_t peak = peakOf([&] { Treecoll::LoadTreeCollectionFromText(root.get(), text); });
    EXPECT_LE(peak, kBytesPerInputByte * static_cast<int64_t>(text.size()) + kConstant) << c.name;
  }
  // Text that holds no tree at all: line breaks only, digits without end, a lone brace.
  for (const std::string& text : {std::string(kInputSize, '\n'), std::string(kInputSize, '7'),
                                  "{" + std::string(kInputSize - 1, '\r')}) {
    auto root = std::make_unique<quorvel_test::TAllKindsNode>(nullptr);
    const int64_t peak = peakOf([&] { Treecoll::LoadTreeCollectionFromText(root.get(), text); });
    EXPECT_LE(peak, kBytesPerInputByte * static_cast<int64_t>(text.size()) + kConstant);
  }
}

}  // namespace
