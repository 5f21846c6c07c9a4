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

#include "support/StreamBuilder.h"

namespace quorvel_test::hostile {

/// One child of class TSampleNode with an empty body: 17 bytes.
inline std::string EmptySample() {
  return Str("TSampleNode") + Int32(0);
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
      {"body length beyond the end", Int32(0x7FFFFFFF) + std::string(Size - 4, '\0'), kPlain});

  // A long string whose length passes the end of its body.
  {
    const std::string value =
        std::string(1, '\x0C') + Int32(0x7FFFFFF0) + std::string(Size - 40, 'x');
    cases.push_back(
        {"string length beyond the body", TBody().Record("Caption", value).Framed(), kKinds});
  }

  // A child count far above the children present; every child is as short as a child can be.
  {
    std::string body = Int32(0x7FFFFFFF);
    for (size_t i = 0; i < samples; ++i) body += EmptySample();
    cases.push_back({"child count beyond the children", Frame(body), kPlain});
  }

  // As many children as 17 bytes each allow, correctly counted.
  {
    std::string body = Int32(static_cast<int32_t>(samples));
    for (size_t i = 0; i < samples; ++i) body += EmptySample();
    cases.push_back({"one child per 17 bytes", Frame(body), kPlain});
  }

  // Nesting as deep as the bytes allow: each level holds one child holding the next (plain
  // nodes, whose bodies hold no records).
  {
    const std::string head = Int32(1) + Str("TTreeCollection");
    const size_t levels = (Size - 8) / (head.size() + 4);
    std::string body = Int32(0);
    // Built from the innermost level out.
    for (size_t i = 0; i < levels; ++i) body = head + Frame(body);
    cases.push_back({"nesting as deep as the bytes allow", Frame(body), kPlain});
  }

  // A collection-typed property with one empty item per 4 bytes.
  {
    const size_t items = (Size - 32) / 4;
    std::string value = std::string(1, '\x0E') + Int32(static_cast<int32_t>(items));
    for (size_t i = 0; i < items; ++i) value += Int32(0);
    cases.push_back(
        {"one collection item per 4 bytes", TBody().Record("Items", value).Framed(), kKinds});
  }

  // A string-list property with one empty string per byte.
  {
    const size_t strings = Size - 32;
    const std::string list =
        Frame(Int32(static_cast<int32_t>(strings)) + std::string(strings, '\0'));
    cases.push_back({"one string per byte",
                     TBody().Record("Lines", std::string(1, '\x09') + list).Framed(), kKinds});
  }

  // A set naming the same member again and again.
  {
    std::string value(1, '\x0B');
    while (value.size() + 16 < Size) value += Str("kcBlue");
    value += '\0';
    cases.push_back({"a set of a million names", TBody().Record("Colors", value).Framed(), kKinds});
  }

  // Records of properties the class lacks, all to be stepped over.
  {
    TBody body;
    while (body.Bytes().size() + 16 < Size) body.Record("AAA", std::string(1, '\0'));
    cases.push_back({"records to step over", body.Framed(), kKinds});
  }
  return cases;
}

}  // namespace quorvel_test::hostile
