//===- tools/treecoll/Completion.cpp - The bash completion script of treecoll ---===//
#include "tools/treecoll/Completion.h"

#include <CLI/CLI.hpp>

namespace treecoll {

namespace {

// The values an option lists in its type ("{text,binary}" of a member check), or nothing.
std::string ListedValues(const CLI::Option& Option) {
  // The outermost braces bound the list, so "{text,binary}" yields "text binary"; a type name
  // without such a pair yields an empty string, and the option then gets no value arm.
  const std::string text = Option.get_type_name();
  const size_t open = text.find('{');
  const size_t close = text.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  std::string words = text.substr(open + 1, close - open - 1);
  for (char& c : words) {
    // compgen -W splits its words by IFS, which by default holds blanks but no comma.
    if (c == ',') c = ' ';
  }
  return words;
}

}  // namespace

std::string BashCompletion(const CLI::App& Tool) {
  std::string commands;
  std::string options;
  std::string values;
  // With an empty filter CLI11 returns the declared subcommands; the call without arguments would
  // give just those parsed.
  for (const CLI::App* command : Tool.get_subcommands({})) {
    commands += (commands.empty() ? "" : " ") + command->get_name();
    std::string names = "--help";
    for (const CLI::Option* option : command->get_options()) {
      // Positionals and options with only a short name have no long name to offer.
      if (!option->nonpositional() || option->get_lnames().empty()) continue;
      const std::string name = "--" + option->get_lnames().front();
      // The list already starts with --help, so a declared one would appear twice.
      if (name == "--help") continue;
      names += " " + name;
      // The arm's key joins the command and the word before the cursor, as in "convert:--to".
      if (const std::string listed = ListedValues(*option); !listed.empty()) {
        values += "    " + command->get_name() + ":" + name + ") COMPREPLY=($(compgen -W \"" +
                  listed + "\" -- \"$cur\")); return ;;\n";
      }
    }
    options += "    " + command->get_name() + ") options=\"" + names + "\" ;;\n";
  }
  // The value arms stand before the option list because each returns: after "convert --to" the
  // listed values are offered, not file names.
  return "# bash completion for treecoll, made from its command table by "
         "'treecoll --bash-completion'\n"
         "_treecoll() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} command=${COMP_WORDS[1]} options=\"--help\"\n"
         "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
         "    COMPREPLY=($(compgen -W \"help --help --help-all --version " +
         commands +
         "\" -- \"$cur\")); return\n"
         "  fi\n"
         "  if [ \"$command\" = help ]; then\n"
         "    [ \"$COMP_CWORD\" -eq 2 ] && COMPREPLY=($(compgen -W \"" +
         commands +
         "\" -- \"$cur\")); return\n"
         "  fi\n"
         "  case $command:${COMP_WORDS[COMP_CWORD-1]} in\n" +
         values +
         "  esac\n"
         "  case $command in\n" +
         options +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -F _treecoll treecoll\n";
}

}  // namespace treecoll
