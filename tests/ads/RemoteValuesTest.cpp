#include <gtest/gtest.h>

#include "ads/RemoteValues.h"
#include "platform/Random.h"

namespace pillars::test {
namespace {

// Reads an escaped text back: \\ \" and \xNN.
std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (text[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[++i];
        }
    }
    return out;
}

// Any bytes at all come out as printable ASCII without a bare quote, and say
// exactly what they were.
TEST(RemoteValuesEscapeTest, AnyBytesBecomePrintableAndReadBackTheSame) {
    Random random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(static_cast<std::size_t>(random.range(0, 40)), '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random.range(0, 256));
        }
        std::string escaped = escapeForLog(bytes, 64);
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            auto c = static_cast<unsigned char>(escaped[i]);
            ASSERT_TRUE(c >= 0x20 && c < 0x7f) << escaped;
            if (c == '"') {
                ASSERT_GT(i, 0u);
                ASSERT_EQ(escaped[i - 1], '\\') << escaped;
            }
        }
        ASSERT_EQ(unescape(escaped), bytes) << escaped;
    }
}

TEST(RemoteValuesEscapeTest, LongTextIsCutWithItsLength) {
    EXPECT_EQ(escapeForLog(std::string(65000, 'x'), 8), "xxxxxxxx... (65000 bytes)");
    EXPECT_EQ(escapeForLog("abcdefgh", 8), "abcdefgh") << "nothing cut, nothing added";
}

TEST(RemoteValuesCheckTest, EachKindTakesOnlyItsOwnShape) {
    struct Case {
        TextKey key;
        std::string value;
        bool accepted;
    };
    const Case cases[] = {
        {keys::Store, "true", true},
        {keys::GameFail, "False", true},
        {keys::Admobbanner, "TRUE", false},
        {keys::Store, "yes", false},
        {keys::Store, "", false},
        {keys::APPID, "ca-app-pub-3940256099942544~3347511713", true},
        {keys::orvo, "a", true},
        {keys::orvo, "true", true},
        {keys::Interstitial, std::string(256, '9'), true},
        {keys::Interstitial, std::string(257, '9'), false},
        {keys::Admobebanner, "", false},
        {keys::Admobebanner, "a b", false},
        {keys::APPID, "a+b", false},
        {keys::APPID, std::string("a\0b", 3), false},
        {keys::APPID, "\xc3\xa9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isAcceptedRemoteValue(c.key, c.value), c.accepted) << c.key.name << " " << c.value;
    }
}

}  // namespace
}  // namespace pillars::test
