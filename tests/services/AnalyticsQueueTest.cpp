/*
 * Drives an AnalyticsQueue over a real file in a temporary directory, appending JSON lines and
 * checking which batches come out. A test asks next() for a batch, compares its id and lines, and
 * hands it to commit(), after which next() moves on to later lines. The kept batch and the cursor
 * live on disk beside the events, so tests also overwrite them by hand to stand for a crash or for
 * damage.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "services/AnalyticsQueue.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

class AnalyticsQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run side by side out of each
        // other's files.
        dir = fs::temp_directory_path() / ("pillars-queue-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "analytics.jsonl";
    }
    void TearDown() override { fs::remove_all(dir); }
    void append(const std::string& text) const { std::ofstream(file, std::ios::app) << text; }
    static void put(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path dir;
    fs::path file;
};

TEST_F(AnalyticsQueueTest, APartLineWaitsAndTheKeptBatchComesBackUntilCommitted) {
    AnalyticsQueue queue(file, "id", {2, 1024});
    EXPECT_FALSE(queue.next().batch);
    // Three whole lines and the start of a fourth: a limit of two lines per batch leaves the third
    // for the next batch.
    append("{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n{\"a\":");
    AnalyticsQueue::Next first = queue.next();
    ASSERT_TRUE(first.batch) << first.error;
    EXPECT_EQ(first.batch->id, "id-1");
    EXPECT_EQ(first.batch->lines, "{\"a\":1}\n{\"a\":2}\n");
    // Not taken yet: the same batch, also for a queue of a later start.
    AnalyticsQueue again(file, "other", {5, 1024});
    ASSERT_TRUE(again.next().batch);
    // The later queue brings another id prefix and room for five lines, yet must hand out id-1
    // with its two lines unchanged.
    EXPECT_EQ(again.next().batch->id, "id-1");
    EXPECT_EQ(again.next().batch->lines, first.batch->lines);

    EXPECT_EQ(queue.commit(*first.batch), "");
    AnalyticsQueue::Next second = queue.next();
    ASSERT_TRUE(second.batch);
    EXPECT_EQ(second.batch->id, "id-2");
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
        // The batch file's bytes are read before the commit, which removes the file.
        kept.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(queue.commit(batch), "");
    // As if the game stopped between moving the cursor and removing the batch.
    put(queue.batchPath(), kept);
    AnalyticsQueue::Next next = queue.next();
    ASSERT_TRUE(next.batch);
    EXPECT_EQ(next.batch->id, "id-2");
    EXPECT_EQ(next.batch->lines, "{\"a\":2}\n");
}

TEST_F(AnalyticsQueueTest, DamagedQueueFilesNeitherLoseNorRepeatEvents) {
    append("{\"a\":1}\n");
    AnalyticsQueue queue(file, "id", {});
    ASSERT_TRUE(queue.next().batch);
    // A damaged batch file is made again from the events it stood for.
    put(queue.batchPath(), "{\"batch\":\"id-1\",\"number\":1}\nnot the events");
    AnalyticsQueue::Next remade = queue.next();
    // An error text and a batch can come back together, so error alone does not mean that there is
    // nothing to send.
    EXPECT_NE(remade.error.find("unreadable"), std::string::npos);
    ASSERT_TRUE(remade.batch);
    EXPECT_EQ(remade.batch->id, "id-1");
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

}  // namespace
}  // namespace pillars
