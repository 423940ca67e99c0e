#pragma once

#include <string>
#include <vector>

// The command line is parsed by CLI11; its classes are named here so that
// the headers of the commands need not pull it in.
namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace pillars {

// A subcommand of `parent`, with its help text and the footer its --help
// ends with. Every subcommand lets the whole program's options (--prefs)
// come after it too, and lays out its help as the program's does.
CLI::App* addSubcommand(CLI::App& parent, const std::string& name, const std::string& description,
                        const std::string& footer);

// Lays out the help of `app` and of the subcommands added to it afterwards:
// CLI11's, except that an entry's names and its words are always parted by
// two blanks or more, or by a line end, so that a reader (packaging/make-
// manpage) can tell them apart ("--skill P Needs: --autoplay", 27 letters,
// would otherwise run into its words with one blank between).
void useHelpLayout(CLI::App& app);

struct HelpEntry {
    std::string names;
    std::string words;
};

// A titled list for a help text's footer ("Environment:", "Exit status:"),
// laid out as the options are: "TITLE:", then a line an entry, its names
// from the third column and its words from the 31st (on the next line when
// the names reach that far). The manual page makes a section of each.
std::string helpList(const std::string& title, const std::vector<HelpEntry>& entries);

}  // namespace pillars
