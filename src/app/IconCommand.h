#pragma once

#include <iosfwd>
#include <string>

#include "app/CommandLine.h"

namespace pillars {

// `pillars paint-icon SIZE FILE`: writes the game's desktop icon, SIZE
// pixels square, as a PNG. The build runs it to make the icons it installs,
// so they are painted by the game's own art; it is left out of --help.
//
// Exit codes: 0 written; 1 the file cannot be written; 2 a size that is not
// a whole number from 16 to 1024.
class IconCommand {
public:
    explicit IconCommand(CLI::App& parent);

    bool chosen() const;
    int run(std::ostream& err) const;

private:
    CLI::App* command_ = nullptr;
    std::string sizeText_;
    std::string file_;
};

}  // namespace pillars
