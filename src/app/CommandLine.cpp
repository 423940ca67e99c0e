#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

namespace pillars {

CLI::App* addSubcommand(CLI::App& parent, const std::string& name, const std::string& description,
                        const std::string& footer) {
    CLI::App* command = parent.add_subcommand(name, description);
    command->footer(footer);
    command->fallthrough();
    return command;
}

}  // namespace pillars
