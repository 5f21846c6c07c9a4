//===- support/FileBytes.h - The bytes of a file, and of a test fixture -*- C++ -*-===//
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace quorvel_test {

/// The bytes of the file at `Path`; empty when there is none.
inline std::string FileBytes(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The bytes of the fixture at `Name` below the fixtures folder; a missing one fails the test.
inline std::string FixtureBytes(const std::filesystem::path& Name) {
  const std::filesystem::path path = std::filesystem::path(QUORVEL_FIXTURES) / Name;
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "missing fixture " << Name;
  return FileBytes(path);
}

}  // namespace quorvel_test
