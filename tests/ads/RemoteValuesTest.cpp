#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/RemoteValues.h"
#include "core/Log.h"
#include "core/Random.h"

namespace pillars::test {
namespace {

// Whatever bytes a document holds, the refusal is one line of the log with
// no control byte in it: a config server cannot steer the terminal of
// whoever reads the log.
TEST(RemoteValuesRefusalTest, AnyBytesMakeOneLineWithNoControlByte) {
    Random random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(static_cast<std::size_t>(random.range(0, 80)), '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random.range(0, 256));
        }
        // A new capture in each round, so the count of one line below covers this call alone.
        LogCapture capture;
        logRefusedRemoteValue(keys::APPID, bytes);
        std::vector<std::string> lines = capture.texts();
        ASSERT_EQ(lines.size(), 1u);
        const std::string& line = lines.front();
        ASSERT_EQ(line.rfind("remote config: refused APPID \"", 0), 0u) << line;
        // Read as unsigned char, since a byte from 0x80 up would be negative in a signed char and
        // fail the comparison with 0x20.
        for (unsigned char c : line) {
            ASSERT_TRUE(c >= 0x20 && c != 0x7f) << "byte " << int{c} << " in: " << line;
        }
    }
}

TEST(RemoteValuesRefusalTest, LongTextIsCutWithItsLength) {
    // The limit counts kept characters: 65000 become the first 8 plus a note of the full length,
    // while exactly 8 pass untouched.
    EXPECT_EQ(shortenForLog(std::string(65000, 'x'), 8), "xxxxxxxx... (65000 bytes)");
    EXPECT_EQ(shortenForLog("abcdefgh", 8), "abcdefgh") << "nothing cut, nothing added";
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
        // Any short printable text is a flag's (off unless "true" or "True").
        {keys::Admobbanner, "TRUE", true},
        {keys::Store, "FALSE", true},
        {keys::Store, "0", true},
        {keys::Store, "off", true},
        {keys::Store, "true ", true},
        {keys::Store, "", true},
        {keys::GameFail, std::string(64, 'n'), true},
        {keys::GameFail, std::string(65, 'n'), false},
        {keys::Store, "off\n", false},
        {keys::Store, "\x1b[2J", false},
        {keys::Store, std::string("f\0", 2), false},
        {keys::Store, "\x7f", false},
        {keys::Store, "n\xc3\xa9", false},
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
