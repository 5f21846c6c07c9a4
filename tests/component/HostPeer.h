//===- component/HostPeer.h - The Free Pascal Classes unit as a black-box peer -*- C++ -*-===//
//
// Free Pascal ships an independent implementation of the host library's Classes unit. The peer
// tests compile small Pascal programs (tests/fixtures/component/peer_*.pas) into a temporary
// folder and exchange files with them. Where no compiler is installed the tests are skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "component/StreamVariants.h"

namespace component_test {

class THostPeer {
 public:
  /// The peer of this test program, built once.
  static THostPeer& Get() {
    static THostPeer peer;
    return peer;
  }

  bool Available() const { return FAvailable; }

  /// Compiles fixture program `Name` (without ".pas") once; returns its path, or "" after a
  /// failure reported to the test.
  std::string Program(const std::string& Name) {
    if (auto it = FPrograms.find(Name); it != FPrograms.end()) return it->second;
    const std::string source = std::string(QUORVEL_FIXTURES) + "/component/" + Name + ".pas";
    const std::string log = FDir / (Name + ".log");
    const std::string command = "fpc -O1 -FE'" + FDir.Path().string() + "' -FU'" +
                                FDir.Path().string() + "' '" + source + "' >'" + log + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
      ADD_FAILURE() << "the peer program " << Name << " did not compile:\n" << ReadFile(log);
      return FPrograms[Name] = "";
    }
    return FPrograms[Name] = FDir / Name;
  }

  /// Runs `Program` with `Arguments` (already quoted); false and a test failure when it fails.
  bool Run(const std::string& Program, const std::string& Arguments) {
    const std::string log = FDir / "run.log";
    const std::string command = "'" + Program + "' " + Arguments + " >'" + log + "' 2>&1";
    if (std::system(command.c_str()) == 0) return true;
    ADD_FAILURE() << "the peer failed: " << Arguments << "\n" << ReadFile(log);
    return false;
  }

  /// A path in the peer's folder.
  std::string Path(const std::string& Name) const { return FDir / Name; }

  static std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
  }

 private:
  THostPeer() : FAvailable(std::system("fpc -iV >/dev/null 2>&1") == 0) {}

  bool FAvailable;
  TTempDir FDir;
  std::map<std::string, std::string> FPrograms;
};

/// Skips the test, with a message, where the peer's compiler is missing.
#define REQUIRE_HOST_PEER()                                                              \
  do {                                                                                   \
    if (!::component_test::THostPeer::Get().Available()) {                               \
      GTEST_SKIP() << "fpc (Free Pascal) is not installed: the peer checks are skipped"; \
    }                                                                                    \
  } while (false)

}  // namespace component_test
