#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pillars {

// What the first line of an analytics file says it is. Every file the game
// begins starts with its own line,
//
//   {"pillars_analytics_queue":1,"generation":7}
//
// whose generation is one more than that of any file or queue state beside
// it, so that no two of its files are ever taken for one another (an inode
// number is handed to the next new file as soon as the last is gone). A file
// written before these lines existed starts with an event line of ours and
// counts as generation 0. Any other file is someone else's: it is neither
// written, nor cut back, nor sent.
struct AnalyticsFileHead {
    enum class Kind {
        Empty,       // nothing in it yet
        Queue,       // our first line, whole
        TornHeader,  // only the start of our first line (a kill or a full disk while it was written)
        Legacy,      // an event line of ours, from before the first lines
        Foreign,     // anything else
    };
    Kind kind = Kind::Empty;
    std::uint64_t generation = 0;
    // Where the events begin: past the first line of a Queue file, else 0.
    std::uint64_t eventsStart = 0;
};

// The first line of a file of `generation`, with its newline.
std::string analyticsFileHeader(std::uint64_t generation);
// Reads what `fd` (open for reading, at any position) begins with.
AnalyticsFileHead readAnalyticsFileHead(int fd);

// Events read from the analytics file to go to the collector as one request.
struct AnalyticsBatch {
    // "PREFIX-EPOCH-NUMBER": the same every time this batch is sent, and
    // never given to another batch of the same installation.
    std::string id;
    std::uint64_t number = 0;
    // The queue's own random part of its batch ids (see AnalyticsQueue).
    std::string epoch;
    // The file (by generation, and inode) and the byte range its lines came
    // from.
    std::uint64_t generation = 0;
    std::uint64_t inode = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    // The events as the file holds them, each ending in a newline.
    std::string lines;
    std::size_t count = 0;
    // The lines kept after these (from `to` on) when a batch was halved:
    // they go next, from the batch file, whatever became of the events file.
    std::string rest;
    std::size_t restCount = 0;
};

struct AnalyticsBatchLimits {
    std::size_t maxLines = 500;
    // Of the events before compression; a single longer line still goes
    // alone.
    std::size_t maxBytes = 256 * 1024;
};

// The analytics file read as a queue for the collector. The events files
// (FILE and the rotated FILE.1) are never changed here; two small files
// beside them keep the queue's state:
//
//   FILE.sent    the cursor: the generation, inode and byte offset up to
//                which every event is known to be taken, the epoch and the
//                number of the next batch
//   FILE.batch   the batch being sent, until the collector has taken it
//
// Both are written to a temporary file, synced and renamed into place (and
// their folder synced), so either is whole or absent whatever moment the
// game is killed. A batch is written before it is first sent and sent again
// unchanged, under the same id, until it is taken; only then does the cursor
// move past it, and only then is the batch file removed. The cursor follows
// its file by the generation in the file's first line (checked with the
// inode) across rotations, and a batch always starts at the start of a line.
//
// Batch ids are PREFIX-EPOCH-NUMBER: the epoch is drawn at random when the
// queue has no cursor yet, so a cleared queue folder or another file of the
// same installation never numbers a batch as one sent before.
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
    // taken, at most `maxLines` of them (0: the limits' own), written and
    // synced before it is returned; none when every event has been taken.
    Next next(std::size_t maxLines = 0);
    // The collector has taken `batch` (or refused it for good): the cursor
    // moves past it and the batch file goes. Returns why that failed, or "".
    std::string commit(const AnalyticsBatch& batch);
    // No new batch holds more than `lines` events from now on, in this
    // session and the next (kept with the cursor): the collector refused a
    // larger one as too large. After 64 full batches taken in a row (in one
    // session) the bound doubles, so that a collector whose limit was raised gets larger
    // batches again.
    void limitLines(std::size_t lines);

    // The first half of `batch`'s lines as a batch of its own, under a new
    // number, kept in its place with the other half (and any rest) to go
    // after it; none when it holds one line only (or the new batch could not
    // be kept: `error` says why).
    std::optional<AnalyticsBatch> halve(const AnalyticsBatch& batch, std::string& error);

    std::filesystem::path cursorPath() const;
    std::filesystem::path batchPath() const;

    // The highest generation of any file or queue state beside
    // `eventsFile`: a new file is given one more.
    static std::uint64_t newestGeneration(const std::filesystem::path& eventsFile);
    // The events of the rotated file (open as `olderFd`) that the queue has
    // not taken yet, counted by lines: what a rotation that replaced it now
    // would lose. 0 when no collector has ever been sent this file's events.
    static std::uint64_t untakenLines(const std::filesystem::path& eventsFile, int olderFd);
    // Held (exclusively) by the writer while it rotates, and (shared) by the
    // queue while it picks the events of a batch, so that the count above
    // and the batch agree. Returns a descriptor to close, or -1.
    static int lockRotation(const std::filesystem::path& eventsFile, bool exclusive);

    // Called after each step that changes the disk: "batch written",
    // "cursor written", "batch removed". Tests stop the process there.
    std::function<void(std::string_view step)> onStep;

private:
    struct Cursor {
        std::uint64_t generation = 0;
        std::uint64_t inode = 0;
        std::uint64_t offset = 0;
        std::uint64_t next = 1;
        std::string epoch;
        // The most events a batch may hold, as a 413 taught; 0: no bound.
        std::uint64_t mostLines = 0;
        bool present = false;
    };
    Cursor readCursor(std::string& error);
    std::optional<AnalyticsBatch> readKeptBatch(std::string& error);
    std::optional<AnalyticsBatch> makeBatch(const Cursor& cursor, std::size_t maxLines, std::string& error);
    std::string keepBatch(const AnalyticsBatch& batch);
    void step(std::string_view name) const;

    std::filesystem::path events_;
    std::string idPrefix_;
    AnalyticsBatchLimits limits_;
    // Drawn once while there is no cursor, until one is written.
    std::string freshEpoch_;
    // limitLines' bound, and the one the cursor last held; 0: none.
    std::uint64_t mostLines_ = 0;
    // Full batches taken in a row under that bound.
    std::uint64_t fullTaken_ = 0;
    int lockFd_ = -1;
};

}  // namespace pillars
