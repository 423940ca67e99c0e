#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sdl/SdlUrl.h"

namespace pillars::test {
namespace {

namespace fs = std::filesystem;

// SDL starts the system's opener (xdg-open on this desktop) from PATH, with
// the link as its one argument: a stand-in on PATH writes down what it got.
TEST(SdlUrlTest, SdlHandsTheLinkToTheSystemsOpenerAsOneArgument) {
    fs::path dir = fs::temp_directory_path() / ("pillars-sdl-links-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path args = dir / "args";
    {
        std::ofstream opener(dir / "xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << args.string() << ".part' && mv '"
               << args.string() << ".part' '" << args.string() << "'\n";
    }
    ::chmod((dir / "xdg-open").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    const std::string kept = oldPath != nullptr ? oldPath : "";
    ::setenv("PATH", (dir.string() + ":" + kept).c_str(), 1);

    const std::string url = "https://x.example/a?b=1;touch${IFS}pwned&c=$(id)|d`id`";
    std::optional<std::string> error = openUrlWithSdl(url);
    ::setenv("PATH", kept.c_str(), 1);
    ASSERT_FALSE(error) << *error;
    // The opener runs detached from the game: wait until it has written.
    for (int i = 0; i < 400 && !fs::exists(args); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::ifstream in(args);
    const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(got, "1\n" + url + "\n");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pillars::test
