#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/AnalyticsQueue.h"
#include "support/AnalyticsFiles.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

class AnalyticsQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pillars-queue-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "analytics.jsonl";
    }
    void TearDown() override { fs::remove_all(dir); }
    void append(const std::string& text) const { test::appendToAnalyticsFile(file, text); }
    static void put(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path dir;
    fs::path file;
};

TEST_F(AnalyticsQueueTest, APartLineWaitsAndTheKeptBatchComesBackUntilCommitted) {
    AnalyticsQueue queue(file, "id", {2, 1024});
    EXPECT_FALSE(queue.next().batch);
    append("{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n{\"a\":");
    AnalyticsQueue::Next first = queue.next();
    ASSERT_TRUE(first.batch) << first.error;
    EXPECT_EQ(test::plainBatchId(first.batch->id), "id-1");
    EXPECT_EQ(first.batch->lines, "{\"a\":1}\n{\"a\":2}\n");
    // Not taken yet: the same batch, also for a queue of a later start.
    AnalyticsQueue again(file, "other", {5, 1024});
    ASSERT_TRUE(again.next().batch);
    EXPECT_EQ(test::plainBatchId(again.next().batch->id), "id-1");
    EXPECT_EQ(again.next().batch->lines, first.batch->lines);

    EXPECT_EQ(queue.commit(*first.batch), "");
    AnalyticsQueue::Next second = queue.next();
    ASSERT_TRUE(second.batch);
    EXPECT_EQ(test::plainBatchId(second.batch->id), "id-2");
    // The line still being written is not part of it.
    EXPECT_EQ(second.batch->lines, "{\"a\":3}\n");
    EXPECT_EQ(queue.commit(*second.batch), "");
    EXPECT_FALSE(queue.next().batch);
    append("4}\n");
    ASSERT_TRUE(queue.next().batch);
    EXPECT_EQ(queue.next().batch->lines, "{\"a\":4}\n");
}

TEST_F(AnalyticsQueueTest, ABatchFileLeftAfterItsCommitIsNotSentAgain) {
    append("{\"a\":1}\n{\"a\":2}\n");
    AnalyticsQueue queue(file, "id", {1, 1024});
    AnalyticsBatch batch = *queue.next().batch;
    std::string kept;
    {
        std::ifstream in(queue.batchPath());
        kept.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(queue.commit(batch), "");
    // As if the game stopped between moving the cursor and removing the batch.
    put(queue.batchPath(), kept);
    AnalyticsQueue::Next next = queue.next();
    ASSERT_TRUE(next.batch);
    EXPECT_EQ(test::plainBatchId(next.batch->id), "id-2");
    EXPECT_EQ(next.batch->lines, "{\"a\":2}\n");
}

TEST_F(AnalyticsQueueTest, DamagedQueueFilesNeitherLoseNorRepeatEvents) {
    append("{\"a\":1}\n");
    AnalyticsQueue queue(file, "id", {});
    ASSERT_TRUE(queue.next().batch);
    // A damaged batch file is made again from the events it stood for.
    put(queue.batchPath(), "{\"batch\":\"id-1\",\"number\":1}\nnot the events");
    AnalyticsQueue::Next remade = queue.next();
    EXPECT_NE(remade.error.find("unreadable"), std::string::npos);
    ASSERT_TRUE(remade.batch);
    EXPECT_EQ(test::plainBatchId(remade.batch->id), "id-1");
    EXPECT_EQ(remade.batch->lines, "{\"a\":1}\n");
    // A damaged cursor could only start the numbers again: nothing is sent.
    put(queue.cursorPath(), "{\"inode\":");
    AnalyticsQueue::Next stuck = queue.next();
    EXPECT_FALSE(stuck.batch);
    EXPECT_NE(stuck.error.find("nothing is sent until it is removed"), std::string::npos);
}

TEST_F(AnalyticsQueueTest, ALineLongerThanABatchGoesAlone) {
    // This line is 309 bytes, over the limit of 100, and must be neither cut nor skipped; the
    // short line after it waits for its own batch.
    std::string longLine = "{\"a\":\"" + std::string(300, 'x') + "\"}\n";
    append(longLine + "{\"b\":1}\n");
    AnalyticsQueue queue(file, "id", {10, 100});
    AnalyticsQueue::Next next = queue.next();
    ASSERT_TRUE(next.batch);
    EXPECT_EQ(next.batch->lines, longLine);
    EXPECT_EQ(queue.commit(*next.batch), "");
    EXPECT_EQ(queue.next().batch->lines, "{\"b\":1}\n");
}

// The cursor names its file by the generation in the file's first line: an
// inode number handed on to a newer file, a cursor inside a line, a file
// copied back under another inode never make a batch skip events or start
// inside a line.
TEST_F(AnalyticsQueueTest, TheCursorFindsItsFileByGenerationAndOnlyEverALineStart) {
    const fs::path older = file.string() + ".1";
    const std::string a = "{\"event\":\"a1\"}\n{\"event\":\"a2\"}\n";
    const std::string b = "{\"event\":\"b1\"}\n{\"event\":\"b2\"}\n";
    struct Case {
        const char* name;
        // The cursor's generation, whether it names the newer file's inode
        // (else the older's), and its offset past the file's first line.
        std::uint64_t generation;
        bool newerInode;
        std::uint64_t offset;
        std::string first;
    };
    const std::vector<Case> cases = {
        {"rotated away, its inode now the newer file's", 1, true, 5, "{\"event\":\"a1\"}\n"},
        {"rotated away, its inode now the older file's", 1, false, 15, "{\"event\":\"a1\"}\n"},
        {"in the older file after its first line", 2, false, 15, "{\"event\":\"a2\"}\n"},
        {"at the older file's end", 2, false, 30, "{\"event\":\"b1\"}\n"},
        {"inside a line of the newer file", 3, true, 5, "{\"event\":\"b1\"}\n"},
        {"in the newer file, after its first line", 3, true, 15, "{\"event\":\"b2\"}\n"},
        {"in a copy of the older file", 2, true, 15, "{\"event\":\"a1\"}\n"},
        {"at the newer file's end", 3, true, 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        test::appendToAnalyticsFile(older, a, 2);
        test::appendToAnalyticsFile(file, b, 3);
        const fs::path& named = c.newerInode ? file : older;
        struct stat st {};
        ASSERT_EQ(::stat(named.c_str(), &st), 0);
        const std::uint64_t start = analyticsFileHeader(c.newerInode ? 3 : 2).size();
        put(dir / "analytics.jsonl.sent", "{\"generation\":" + std::to_string(c.generation) +
                                              ",\"inode\":" + std::to_string(st.st_ino) +
                                              ",\"offset\":" + std::to_string(start + c.offset) +
                                              ",\"next\":4,\"epoch\":\"0123456789abcdef\"}\n");
        AnalyticsQueue queue(file, "id", {1, 1024});
        AnalyticsQueue::Next next = queue.next();
        if (c.first.empty()) {
            EXPECT_FALSE(next.batch) << next.batch->lines;
            continue;
        }
        ASSERT_TRUE(next.batch) << next.error;
        EXPECT_EQ(next.batch->lines, c.first);
        EXPECT_EQ(next.batch->id, "id-0123456789abcdef-4");
    }
}

// Batch ids never come back: not once the queue's files are cleared, nor
// for another file of the same installation.
TEST_F(AnalyticsQueueTest, BatchIdsNeverRepeatForOneInstallation) {
    const fs::path other = dir / "other.jsonl";
    std::set<std::string> ids;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const fs::path& events : {file, other}) {
            fs::remove(fs::path(events.string() + ".sent"));
            test::appendToAnalyticsFile(events, "{\"event\":\"e\"}\n");
            AnalyticsQueue queue(events, "install", {});
            AnalyticsQueue::Next next = queue.next();
            ASSERT_TRUE(next.batch) << next.error;
            EXPECT_EQ(test::plainBatchId(next.batch->id), "install-1");
            EXPECT_TRUE(ids.insert(next.batch->id).second) << next.batch->id << " came again";
            ASSERT_EQ(queue.commit(*next.batch), "");
        }
    }
}

// Halving keeps every event: the first half goes under a new number, the
// rest after it from the batch file itself, and a kill between any two steps
// sends each event once.
TEST_F(AnalyticsQueueTest, AHalvedBatchKeepsItsOtherHalfToSendNext) {
    append("{\"e\":0}\n{\"e\":1}\n{\"e\":2}\n{\"e\":3}\n{\"e\":4}\n");
    AnalyticsQueue queue(file, "id", {4, 1024});
    AnalyticsBatch whole = *queue.next().batch;
    ASSERT_EQ(whole.count, 4u);
    std::string error;
    std::optional<AnalyticsBatch> half = queue.halve(whole, error);
    ASSERT_TRUE(half) << error;
    EXPECT_EQ(half->lines, "{\"e\":0}\n{\"e\":1}\n");
    EXPECT_EQ(test::plainBatchId(half->id), "id-2");
    // The halved batch is the kept one from now on.
    EXPECT_EQ(queue.next().batch->id, half->id);
    std::optional<AnalyticsBatch> quarter = queue.halve(*half, error);
    ASSERT_TRUE(quarter);
    EXPECT_FALSE(queue.halve(*quarter, error)) << "one event is not halved";
    // As if the events file were gone meanwhile: the rest comes from the batch.
    fs::remove(file);
    ASSERT_EQ(queue.commit(*quarter), "");
    AnalyticsBatch rest = *queue.next().batch;
    EXPECT_EQ(rest.lines, "{\"e\":1}\n{\"e\":2}\n{\"e\":3}\n");
    EXPECT_EQ(test::plainBatchId(rest.id), "id-4");
    ASSERT_EQ(queue.commit(rest), "");
    EXPECT_FALSE(queue.next().batch);
}

// A bound a 413 taught is kept with the cursor, and doubles again after 64
// full batches taken in a row in one session.
TEST_F(AnalyticsQueueTest, ALearnedBatchBoundOutlivesTheQueueAndGrowsBackSlowly) {
    std::string events;
    for (int i = 0; i < 200; ++i) {
        events += "{\"e\":" + std::to_string(i) + "}\n";
    }
    append(events);
    std::vector<std::size_t> sizes;
    {
        AnalyticsQueue queue(file, "id", {4, 1 << 20});
        queue.limitLines(1);
        for (int i = 0; i < 10; ++i) {
            AnalyticsBatch batch = *queue.next().batch;
            sizes.push_back(batch.count);
            ASSERT_EQ(queue.commit(batch), "");
        }
    }
    AnalyticsQueue later(file, "id", {4, 1 << 20});
    for (;;) {
        AnalyticsQueue::Next next = later.next();
        if (!next.batch) {
            break;
        }
        sizes.push_back(next.batch->count);
        ASSERT_EQ(later.commit(*next.batch), "");
    }
    // Ten in the first session, 64 in a row in the next, then twice as
    // many for the rest (of 200).
    std::vector<std::size_t> expected(10 + 64, 1);
    expected.insert(expected.end(), (200 - 74) / 2, 2);
    EXPECT_EQ(sizes, expected);
}

}  // namespace
}  // namespace pillars
