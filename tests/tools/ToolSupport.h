//===- tests/tools/ToolSupport.h - Running treecoll in-process -===//
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/FileBytes.h"
#include "tools/treecoll/Tool.h"

namespace treecoll::testing {

struct TRun {
  int Status;
  std::string Out, Err;
};

/// Runs treecoll with `Args` (without the program name) and `Input` as standard input. The
/// caller works any window the run opens.
inline TRun RunTool(const std::vector<std::string>& Args, const std::string& Input = "") {
  std::istringstream in(Input);
  std::ostringstream out, err;
  TToolIO io{in, out, err, /*WindowsDrivenByCaller=*/true};
  std::vector<const char*> argv{"treecoll"};
  for (const auto& a : Args) argv.push_back(a.c_str());
  const int status = RunTreecoll(static_cast<int>(argv.size()), argv.data(), io);
  return {status, out.str(), err.str()};
}

inline std::string FixturePath(const std::string& Name) {
  return std::string(QUORVEL_FIXTURES) + "/text/" + Name;
}

inline std::string ReadFile(const std::string& Path) {
  return quorvel_test::FileBytes(Path);
}

inline void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

}  // namespace treecoll::testing
