#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/App.h"
#include "support/EnvironmentOverride.h"
#include "support/TestFiles.h"

namespace pillars::test {

// What one run of the program gave.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// `pillars ARGS...`, in this process, with its two streams caught.
inline Outcome runApp(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    App app(out, err);
    Outcome result;
    result.code = app.run(args);
    result.out = out.str();
    result.err = err.str();
    return result;
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A fresh folder of its own for each test, with the store's usual name in it.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pillars-cmd-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        store_ = dir_ / "prefs.sqlite3";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static Outcome run(const std::vector<std::string>& args) { return runApp(args); }

    std::filesystem::path dir_;
    std::filesystem::path store_;
};

}  // namespace pillars::test
