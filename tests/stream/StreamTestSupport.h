//===- tests/stream/StreamTestSupport.h - Byte helpers for tree stream tests -===//
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/Classes.h"
#include "host/classes/ByteOrder.h"
#include "support/FileBytes.h"

namespace streamtest {

using Bytes = std::vector<uint8_t>;

/// Bytes from a string of hex digit pairs; spaces are ignored.
inline Bytes Hex(const std::string& Digits) {
  Bytes out;
  int pending = -1;
  for (char c : Digits) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      continue;
    if (pending < 0) {
      pending = v;
    } else {
      out.push_back(static_cast<uint8_t>(pending * 16 + v));
      pending = -1;
    }
  }
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> Parts) {
  Bytes out;
  for (const Bytes& p : Parts) {
    for (uint8_t b : p) out.push_back(b);
  }
  return out;
}

inline Bytes Contents(host::TMemoryStream& Stream) {
  const std::span<const uint8_t> view = Stream.Bytes();
  return {view.begin(), view.end()};
}

/// A memory stream holding `Data`, positioned at its start.
inline void Fill(host::TMemoryStream& Stream, const Bytes& Data) {
  Stream.Clear();
  if (!Data.empty()) Stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  Stream.SetPosition(0);
}

/// The bytes of a short string value (tag 6) for `S`.
inline Bytes Str(const std::string& S) {
  Bytes out{6, static_cast<uint8_t>(S.size())};
  for (char c : S) out.push_back(static_cast<uint8_t>(c));
  return out;
}

/// The 4 little-endian bytes of `V`.
inline Bytes Int32(int32_t V) {
  Bytes out(4);
  host::StoreLE32(out.data(), static_cast<uint32_t>(V));
  return out;
}

}  // namespace streamtest

#include <fstream>
#include <iterator>

#include "Treecoll.h"
#include "support/SampleTrees.h"
#include "tools/treecoll/SampleNode.h"

namespace streamtest {

inline Bytes Fixture(const std::string& Name) {
  const std::string bytes = quorvel_test::FixtureBytes("stream/" + Name);
  return Bytes(bytes.begin(), bytes.end());
}

inline void RegisterNodeClasses() {
  Treecoll::RegisterTreeCollectionWithHost();
  host::RegisterClass(TSampleNode::StaticClass());
}

using quorvel_test::AddSample;

inline Bytes Save(Treecoll::TTreeCollection* Node) {
  host::TMemoryStream stream;
  Treecoll::WriteCollectionToStream(Node, &stream);
  return Contents(stream);
}

inline void Load(Treecoll::TTreeCollection* Node, const Bytes& Data) {
  host::TMemoryStream stream;
  Fill(stream, Data);
  Treecoll::ReadCollectionFromStream(Node, &stream);
}

/// The subtree as text, one "class caption weight" per node in pre-order, children indented.
inline std::string Outline(Treecoll::TTreeCollection* Node) {
  std::string out;
  for (Treecoll::TTreeCollection* n = Node; n != nullptr; n = n->GetNext()) {
    if (n != Node && n->GetLevel() <= Node->GetLevel()) break;
    out += std::string(static_cast<std::size_t>(2 * (n->GetLevel() - Node->GetLevel())), ' ');
    out.append(n->ClassName()).append(1, ' ').append(n->GetCaption());
    if (auto* s = host::As<TSampleNode>(n))
      out.append(1, ' ').append(std::to_string(s->GetWeight()));
    out.append(1, '\n');
  }
  return out;
}

/// True when every node of the subtree has update depth 0.
inline bool AllBatchesClosed(Treecoll::TTreeCollection* Node) {
  for (Treecoll::TTreeCollection* n = Node; n != nullptr; n = n->GetNext()) {
    if (n != Node && n->GetLevel() <= Node->GetLevel()) break;
    if (n->GetUpdateCount() != 0) return false;
  }
  return true;
}

}  // namespace streamtest
