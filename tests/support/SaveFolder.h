//===- support/SaveFolder.h - A fresh folder to save files into, and what it holds -*- C++ -*-===//
//
// Save tests check more than the file saved: that nothing else appeared beside it (a temporary
// file left behind) and that what stood there is still the same kind of file.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/Classes.h"
#include "support/FileBytes.h"

namespace quorvel_test {

/// A new empty folder under the system's temporary folder, removed with everything in it.
class SaveFolder {
 public:
  SaveFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-save-XXXXXX").string();
    FPath = ::mkdtemp(pattern.data());
  }
  ~SaveFolder() {
    std::error_code ignored;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(FPath, ignored);
  }
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;

  const std::filesystem::path& Path() const noexcept { return FPath; }
  std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }

  /// The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  /// The bytes of the file `Name` in the folder.
  std::string Bytes(const std::string& Name) const { return FileBytes(FPath / Name); }
  /// Writes `Bytes` as the file `Name` directly, not through a save.
  void Put(const std::string& Name, const std::string& Bytes) const {
    std::ofstream(FPath / Name, std::ios::binary) << Bytes;
  }

 private:
  std::filesystem::path FPath;
};

/// Saves `Bytes` as the file `FileName` through the one save routine.
inline void Save(const std::string& FileName, const std::string& Bytes) {
  host::WriteFileAtomically(FileName, [&](host::TStream& Stream) {
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  });
}

}  // namespace quorvel_test
