//===- host/classes/Strings.h - TStrings and TStringList -*- C++ -*-===//
//
// A list of 8-bit strings, each with an attached object that the list does not own. `TStrings`
// is the abstract interface, `TStringList` the list kept in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/Persistent.h"

namespace host {

class TStream;

class TStrings : public TPersistent {
  QUORVEL_CLASS(TStrings, TPersistent)

 public:
  virtual int32_t GetCount() const = 0;
  /// The string at `Index`; an index outside 0 to count minus 1 raises `EStringListError`
  /// (SListIndexError).
  virtual std::string Get(int32_t Index) const = 0;
  /// The object attached to the string at `Index` (nil when none); bad index as `Get`.
  virtual TObject* GetObject(int32_t Index) const = 0;
  virtual void PutObject(int32_t Index, TObject* AObject) = 0;
  /// Inserts `S` before `Index` (0 to count); another index raises `EStringListError`.
  virtual void Insert(int32_t Index, std::string_view S) = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual void Clear() = 0;

  /// Appends `S`; returns its index.
  int32_t Add(std::string_view S);
  /// Appends `S` with `AObject` attached; returns its index.
  int32_t AddObject(std::string_view S, TObject* AObject);
  /// The first index holding exactly `S`, or -1.
  int32_t IndexOf(std::string_view S) const;

  /// Batches changes: `SetUpdateState(true)` on the first call, `SetUpdateState(false)` when
  /// the last batch ends.
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const noexcept { return FUpdateCount; }

  /// Every string followed by CR LF.
  std::string Text() const;
  /// Replaces the strings by the lines of `Value`, which end at CR LF, a lone CR or a lone LF;
  /// a last line without line end counts too.
  void SetText(std::string_view Value);
  /// `SetText` with the rest of `Stream` from its current position.
  void LoadFromStream(TStream* Stream);
  /// Writes `Text()` to `Stream`.
  void SaveToStream(TStream* Stream) const;

  /// Copies the strings and attached objects of another `TStrings`; other sources as
  /// `TPersistent::Assign`.
  void Assign(TPersistent* Source) override;
  /// Stores the strings in component streams as the list property "Strings" when there are
  /// any (host/classes/filer/StringsStreaming.cpp).
  void DefineProperties(TFiler* Filer) override;

 protected:
  TStrings() = default;
  /// Told when a batch begins (true) and ends (false).
  virtual void SetUpdateState(bool Updating);

 private:
  int32_t FUpdateCount = 0;
};

QUORVEL_EXCEPTION(EStringListError, Exception);

class TStringList : public TStrings {
  QUORVEL_CLASS(TStringList, TStrings)

 public:
  TStringList() = default;

  int32_t GetCount() const override { return static_cast<int32_t>(FItems.size()); }
  std::string Get(int32_t Index) const override;
  TObject* GetObject(int32_t Index) const override;
  void PutObject(int32_t Index, TObject* AObject) override;
  void Insert(int32_t Index, std::string_view S) override;
  void Delete(int32_t Index) override;
  void Clear() override;

 private:
  struct TItem {
    std::string String;
    TObject* Object = nullptr;
  };
  void CheckIndex(int32_t Index) const;
  std::vector<TItem> FItems;
};

}  // namespace host
