#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pillars {

// The `pillars` command line: global options and one subcommand each, every
// subcommand a class of its own in this folder. Returns exit codes instead of
// exiting, so tests can drive it.
//
// Exit codes: 0 done; 1 the work could not be done (e.g. an unopenable
// store); 2 the command line is wrong.
class App {
public:
    App(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // `args` without the program name.
    int run(const std::vector<std::string>& args);
    int run(int argc, char** argv);

private:
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace pillars
