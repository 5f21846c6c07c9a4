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
#include <utility>
#include <vector>

#include "Treecoll.h"
#include "robustness/HostileStreams.h"
#include "support/AllKindsNode.h"
#include "support/FailingAllocator.h"
#include "text/HexCodec.h"
#include "tools/treecoll/SampleNode.h"

namespace {

constexpr size_t kInputSize = 1 << 20;
constexpr int64_t kBytesPerInputByte = 64;
constexpr int64_t kConstant = 256 * 1024;

/// Runs `Read` over the input and returns the peak heap it held above what it held before.
template <class Reader>
int64_t PeakOf(Reader Read) {
  quorvel_test::HeapPeak peak;
  try {
    Read();
  } catch (const host::Exception&) {
    // A damaged input may be refused; what counts is what the reader held until then.
  }
  return peak.Bytes();
}

std::unique_ptr<Treecoll::TTreeCollection> RootFor(const quorvel_test::hostile::TCase& C) {
  if (std::string_view(C.Root) == quorvel_test::hostile::kPlain) {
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
    in.WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
    in.SetPosition(0);
    auto root = RootFor(c);
    const int64_t peak = PeakOf([&] { Treecoll::ReadCollectionFromStream(root.get(), &in); });
    EXPECT_LE(peak, kBytesPerInputByte * static_cast<int64_t>(c.Bytes.size()) + kConstant)
        << c.Name;
  }
}

TEST_F(BoundedWork, HexTextReader) {
  for (const auto& c : quorvel_test::hostile::Streams(kInputSize / 2)) {
    const std::string text = Treecoll::hexcodec::HexText(
        reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size(), true);
    auto root = RootFor(c);
    const int64_t peak = PeakOf([&] { Treecoll::LoadTreeCollectionFromText(root.get(), text); });
    EXPECT_LE(peak, kBytesPerInputByte * static_cast<int64_t>(text.size()) + kConstant) << c.Name;
  }
  // Text that holds no tree at all: line breaks only, digits without end, a lone brace.
  for (const std::string& text : {std::string(kInputSize, '\n'), std::string(kInputSize, '7'),
                                  std::string("{").append(kInputSize - 1, '\r')}) {
    auto root = std::make_unique<quorvel_test::TAllKindsNode>(nullptr);
    const int64_t peak = PeakOf([&] { Treecoll::LoadTreeCollectionFromText(root.get(), text); });
    EXPECT_LE(peak, kBytesPerInputByte * static_cast<int64_t>(text.size()) + kConstant);
  }
}

/// A component image of a TRootCollection whose "items" hold `Items`, and further properties.
std::string RootImage(const std::string& Items, const std::string& More = {}) {
  using quorvel_test::Int32;
  const auto shortStr = [](const std::string& S) { return static_cast<char>(S.size()) + S; };
  return "TPF0" + shortStr("TRootCollection") + shortStr("") + shortStr("items") + '\x0A' +
         Int32(static_cast<int32_t>(Items.size())) + Items + More + std::string(2, '\0');
}

TEST_F(BoundedWork, ComponentImageReader) {
  host::RegisterClasses(
      {Treecoll::TRootCollection::StaticClass(), host::TComponent::StaticClass()});
  using quorvel_test::Int32;
  std::vector<std::pair<std::string, std::string>> images;
  for (const auto& c : quorvel_test::hostile::Streams(kInputSize)) {
    if (std::string_view(c.Root) == quorvel_test::hostile::kPlain)
      images.emplace_back(c.Name, RootImage(c.Bytes));
  }
  const std::string tail(kInputSize, '\0');
  images.emplace_back(
      "binary length beyond the end",
      "TPF0" + std::string("\x0FTRootCollection\x00\x05items\x0A", 23) + Int32(0x7FFFFFFF) + tail);
  images.emplace_back(
      "long string length beyond the end",
      "TPF0" + std::string("\x0FTRootCollection\x00\x03Tag\x0C", 21) + Int32(0x7FFFFFFF) + tail);
  images.emplace_back(
      "wide string length beyond the end",
      "TPF0" + std::string("\x0FTRootCollection\x00\x03Tag\x12", 21) + Int32(0x7FFFFFFF) + tail);
  images.emplace_back(
      "lists nested as deep as the bytes allow",
      "TPF0" + std::string("\x0FTRootCollection\x00\x03Tag", 20) + std::string(kInputSize, '\x01'));
  for (const auto& [name, image] : images) {
    host::TMemoryStream in;
    in.WriteBuffer(image.data(), static_cast<int64_t>(image.size()));
    in.SetPosition(0);
    auto component = std::make_unique<Treecoll::TRootCollection>(nullptr);
    const int64_t peak = PeakOf([&] { component->LoadFromStream(&in); });
    EXPECT_LE(peak, kBytesPerInputByte * static_cast<int64_t>(image.size()) + kConstant) << name;
  }
}

TEST_F(BoundedWork, ComponentTextReader) {
  host::RegisterClasses(
      {Treecoll::TRootCollection::StaticClass(), host::TComponent::StaticClass()});
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& c : quorvel_test::hostile::Streams(kInputSize / 2)) {
    if (std::string_view(c.Root) != quorvel_test::hostile::kPlain) continue;
    const std::string hex = Treecoll::hexcodec::HexText(
        reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size(), false);
    texts.emplace_back(c.Name, "object R: TRootCollection\r\n  items = " + hex + "\r\nend\r\n");
  }
  texts.emplace_back(
      "a string of a million quote pairs",
      "object R: TRootCollection\r\n  Name = '" + std::string(kInputSize, '\'') + "'\r\nend\r\n");
  for (const auto& [name, text] : texts) {
    auto component = std::make_unique<Treecoll::TRootCollection>(nullptr);
    const int64_t peak = PeakOf([&] { Treecoll::LoadComponentFromText(text, component.get()); });
    EXPECT_LE(peak, kBytesPerInputByte * static_cast<int64_t>(text.size()) + kConstant) << name;
  }
}

// Found by this test: a component image of 1 MiB holding one child component per 14 bytes
// (75,000 children) took about 14 s to load and as long again to destroy in a debug build, each
// child costing a search of its owner's list (name checks, the reader's list of loaded
// components, removal from the front). Both are linear now.
TEST_F(BoundedWork, ComponentImageOfManyChildren) {
  host::RegisterClasses(
      {Treecoll::TRootCollection::StaticClass(), host::TComponent::StaticClass()});
  std::string children;
  while (children.size() < kInputSize) children += std::string("\x0ATComponent\x00\x00\x00", 14);
  const std::string image =
      "TPF0" + std::string("\x0FTRootCollection\x00\x00", 18) + children + '\0';
  host::TMemoryStream in;
  in.WriteBuffer(image.data(), static_cast<int64_t>(image.size()));
  in.SetPosition(0);
  auto component = std::make_unique<Treecoll::TRootCollection>(nullptr);
  const int64_t peak = PeakOf([&] { component->LoadFromStream(&in); });
  EXPECT_LE(peak, kBytesPerInputByte * static_cast<int64_t>(image.size()) + kConstant);
}

// Found by this test: the text was split into a string list before it was converted, one
// string per line, so a text of line breaks held about 120 bytes of heap per byte.
TEST_F(BoundedWork, ComponentTextOfLineBreaksOnly) {
  host::RegisterClass(Treecoll::TRootCollection::StaticClass());
  const std::string text = "object R: TRootCollection" + std::string(kInputSize, '\n') + "end";
  auto component = std::make_unique<Treecoll::TRootCollection>(nullptr);
  const int64_t peak = PeakOf([&] { Treecoll::LoadComponentFromText(text, component.get()); });
  EXPECT_LE(peak, kBytesPerInputByte * static_cast<int64_t>(text.size()) + kConstant);
}

}  // namespace
