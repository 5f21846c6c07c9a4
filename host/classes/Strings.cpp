//===- host/classes/Strings.cpp - TStrings and TStringList ----------------===//
#include "host/classes/Strings.h"

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Batch.h"
#include "host/classes/Streams.h"

namespace host {

// The abstract list builds appending, searching, text conversion, streaming and copying on a few
// virtual primitives, which the in-memory list supplies over a vector of string and object pairs.
// Loading reads the rest of a stream into one string and splits it into lines; saving joins the
// lines and writes them at once. Adding takes the count before it inserts, so the index returned
// is that of the new last string.
int32_t TStrings::Add(std::string_view S) {
  const int32_t index = GetCount();
  Insert(index, S);
  return index;
}

int32_t TStrings::AddObject(std::string_view S, TObject* AObject) {
  const int32_t index = Add(S);
  PutObject(index, AObject);
  return index;
}

int32_t TStrings::IndexOf(std::string_view S) const {
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    if (Get(i) == S) return i;
  }
  return -1;
}

void TStrings::BeginUpdate() {
  // Nested batches signal once: Begin, Begin, End, End takes the count through 1, 2, 1, 0 and
  // reports true on the first call, false on the last.
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

std::string TStrings::Text() const {
  std::string text;
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    text += Get(i);
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(std::string_view Value) {
  InBatch(*this, [&] {
    Clear();
    std::size_t start = 0;
    while (start < Value.size()) {
      // "a\r\n\nb" gives "a", "" and "b": the CR LF is skipped as one end, the next LF closes an
      // empty line. A line end that finishes the text adds no empty string after it.
      const std::size_t end = Value.find_first_of("\r\n", start);
      if (end == std::string_view::npos) {
        Add(Value.substr(start));
        break;
      }
      Add(Value.substr(start, end - start));
      start = end + 1;
      if (Value[end] == '\r' && start < Value.size() && Value[start] == '\n') ++start;
    }
  });
}

void TStrings::LoadFromStream(TStream* Stream) {
  const int64_t size = Stream->GetSize() - Stream->GetPosition();
  // A position at or past the end gives an empty text, which still clears the list.
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  Stream->ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  SetText(text);
}

void TStrings::SaveToStream(TStream* Stream) const {
  const std::string text = Text();
  Stream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::Assign(TPersistent* Source) {
  auto* source = As<TStrings>(Source);
  if (source == nullptr) return TPersistent::Assign(Source);
  ReplaceInBatch(*this, *source, [&] {
    for (int32_t i = 0, n = source->GetCount(); i < n; ++i) {
      AddObject(source->Get(i), source->GetObject(i));
    }
  });
}

void TStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) throw EStringListError(Format(SListIndexError, {Index}));
}

std::string TStringList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].String;
}

TObject* TStringList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].Object;
}

void TStringList::PutObject(int32_t Index, TObject* AObject) {
  CheckIndex(Index);
  FItems[static_cast<std::size_t>(Index)].Object = AObject;
}

void TStringList::Insert(int32_t Index, std::string_view S) {
  // Index may equal the count here, unlike in CheckIndex: that is how Add appends.
  if (Index < 0 || Index > GetCount()) throw EStringListError(Format(SListIndexError, {Index}));
  FItems.insert(FItems.begin() + Index, TItem{std::string(S), nullptr});
}

void TStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

void TStringList::Clear() {
  FItems.clear();
}

}  // namespace host
