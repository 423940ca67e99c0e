#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pillars {

// Events read from the analytics file to go to the collector as one request.
struct AnalyticsBatch {
    // "PREFIX-NUMBER": the same every time this batch is sent, and never
    // given to another batch of the same installation.
    std::string id;
    std::uint64_t number = 0;
    // The file (by inode) and the byte range its lines came from.
    std::uint64_t inode = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    // The events as the file holds them, each ending in a newline.
    std::string lines;
    std::size_t count = 0;
};

struct AnalyticsBatchLimits {
    std::size_t maxLines = 500;
    // Of the events before compression; a single longer line still goes
    // alone.
    std::size_t maxBytes = 256 * 1024;
};

// The analytics file read as a queue for the collector. The events file is
// never changed here; two small files beside it keep the queue's state:
//
//   FILE.sent    the cursor: the inode and byte offset up to which every
//                event is known to be taken, and the number of the next batch
//   FILE.batch   the batch being sent, until the collector has taken it
//
// Both are written to a temporary file, synced and renamed into place (and
// their folder synced), so either is whole or absent whatever moment the
// game is killed. A batch is written before it is first sent and sent again
// unchanged, under the same id, until it is taken; only then does the cursor
// move past it, and only then is the batch file removed. The cursor follows
// the file by inode across its rotation to FILE.1.
class AnalyticsQueue {
public:
    // `idPrefix` starts every batch id (the installation's id).
    AnalyticsQueue(std::filesystem::path eventsFile, std::string idPrefix, AnalyticsBatchLimits limits = {});
    ~AnalyticsQueue();
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    // One sender at a time: two copies of the game would number different
    // batches alike. True while this queue holds FILE.sent.lock (an flock,
    // taken here if free, kept until the queue goes or the process ends).
    bool claim();

    struct Next {
        std::optional<AnalyticsBatch> batch;
        // Why the queue could not be read or kept; empty when all is well.
        std::string error;
    };
    // The batch to send: the kept one, else one made of the events not yet
    // taken (written and synced before it is returned); none when every
    // event has been taken.
    Next next();
    // The collector has taken `batch` (or refused it for good): the cursor
    // moves past it and the batch file goes. Returns why that failed, or "".
    std::string commit(const AnalyticsBatch& batch);

    std::filesystem::path cursorPath() const;
    std::filesystem::path batchPath() const;

    // Called after each step that changes the disk: "batch written",
    // "cursor written", "batch removed". Tests stop the process there.
    std::function<void(std::string_view step)> onStep;

private:
    struct Cursor {
        std::uint64_t inode = 0;
        std::uint64_t offset = 0;
        std::uint64_t next = 1;
    };
    Cursor readCursor(std::string& error);
    std::optional<AnalyticsBatch> readKeptBatch(std::string& error);
    std::optional<AnalyticsBatch> makeBatch(const Cursor& cursor, std::string& error);
    void step(std::string_view name) const;

    std::filesystem::path events_;
    std::string idPrefix_;
    AnalyticsBatchLimits limits_;
    int lockFd_ = -1;
};

}  // namespace pillars
