//===- tree/KeptRecords.cpp - The records a node keeps for its stream ---===//
#include <algorithm>

#include "host/SysUtils.h"
#include "tree/NodeInternals.h"
#include "treecoll/TreeNode.h"

namespace Treecoll {

namespace detail {
// Stores named records in a block that hangs off a node's extras and is created on the first
// write. Reads go through `KeptRecords`, which gives nodes without a block one shared empty list,
// so lookups allocate nothing.
void TKeptDataDeleter::operator()(TKeptData* Data) const noexcept {
  delete Data;
}
}  // namespace detail

const std::vector<TKeptRecord>& TTreeCollection::KeptRecords() const noexcept {
  static const std::vector<TKeptRecord> kNone;
  const detail::TKeptData* kept = KeptData();
  return kept != nullptr ? kept->Records : kNone;
}

// The result points into the record vector, so a later insertion or `DropKeptData` can invalidate
// it.
const std::string* TTreeCollection::FindKeptRecord(std::string_view Name) const noexcept {
  for (const TKeptRecord& record : KeptRecords()) {
    if (record.Name == Name) return &record.Value;
  }
  return nullptr;
}

void TTreeCollection::SetKeptRecord(std::string_view Name, std::string Value) {
  if (Name.empty() || Name.size() > 255) throw ETreeCollectionError("Invalid property name");
  std::vector<TKeptRecord>& records = MakeKeptData().Records;
  // Finds the first name not below `Name`. With A and C stored, B goes in at index 1, while C
  // overwrites its value in place, so a sorted list stays sorted and free of duplicates.
  const auto at = std::find_if(records.begin(), records.end(), [&](const TKeptRecord& R) {
    return host::CompareStr(R.Name, Name) >= 0;
  });
  if (at != records.end() && at->Name == Name) {
    at->Value = std::move(Value);
    return;
  }
  records.insert(at, TKeptRecord{std::string(Name), std::move(Value)});
}

// The extras must already exist, as the pointer is dereferenced without a test.
detail::TKeptData* TTreeCollection::KeptDataOfExtras() const noexcept {
  return FExtras.Get()->Kept.get();
}

detail::TKeptData& TTreeCollection::MakeKeptData() {
  detail::TKeptDataPtr& kept = FExtras.Make().Kept;
  if (kept == nullptr) kept.reset(new detail::TKeptData);
  return *kept;
}

void TTreeCollection::DropKeptData() noexcept {
  if (FExtras.Get() != nullptr) FExtras.Get()->Kept.reset();
}

}  // namespace Treecoll
