#include "app/CommandLine.h"

#include <cstddef>
#include <memory>

#include <CLI/CLI.hpp>

namespace pillars {
namespace {

// CLI11's own column for an entry's words.
constexpr std::size_t kWordsColumn = 30;

// "  NAMES", then the words from the column, or on the next line when the
// names leave fewer than two blanks before it.
std::string entry(const std::string& names, const std::string& words) {
    std::string line = "  " + names;
    std::string text;
    if (words.empty()) {
        return line + "\n";
    }
    if (line.size() + 2 > kWordsColumn) {
        text = line + "\n";
        line.clear();
    }
    line.resize(kWordsColumn, ' ');
    text += line;
    for (char c : words) {
        text += c;
        if (c == '\n') {
            text += std::string(kWordsColumn, ' ');
        }
    }
    return text + "\n";
}

class HelpLayout : public CLI::Formatter {
public:
    HelpLayout() { column_width(kWordsColumn); }

    std::string make_option(const CLI::Option* option, bool isPositional) const override {
        return entry(make_option_name(option, isPositional) + make_option_opts(option),
                     make_option_desc(option));
    }
};

}  // namespace

void useHelpLayout(CLI::App& app) { app.formatter(std::make_shared<HelpLayout>()); }

CLI::App* addSubcommand(CLI::App& parent, const std::string& name, const std::string& description,
                        const std::string& footer) {
    CLI::App* command = parent.add_subcommand(name, description);
    command->footer(footer);
    command->fallthrough();
    return command;
}

std::string helpList(const std::string& title, const std::vector<HelpEntry>& entries) {
    std::string text = title + ":\n";
    for (const HelpEntry& e : entries) {
        text += entry(e.names, e.words);
    }
    return text;
}

}  // namespace pillars
