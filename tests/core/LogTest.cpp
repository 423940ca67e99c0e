#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/Log.h"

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

// Reads printable()'s output back: nullopt when it holds a byte or an escape
// that printable() never writes.
std::optional<std::string> unescape(const std::string& text) {
    auto hex = [&](std::size_t at, std::size_t count) -> std::optional<std::uint32_t> {
        if (at + count > text.size()) {
            return std::nullopt;
        }
        std::uint32_t v = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            char c = text[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) {
                return std::nullopt;
            }
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return v;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x': {
                auto v = hex(i + 1, 2);
                if (!v) {
                    return std::nullopt;
                }
                out += static_cast<char>(*v);
                i += 2;
                break;
            }
            case 'u': {
                auto v = hex(i + 1, 4);
                if (!v) {
                    return std::nullopt;
                }
                // Only ever a character below U+10000.
                if (*v < 0x800) {
                    out += static_cast<char>(0xC0 | (*v >> 6));
                } else {
                    out += static_cast<char>(0xE0 | (*v >> 12));
                    out += static_cast<char>(0x80 | ((*v >> 6) & 0x3F));
                }
                out += static_cast<char>(0x80 | (*v & 0x3F));
                i += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

// What a terminal must never be handed: control bytes, broken UTF-8 and the
// characters that steer it or reorder text. Empty when `text` holds none.
std::string firstUnsafe(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            return "control byte at " + std::to_string(i);
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            return "broken UTF-8 at " + std::to_string(i);
        }
        std::uint32_t code = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return "broken UTF-8 at " + std::to_string(i);
            }
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return "broken UTF-8 at " + std::to_string(i);
        }
        if ((code >= 0x80 && code <= 0x9F) || code == 0x61C || code == 0x200E || code == 0x200F ||
            (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) {
            return "steering character at " + std::to_string(i);
        }
        i += length;
    }
    return "";
}

// A served identifier built to retitle the terminal, ring its bell, cut the
// line, flip the text's direction and flood the screen.
std::string hostileText() {
    std::string text = "app\x1b]0;owned\x07\x1b[2J";
    text += std::string("\0", 1) + "\r" + "\xe2\x80\xae" + "evil" + "\xe2\x81\xa6" + "\xc2\x9b" + "\x7f" +
            "\xff\xc0\xaf" + "\xed\xa0\x80";
    text += std::string(65000, 'A');
    return text;
}

TEST(LogPrintableTest, WhatItWritesIsSafeAndReadsBackToTheOriginal) {
    std::mt19937 random(20261225);
    // Bytes that make up most of the trouble, so that random strings meet
    // every case: controls, broken and valid sequences, bidi and C1 leads.
    const std::string alphabet = std::string("\0\x01\x07\x1b\t\n\r\x7f\\ aZ~", 13) + "\x80\xbf\xc0\xc2\xe2" +
                                 "\xed\xf0\xf4\xf5\xff\x9b\x80\xaa\xae\x81\xa6\xa9\x8e\xa8";
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text;
        auto length = static_cast<std::size_t>(random() % 24);
        for (std::size_t i = 0; i < length; ++i) {
            text +=
                random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        }
        std::string shown = log::printable(text);
        ASSERT_EQ(firstUnsafe(shown), "") << testing::PrintToString(text);
        ASSERT_EQ(unescape(shown), text) << testing::PrintToString(text) << " shown as " << shown;
        EXPECT_EQ(log::isPlain(text), firstUnsafe(text).empty()) << testing::PrintToString(text);
    }
}

TEST(LogPrintableTest, OrdinaryTextPassesUnchangedAndEachTroubleHasItsEscape) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"remote config: fetch from https://127.0.0.1/config failed", ""},
        {"h\xc3\xa9ros \xe2\x86\x92 \xe6\x9f\xb1 \xf0\x9f\x8f\x86", ""},
        {"a\\b", "a\\\\b"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {std::string("\0\x07\x1b\x7f", 4), "\\x00\\x07\\x1b\\x7f"},
        {"\xc2\x85\xc2\x9b", "\\u0085\\u009b"},
        {"\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c\xe2\x80\xa8",
         "\\u202a\\u202e\\u2066\\u2069\\u200f\\u061c\\u2028"},
        {"\xff\xc0\xaf\xed\xa0\x80", "\\xff\\xc0\\xaf\\xed\\xa0\\x80"},
        {"cut \xe2\x80", "cut \\xe2\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        const std::string& expected = c.shown.empty() ? c.text : c.shown;
        EXPECT_EQ(log::printable(c.text), expected) << testing::PrintToString(c.text);
        EXPECT_EQ(log::isPlain(c.text), c.shown.empty() || c.text == "a\\b")
            << testing::PrintToString(c.text);
    }
}

TEST(LogPrintableTest, HostileTextNeverReachesTheFileTheTerminalOrAListenerRaw) {
    auto path = std::filesystem::temp_directory_path() /
                ("pillars-log-hostile-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    ASSERT_TRUE(log::openFile(path.string()));
    log::setStderrEnabled(false);
    const std::string hostile = hostileText();
    {
        LogCapture capture;
        log::line("ad id: " + hostile);
        log::error("cannot open " + hostile);
        log::closeFile();
        ASSERT_EQ(capture.texts().size(), 2u);
        for (const std::string& text : capture.texts()) {
            EXPECT_EQ(firstUnsafe(text), "");
        }
        EXPECT_EQ(capture.texts()[0], "ad id: " + log::printable(hostile));
    }
    log::setStderrEnabled(true);
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_EQ(firstUnsafe(line), "") << "line " << lines;
    }
    EXPECT_EQ(lines, 2) << "each logged line stays one line";
    std::filesystem::remove(path);
}

// Standard error as a pipe for the life of a test, then as it was.
class StderrPipe {
public:
    StderrPipe() {
        saved_ = ::dup(STDERR_FILENO);
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~StderrPipe() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        closeEnds();
        std::signal(SIGPIPE, SIG_DFL);
        log::setStderrEnabled(true);
    }
    StderrPipe(const StderrPipe&) = delete;
    StderrPipe& operator=(const StderrPipe&) = delete;

    // A fresh pipe behind standard error, its reading end open and empty.
    void reconnect() {
        closeEnds();
        ASSERT_EQ(::pipe(ends_), 0);
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        ::dup2(ends_[1], STDERR_FILENO);
    }
    void closeReader() {
        ::close(ends_[0]);
        ends_[0] = -1;
    }
    std::string unread() const {
        std::string text;
        char buffer[256];
        ssize_t n = 0;
        while ((n = ::read(ends_[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    void closeEnds() {
        for (int& fd : ends_) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    int saved_ = -1;
    int ends_[2] = {-1, -1};
};

TEST(LogTest, StandardErrorWithNoReaderIsGivenUpUntilSwitchedOnAgain) {
    StderrPipe pipe;
    log::setStderrEnabled(true);
    pipe.reconnect();
    log::line("read");
    EXPECT_EQ(pipe.unread(), "read\n");

    pipe.closeReader();
    log::line("into the void");
    // A reader is back behind the same descriptor: a log that kept trying
    // would be seen writing there.
    pipe.reconnect();
    LogCapture capture;
    log::line("not tried");
    EXPECT_EQ(pipe.unread(), "");
    EXPECT_TRUE(capture.contains("not tried")) << "the other sinks go on";

    log::setStderrEnabled(true);
    log::line("tried again");
    EXPECT_EQ(pipe.unread(), "tried again\n");
}

}  // namespace
}  // namespace pillars
