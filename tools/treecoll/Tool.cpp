//===- tools/treecoll/Tool.cpp - Command line, exit statuses and file access ---===//
#include "tools/treecoll/Tool.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "host/Classes.h"
#include "tools/treecoll/Commands.h"

namespace treecoll {

namespace {

struct TFileCloser {
  void operator()(std::FILE* File) const noexcept { std::fclose(File); }
};

std::string systemError() {
  return std::strerror(errno);
}

}  // namespace

std::string readInput(const std::string& Name, TToolIO& IO) {
  if (Name == "-") {
    std::string content{std::istreambuf_iterator<char>(IO.In), std::istreambuf_iterator<char>()};
    if (IO.In.bad()) throw TToolError(Name, "cannot read standard input");
    return content;
  }
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(Name.c_str(), "rb"));
  if (!file) throw TToolError(Name, systemError());
  std::string content;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, n);
  if (std::ferror(file.get()) != 0) throw TToolError(Name, systemError());
  return content;
}

void writeOutput(const std::string& Name, std::string_view Content, TToolIO& IO) {
  if (Name == "-") {
    IO.Out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
    IO.Out.flush();
    if (!IO.Out) throw TToolError(Name, "cannot write standard output");
    return;
  }
  try {
    host::WriteFileAtomically(Name, [&](host::TStream& Stream) {
      Stream.WriteBuffer(Content.data(), static_cast<int64_t>(Content.size()));
    });
  } catch (const host::Exception& e) {
    throw TToolError(Name, e.what());
  }
}

int runTreecoll(int Argc, const char* const* Argv, TToolIO& IO) {
  CLI::App app{"Inspect, convert and make tree files and tree streams.", "treecoll"};
  app.require_subcommand(1, 1);
  std::vector<std::pair<CLI::App*, TCommandRun>> commands;
  for (const TCommand& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.Name, command.Summary);
    commands.emplace_back(sub, command.Declare(*sub));
  }
  try {
    app.parse(Argc, Argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, IO.Out, IO.Err);
  } catch (const CLI::ParseError& e) {
    IO.Err << "treecoll: " << e.what() << "\n"
           << "Run 'treecoll --help' for more information.\n";
    return kExitBadUsage;
  }
  for (auto& [sub, run] : commands) {
    if (!sub->parsed()) continue;
    try {
      return run(IO);
    } catch (const TToolError& e) {
      IO.Out.flush();
      IO.Err << "treecoll: " << e.File() << ": " << e.what() << "\n";
      return kExitBadInput;
    } catch (const std::exception& e) {  // out of memory, say: still one line, no crash
      IO.Out.flush();
      IO.Err << "treecoll: " << e.what() << "\n";
      return kExitBadInput;
    }
  }
  return kExitBadUsage;
}

}  // namespace treecoll
