/*
 * Adds a subcommand that paints the game's icon and saves it as a PNG, reporting its outcome as an
 * exit code.
 */
#include "app/IconCommand.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "app/ExitCodes.h"
#include "app/NumberText.h"
#include "content/GameIcon.h"
#include "render/Png.h"

namespace pillars {

IconCommand::IconCommand(CLI::App& parent) {
    command_ = addSubcommand(parent, "paint-icon", "Write the game's icon as a PNG (for the build)", "");
    // CLI11 leaves a subcommand with an empty group name out of the help listing.
    command_->group("");
    command_->add_option("size", sizeText_, "Pixels a side")->required();
    command_->add_option("file", file_, "The PNG to write")->required();
}

bool IconCommand::chosen() const { return command_->parsed(); }

int IconCommand::run(std::ostream& err) const {
    std::optional<int> size = parseWhole<int>(sizeText_);
    // The range is checked before anything is painted or written, so a bad size leaves the file
    // alone.
    if (!size || *size < 16 || *size > 1024) {
        err << "pillars paint-icon: the size must be a whole number from 16 to 1024, not '" << sizeText_
            << "'\n";
        return kBadArguments;
    }
    if (!writePng(file_, art::gameIcon(*size))) {
        err << "pillars paint-icon: cannot write \"" << file_ << "\"\n";
        return kFailed;
    }
    return 0;
}

}  // namespace pillars
