#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Log.h"

namespace pillars {
namespace {

TEST(LogTest, LinesFromManyThreadsArriveWholeInFileAndCapture) {
    auto path =
        std::filesystem::temp_directory_path() / ("pillars-log-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    ASSERT_TRUE(log::openFile(path.string()));
    log::setStderrEnabled(false);
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                log::line("thread " + std::to_string(t) + " line " + std::to_string(i));
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    log::error("Could not resolve all dependencies: Unavailable");
    log::setStderrEnabled(true);
    log::closeFile();

    EXPECT_EQ(capture.lines().size(), 801u);
    EXPECT_EQ(capture.lines().back().level, LogLevel::Error);
    std::ifstream in(path);
    std::string text;
    int lines = 0;
    while (std::getline(in, text)) {
        ++lines;
        bool plain = text.rfind("thread ", 0) == 0 && text.find(" line ") != std::string::npos;
        ASSERT_TRUE(plain || text == "error: Could not resolve all dependencies: Unavailable") << text;
    }
    EXPECT_EQ(lines, 801);
    std::filesystem::remove(path);
}

TEST(LogTest, CaptureSeesOnlyWhatWasLoggedWhileItLived) {
    log::setStderrEnabled(false);
    log::line("before");
    {
        LogCapture capture;
        log::line("perfect");
        log::line("perfect");
        EXPECT_EQ(capture.count("perfect"), 2u);
        EXPECT_FALSE(capture.contains("before"));
    }
    log::setStderrEnabled(true);
}

}  // namespace
}  // namespace pillars
