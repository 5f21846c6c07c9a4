//===- robustness/JsonFormAllocationTest.cpp - The JSON reader's heap per input byte -===//
#include <gtest/gtest.h>

#include <string>

#include "Treecoll.h"
#include "support/FailingAllocator.h"

namespace {

// The JSON texts that make the reader hold the most per byte: deep nesting of children, many
// short records, and long hex runs; each ends in damage or is whole.
std::string DeepChildren(int Depth, bool Closed) {
  std::string json;
  for (int i = 0; i < Depth; ++i) json += R"({"class":"A","children":[)";
  if (Closed) {
    json += R"({"class":"A"})";
    for (int i = 0; i < Depth; ++i) json += "]}";
  }
  return json;
}

TEST(JsonFormAllocation, HeapStaysWithin64BytesPerInputByte) {
  std::string records = R"({"properties":[)";
  for (int i = 0; i < 20000; ++i) records += R"({"name":"X","tag":"byte","value":1},)";
  records += "]}";
  const std::string inputs[] = {
      DeepChildren(100000, true), DeepChildren(100000, false), records,
      R"({"rest":")" + std::string(200000, 'A') + "\"}",
      R"({"properties":[{"name":"S","tag":"set","value":[)" + std::string(50000, '[')};
  for (const std::string& json : inputs) {
    quorvel_test::HeapPeak peak;
    try {
      Treecoll::JsonToTreeStream(json);
    } catch (const Treecoll::EJsonFormError&) {
    }
    EXPECT_LE(peak.Bytes(), static_cast<int64_t>(64 * json.size())) << json.substr(0, 60);
  }
}

}  // namespace
