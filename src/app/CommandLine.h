#pragma once

#include <string>

// The command line is parsed by CLI11; its classes are named here so that
// the headers of the commands need not pull it in.
namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace pillars {

// A subcommand of `parent`, with its help text and the footer its --help
// ends with. Every subcommand lets the whole program's options (--prefs)
// come after it too.
CLI::App* addSubcommand(CLI::App& parent, const std::string& name, const std::string& description,
                        const std::string& footer);

}  // namespace pillars
