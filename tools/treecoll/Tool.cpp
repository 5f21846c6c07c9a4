//===- tools/treecoll/Tool.cpp - Command line, exit statuses and file access ---===//
#include "tools/treecoll/Tool.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "host/Classes.h"
#include "tools/treecoll/Commands.h"
#include "tools/treecoll/Completion.h"
#include "tools/treecoll/DescriptorBuffer.h"

namespace treecoll {

namespace {

// Takes one command line from raw arguments to an exit status. `RunTreecoll` lets `AnswerDirectly`
// rewrite or reject the arguments, then registers each entry of `kCommands` with CLI11, parses,
// and runs the callback of the command that was given. `ReadInput` and `WriteOutput` move whole
// contents as strings and turn failures into `TToolError`, which `RunTreecoll` prints as a single
// line with status 1. Usage errors print their own hint and return status 2.
struct TFileCloser {
  void operator()(std::FILE* File) const noexcept { std::fclose(File); }
};

std::string SystemError() {
  return std::strerror(errno);
}

}  // namespace

std::string ReadInput(const std::string& Name, TToolIO& IO) {
  if (Name == "-") {
    std::string content{std::istreambuf_iterator<char>(IO.In), std::istreambuf_iterator<char>()};
    // Only a set badbit supplies the text "read error"; end of input passes an empty one, since
    // reaching it is how this read normally finishes.
    const std::string failure = StreamFailure(IO.In, IO.In.bad() ? "read error" : "");
    if (!failure.empty()) throw TToolError(Name, "cannot read standard input: " + failure);
    return content;
  }
  // Binary mode keeps the bytes as stored: a text mode that translates line ends would shift
  // offsets in a tree stream.
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(Name.c_str(), "rb"));
  if (!file) throw TToolError(Name, SystemError());
  std::string content;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, n);
  // `fread` returns 0 both at the end of the file and on an error, so only this test keeps a
  // partly read file from passing as complete.
  if (std::ferror(file.get()) != 0) throw TToolError(Name, SystemError());
  return content;
}

std::string WithSystemReason(std::string Message) {
  // With ENOSPC set, "write failed" becomes "write failed: No space left on device", while a
  // message that already holds that text is left alone. An `errno` of 0 adds nothing.
  if (errno != 0 && Message.find(std::strerror(errno)) == std::string::npos) {
    Message += std::string(": ") + std::strerror(errno);
  }
  return Message;
}

void CheckOutput(std::ostream& Out) {
  // Stream error bits stay set, so this also catches a write that failed long before the flush.
  if (!Out.flush()) throw TToolError(kStandardOutput, StreamFailure(Out, "write error"));
}

void WriteOutput(const std::string& Name, std::string_view Content, TToolIO& IO) {
  if (Name == "-") {
    IO.Out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
    CheckOutput(IO.Out);
    return;
  }
  // Without this, a value left by some earlier call could be added to the message as the reason.
  errno = 0;
  try {
    host::WriteFileAtomically(Name, [&](host::TStream& Stream) {
      Stream.WriteBuffer(Content.data(), static_cast<int64_t>(Content.size()));
    });
  } catch (const host::Exception& e) {
    throw TToolError(Name, WithSystemReason(e.what()));
  }
}

namespace {

bool IsCommand(std::string_view Name) {
  for (const TCommand& command : kCommands) {
    if (Name == command.Name) return true;
  }
  return false;
}

// "help" and "help COMMAND" as the options they stand for; an unknown command as such.
// Returns the exit status when the command line is answered here.
std::optional<int> AnswerDirectly(std::vector<const char*>& Args, TToolIO& IO) {
  if (Args.size() < 2) return std::nullopt;
  const std::string_view first = Args[1];
  if (first == "help") {
    if (Args.size() > 3) {
      IO.Err << "treecoll: help takes at most one command\n";
      return kExitBadUsage;
    }
    // "treecoll help X" becomes "treecoll X --help", and a bare "treecoll help" becomes "treecoll
    // --help".
    Args.erase(Args.begin() + 1);
    Args.push_back("--help");
    // The second pass reports an X that is no command by its own name. It also ends for "help
    // help", which is rewritten to two "--help" arguments and goes on to the parser.
    if (Args.size() == 3 && !IsCommand(Args[1])) return AnswerDirectly(Args, IO);
    return std::nullopt;
  }
  if (!first.starts_with('-') && !IsCommand(first)) {
    IO.Err << "treecoll: '" << first << "' is not a treecoll command; see 'treecoll --help'\n";
    return kExitBadUsage;
  }
  return std::nullopt;
}

int Report(const std::string& Text, TToolIO& IO) {
  IO.Err << "treecoll: " << Text << "\n";
  IO.Err.flush();
  return kExitBadInput;
}

}  // namespace

int RunTreecoll(int Argc, const char* const* Argv, TToolIO& IO) {
  std::vector<const char*> args(Argv, Argv + Argc);
  if (const std::optional<int> status = AnswerDirectly(args, IO)) return *status;
  CLI::App app{"Inspect, convert and make tree files, tree streams and form files.", "treecoll"};
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", std::string("treecoll ") + kToolVersion,
                       "Print the version and exit");
  app.set_help_all_flag("--help-all", "Print the help of the tool and of every command");
  app.footer("Run 'treecoll help COMMAND' for the options of one command.");
  std::vector<std::pair<CLI::App*, TCommandRun>> commands;
  for (const TCommand& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.Name, command.Summary);
    commands.emplace_back(sub, command.Declare(*sub));
  }
  // Handled after the loop above because the script is generated from the commands registered in
  // `app`.
  if (args.size() == 2 && std::string_view(args[1]) == "--bash-completion") {
    IO.Out << BashCompletion(app);
    CheckOutput(IO.Out);
    return kExitSuccess;
  }
  // Before any command, CLI11 would answer an unknown option only with "A subcommand is
  // required".
  if (args.size() >= 2 && std::string_view(args[1]).starts_with('-') &&
      app.get_option_no_throw(args[1]) == nullptr) {
    IO.Err << "treecoll: '" << args[1] << "' is not a treecoll option; see 'treecoll --help'\n";
    return kExitBadUsage;
  }
  int status = kExitBadUsage;
  try {
    try {
      app.parse(static_cast<int>(args.size()), args.data());
      for (auto& [sub, run] : commands) {
        // Exactly one subcommand is required, so a parse that returns normally leaves one callback
        // to run and `status` is replaced.
        if (sub->parsed()) status = run(IO);
      }
    } catch (const CLI::Success& e) {  // --help, --version
      // In CLI11 `Success` derives from `ParseError`, so its handler has to stand first or a help
      // request would be reported as bad usage.
      status = app.exit(e, IO.Out, IO.Err);
    } catch (const CLI::ParseError& e) {
      IO.Err << "treecoll: " << e.what() << "\n"
             << "Run 'treecoll --help' for more information.\n";
      return kExitBadUsage;
    }
    // Buffered output may fail only now; the check turns a lost result or help text into status 1.
    CheckOutput(IO.Out);
    return status;
  } catch (const TToolError& e) {
    // A failed standard output is the failure to report, whatever the command met after it.
    if (!IO.Out.flush()) {
      return Report(kStandardOutput + ": " + StreamFailure(IO.Out, "write error"), IO);
    }
    return Report(e.File() + ": " + e.what(), IO);
  } catch (const std::exception& e) {  // out of memory, say: still one line, no crash
    // Pushes out what the command wrote before the error line appears; the caught exception stays
    // the one reported.
    IO.Out.flush();
    return Report(e.what(), IO);
  }
}

}  // namespace treecoll
