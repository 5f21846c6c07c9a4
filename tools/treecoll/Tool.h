//===- tools/treecoll/Tool.h - What every treecoll command shares -*- C++ -*-===//
//
// The tool's streams, its error for bad input, and reading and writing the files that commands
// name, "-" standing for standard input or output. Exit statuses: 0 success, 1 bad input (one
// line "treecoll: <file>: <what is wrong>", also when standard output cannot be written), 2 bad
// usage.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace treecoll {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitBadUsage = 2;

/// The version of the project the tool is built from.
inline constexpr const char* kToolVersion = TREECOLL_VERSION;

/// How messages name standard output (standard input is "-", as the user gave it).
inline const std::string kStandardOutput = "standard output";

/// The streams a run of the tool uses in place of the process's own.
struct TToolIO {
  std::istream& In;
  std::ostream& Out;
  std::ostream& Err;
  /// Set by a caller that works the windows itself (a test posting the user's steps): `edit`
  /// then opens its window on any platform, the offscreen one included.
  bool WindowsDrivenByCaller = false;
};

/// Bad input or a failed file operation: reported as "treecoll: <File>: <what()>", status 1.
class TToolError : public std::runtime_error {
 public:
  TToolError(std::string File, const std::string& Message)
      : std::runtime_error(Message), FFile(std::move(File)) {}
  const std::string& File() const noexcept { return FFile; }

 private:
  std::string FFile;
};

/// The whole content of the file `Name` ("-": standard input). Raises `TToolError` when it
/// cannot be read.
std::string ReadInput(const std::string& Name, TToolIO& IO);

/// `Message` of a failed file operation with the system's reason (`errno`, which the caller
/// cleared before the operation) when it does not give it already.
std::string WithSystemReason(std::string Message);

/// Flushes `Out`; raises `TToolError` with the system's reason when anything written to it
/// was lost (a full disk, a closed descriptor).
void CheckOutput(std::ostream& Out);

/// Replaces the file `Name` with `Content` ("-": writes to standard output). A file is written
/// beside its target and renamed over it, so a failure leaves the old file as it was; raises
/// `TToolError` then.
void WriteOutput(const std::string& Name, std::string_view Content, TToolIO& IO);

/// Runs the tool on a command line and returns its exit status.
int RunTreecoll(int Argc, const char* const* Argv, TToolIO& IO);

}  // namespace treecoll
