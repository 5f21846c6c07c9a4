//===- robustness/HostileStreams.h - Tree streams built to make a reader work hard -*- C++ -*-===//
//
// Each builder returns a tree stream of about `Size` bytes whose shape aims at one way a reader
// could spend far more than its input: a length or count that claims more than the stream
// holds, one node or item or string per few bytes, nesting as deep as the bytes allow, records
// to step over. They name the classes of support/AllKindsNode.h and TSampleNode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/classes/ByteOrder.h"

namespace quorvel_test::hostile {

inline std::string Le32(uint32_t V) {
  uint8_t bytes[4];
  host::StoreLE32(bytes, V);
  return {reinterpret_cast<const char*>(bytes), sizeof bytes};
}
/// A string value with the short-string tag.
inline std::string Str(const std::string& S) {
  return std::string(1, '\x06') + static_cast<char>(S.size()) + S;
}
inline std::string Frame(const std::string& Body) {
  return Le32(static_cast<uint32_t>(Body.size())) + Body;
}
/// A property record: name, end offset (counted from the body start `At`), value.
inline std::string Record(size_t At, const std::string& Name, const std::string& Value) {
  const std::string head = Str(Name);
  return head + Le32(static_cast<uint32_t>(At + head.size() + 4 + Value.size())) + Value;
}
/// One child of class TSampleNode with an empty body: 17 bytes.
inline std::string EmptySample() {
  return Str("TSampleNode") + Le32(0);
}

struct TCase {
  const char* Name;
  std::string Bytes;
  /// The class of the root to read into: a class without properties for the cases about
  /// children (a body without records would be read by the old method, value by value), the
  /// class with every kind for the cases about property values.
  const char* Root;
};

inline constexpr const char* kPlain = "TTreeCollection";
inline constexpr const char* kKinds = "TAllKindsNode";

inline std::vector<TCase> Streams(size_t Size) {
  std::vector<TCase> cases;
  const size_t samples = (Size - 16) / EmptySample().size();

  // A body length far beyond the end of the stream.
  cases.push_back(
      {"body length beyond the end", Le32(0x7FFFFFFF) + std::string(Size - 4, '\0'), kPlain});

  // A long string whose length passes the end of its body.
  {
    const std::string value =
        std::string(1, '\x0C') + Le32(0x7FFFFFF0) + std::string(Size - 40, 'x');
    cases.push_back({"string length beyond the body", Frame(Record(0, "Caption", value)), kKinds});
  }

  // A child count far above the children present; every child is as short as a child can be.
  {
    std::string body = Le32(0x7FFFFFFF);
    for (size_t i = 0; i < samples; ++i) body += EmptySample();
    cases.push_back({"child count beyond the children", Frame(body), kPlain});
  }

  // As many children as 17 bytes each allow, correctly counted.
  {
    std::string body = Le32(static_cast<uint32_t>(samples));
    for (size_t i = 0; i < samples; ++i) body += EmptySample();
    cases.push_back({"one child per 17 bytes", Frame(body), kPlain});
  }

  // Nesting as deep as the bytes allow: each level holds one child holding the next (plain
  // nodes, whose bodies hold no records).
  {
    const std::string head = Le32(1) + Str("TTreeCollection");
    const size_t levels = (Size - 8) / (head.size() + 4);
    std::string body = Le32(0);
    // Built from the innermost level out.
    for (size_t i = 0; i < levels; ++i) body = head + Frame(body);
    cases.push_back({"nesting as deep as the bytes allow", Frame(body), kPlain});
  }

  // A collection-typed property with one empty item per 4 bytes.
  {
    const size_t items = (Size - 32) / 4;
    std::string value = std::string(1, '\x0E') + Le32(static_cast<uint32_t>(items));
    for (size_t i = 0; i < items; ++i) value += Le32(0);
    cases.push_back({"one collection item per 4 bytes", Frame(Record(0, "Items", value)), kKinds});
  }

  // A string-list property with one empty string per byte.
  {
    const size_t strings = Size - 32;
    const std::string list =
        Frame(Le32(static_cast<uint32_t>(strings)) + std::string(strings, '\0'));
    cases.push_back(
        {"one string per byte", Frame(Record(0, "Lines", std::string(1, '\x09') + list)), kKinds});
  }

  // A set naming the same member again and again.
  {
    std::string value(1, '\x0B');
    while (value.size() + 16 < Size) value += Str("kcBlue");
    value += '\0';
    cases.push_back({"a set of a million names", Frame(Record(0, "Colors", value)), kKinds});
  }

  // Records of properties the class lacks, all to be stepped over.
  {
    std::string body;
    while (body.size() + 16 < Size) body += Record(body.size(), "AAA", std::string(1, '\0'));
    cases.push_back({"records to step over", Frame(body), kKinds});
  }
  return cases;
}

}  // namespace quorvel_test::hostile
