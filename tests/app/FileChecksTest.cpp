#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/FileChecks.h"
#include "engine/SceneRegistry.h"
#include "support/CommandTestKit.h"
#include "support/TestFiles.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

class FileChecksTest : public test::CommandTest {};

TEST_F(FileChecksTest, TheWriteProbeLeavesNoFileBehindAndChangesNone) {
    fs::path fresh = dir_ / "fresh.txt";
    EXPECT_TRUE(canWrite(fresh));
    EXPECT_FALSE(fs::exists(fresh)) << "a probe must not create what is only written at the end";

    fs::path kept = dir_ / "kept.txt";
    writeBytes(kept, "old lines\n");
    EXPECT_TRUE(canWrite(kept));
    EXPECT_EQ(readBytes(kept), "old lines\n");

    EXPECT_FALSE(canWrite(dir_));
    EXPECT_FALSE(canWrite(dir_ / "no-such-folder" / "file.txt"));
    EXPECT_FALSE(canWrite(fs::path()));
}

TEST_F(FileChecksTest, TwoPathsNameOneFileThroughDotsAndLinks) {
    fs::path file = dir_ / "a.txt";
    EXPECT_TRUE(samePlace(file, dir_ / "sub" / ".." / "a.txt")) << "neither exists yet";
    writeBytes(file, "x");
    fs::create_symlink(file, dir_ / "link.txt");
    EXPECT_TRUE(samePlace(dir_ / "link.txt", file));
    EXPECT_FALSE(samePlace(file, dir_ / "b.txt"));
}

TEST_F(FileChecksTest, AnOutputClashNamesTheFirstOptionAndWhatItWouldHit) {
    const fs::path record = dir_ / "out.txt";
    const fs::path script = dir_ / "script.txt";
    std::vector<NamedFile> kept = storeToKeep(store_);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "the preference store");
    kept.push_back({"the input file", script});

    EXPECT_EQ(outputClash({{"--record", record}, {"--analytics", dir_ / "other.jsonl"}}, kept), std::nullopt);
    // Two outputs on one file are said before an output on an input.
    EXPECT_EQ(outputClash({{"--record", script}, {"--frame-times", dir_ / "x" / ".." / "script.txt"}}, kept),
              "--record and --frame-times name the same file \"" + script.string() + "\"");
    EXPECT_EQ(outputClash({{"--record", record}, {"--analytics", store_}}, kept),
              "--analytics \"" + store_.string() + "\" is the preference store");
    EXPECT_EQ(outputClash({{"--screenshot", script}}, kept),
              "--screenshot \"" + script.string() + "\" is the input file");
}

TEST_F(FileChecksTest, AScriptIsReadOrItsFirstProblemIsSaidWithItsLine) {
    SceneRegistry scenes;
    scenes.add("second", 1, [](Engine&) {});
    scenes.add("first", 0, [](Engine&) {});
    fs::path path = dir_ / "input.txt";

    EXPECT_EQ(readScriptFile(path, "the input script", &scenes).problem,
              "cannot read the input script " + path.string());
    EXPECT_EQ(readScriptFile(dir_, "the input file", &scenes).problem,
              "cannot read the input file " + dir_.string());

    writeBytes(path, "0.5 tap\n1.0 jump\n");
    std::optional<std::string> bad = readScriptFile(path, "the input file", &scenes).problem;
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->rfind(path.string() + ":2: ", 0), 0u) << *bad;

    writeBytes(path, "0.5 tap\n1.0 load nowhere\n");
    EXPECT_EQ(readScriptFile(path, "the input file", &scenes).problem,
              path.string() + ":2: no scene named \"nowhere\"; the build list: 0 first, 1 second");
    // Without the build list the loads are left to the game.
    ScriptFile unchecked = readScriptFile(path, "the input script", nullptr);
    EXPECT_EQ(unchecked.problem, std::nullopt);
    ASSERT_EQ(unchecked.events.size(), 2u);
    EXPECT_EQ(unchecked.events[1].action, ScriptAction::Load);
    EXPECT_EQ(unchecked.events[1].name, "nowhere");
}

// A file that goes on for ever, or far longer than any script, is read no
// further than the bound and said to be too long.
TEST_F(FileChecksTest, AnEndlessOrHugeScriptIsABadFile) {
    const fs::path huge = dir_ / "huge.txt";
    writeBytes(huge, "0.5 tap\n");
    fs::resize_file(huge, kMaxScriptBytes + 1);
    const fs::path justFits = dir_ / "fits.txt";
    writeBytes(justFits, "0.5 tap\n");
    fs::resize_file(justFits, kMaxScriptBytes);
    for (const fs::path& path : {fs::path("/dev/zero"), fs::path("/dev/urandom"), huge}) {
        std::optional<std::string> problem = readScriptFile(path, "the input file", nullptr).problem;
        EXPECT_EQ(problem, path.string() + ": the input file is longer than 16 MiB; nothing was run");
    }
    // The bound itself is no fault of the file; its second line, all zeros, is.
    std::optional<std::string> problem = readScriptFile(justFits, "the input file", nullptr).problem;
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->rfind(justFits.string() + ":2: the line is longer than", 0), 0u) << *problem;
}

}  // namespace
}  // namespace pillars
