#include "services/AnalyticsQueue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pillars {
namespace {

// Larger than any batch this code writes; a bigger file is not ours.
constexpr std::size_t kMostKept = std::size_t{64} * 1024 * 1024;

// Closes a file descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string reason(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string syncFolder(const std::filesystem::path& folder) {
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir || ::fsync(dir.get()) != 0) {
        return reason("cannot sync " + folder.string());
    }
    return "";
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t wrote = ::write(fd, data.data(), data.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// Whole or not at all: a temporary file, synced, renamed over `path`, and
// the folder synced so that the rename itself survives a power cut.
std::string writeDurably(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) {
            return reason("cannot write " + temporary.string());
        }
        if (!writeAll(fd.get(), content) || ::fsync(fd.get()) != 0) {
            std::string why = reason("cannot write " + temporary.string());
            ::unlink(temporary.c_str());
            return why;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::string why = reason("cannot rename " + temporary.string());
        ::unlink(temporary.c_str());
        return why;
    }
    return syncFolder(path.parent_path());
}

// A small file of our own, or nothing when it is absent; `error` is set
// when it is there but cannot be read.
std::optional<std::string> readSmall(const std::filesystem::path& path, std::string& error) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno != ENOENT) {
            error = reason("cannot read " + path.string());
        }
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > kMostKept) {
        error = path.string() + " is not a file of the game's";
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::pread(fd.get(), text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = reason("cannot read " + path.string());
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    return text;
}

constexpr std::string_view kHeaderStart = "{\"pillars_analytics_queue\":";
// Full batches taken in a row under a bound a 413 taught before the bound
// is doubled again.
constexpr std::uint64_t kFullBatchesBeforeGrowing = 64;
// A first line longer than this is no line of ours.
constexpr std::size_t kHeadBytes = 4096;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::string drawEpoch() {
    std::random_device device;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(device()),
                  static_cast<unsigned>(device()));
    return text;
}

bool readAt(int fd, std::string& text, std::uint64_t offset, std::size_t size) {
    text.resize(size);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, text.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return true;
}

// An events file opened for reading, with what fstat and its first line say
// of it.
struct OpenEvents {
    explicit OpenEvents(int descriptor) : fd(descriptor) {}
    ~OpenEvents() { ::close(fd); }
    OpenEvents(const OpenEvents&) = delete;
    OpenEvents& operator=(const OpenEvents&) = delete;
    int fd;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    AnalyticsFileHead head;
};

std::unique_ptr<OpenEvents> openEvents(const std::filesystem::path& path) {
    // Never a link or a pipe: the same rule as the writer's.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    auto file = std::make_unique<OpenEvents>(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    file->inode = static_cast<std::uint64_t>(st.st_ino);
    file->size = static_cast<std::uint64_t>(st.st_size);
    file->head = readAnalyticsFileHead(fd);
    return file;
}

// The end of the whole lines from the start of `text`, at most `maxLines`
// of them; 0 when not even one line is whole.
std::size_t wholeLines(std::string_view text, std::size_t maxLines, std::size_t& count) {
    std::size_t end = 0;
    count = 0;
    while (count < maxLines) {
        std::size_t newline = text.find('\n', end);
        if (newline == std::string_view::npos) {
            break;
        }
        end = newline + 1;
        ++count;
    }
    return end;
}

std::size_t countLines(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += c == '\n' ? 1 : 0;
    }
    return count;
}

std::uint64_t unsignedField(const nlohmann::json& doc, const char* name, std::uint64_t missing = 0) {
    auto it = doc.find(name);
    return it != doc.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : missing;
}

// Where the queue stands: the first event not safely kept (in the batch
// file, or taken), as the queue files beside `events` say.
struct Position {
    std::uint64_t generation = 0;
    std::uint64_t inode = 0;
    std::uint64_t offset = 0;
};

std::optional<nlohmann::json> readJsonHead(const std::filesystem::path& path, std::string* body = nullptr) {
    std::string error;
    std::optional<std::string> text = readSmall(path, error);
    if (!text) {
        return std::nullopt;
    }
    std::size_t end = text->find('\n');
    nlohmann::json doc = nlohmann::json::parse(
        std::string_view(*text).substr(0, end == std::string::npos ? text->size() : end), nullptr, false);
    if (!doc.is_object()) {
        return std::nullopt;
    }
    if (body != nullptr) {
        *body = end == std::string::npos ? std::string() : text->substr(end + 1);
    }
    return doc;
}

std::filesystem::path besides(const std::filesystem::path& events, const char* suffix) {
    std::filesystem::path path = events;
    return path += suffix;
}

}  // namespace

std::string analyticsFileHeader(std::uint64_t generation) {
    return std::string(kHeaderStart) + "1,\"generation\":" + std::to_string(generation) + "}\n";
}

AnalyticsFileHead readAnalyticsFileHead(int fd) {
    AnalyticsFileHead head;
    std::string text;
    if (!readAt(fd, text, 0, kHeadBytes)) {
        head.kind = AnalyticsFileHead::Kind::Foreign;
        return head;
    }
    if (text.empty()) {
        return head;
    }
    std::size_t newline = text.find('\n');
    if (newline == std::string::npos) {
        // A first line still being written, or cut short: ours only if it is
        // the start of one of our lines (and the whole file).
        bool whole = text.size() < kHeadBytes;
        if (whole && (startsWith(kHeaderStart, text) || startsWith(text, kHeaderStart))) {
            head.kind = AnalyticsFileHead::Kind::TornHeader;
        } else if (whole && (startsWith("{\"time\":\"", text) || startsWith(text, "{\"time\":\""))) {
            head.kind = AnalyticsFileHead::Kind::Legacy;
        } else {
            head.kind = AnalyticsFileHead::Kind::Foreign;
        }
        return head;
    }
    std::string_view line = std::string_view(text).substr(0, newline);
    nlohmann::json doc = nlohmann::json::parse(line, nullptr, false);
    head.kind = AnalyticsFileHead::Kind::Foreign;
    if (!doc.is_object()) {
        return head;
    }
    if (startsWith(line, kHeaderStart)) {
        std::uint64_t generation = unsignedField(doc, "generation");
        if (unsignedField(doc, "pillars_analytics_queue") == 1 && generation > 0) {
            head.kind = AnalyticsFileHead::Kind::Queue;
            head.generation = generation;
            head.eventsStart = newline + 1;
        }
        return head;
    }
    auto time = doc.find("time");
    auto event = doc.find("event");
    if (time != doc.end() && time->is_string() && event != doc.end() && event->is_string()) {
        head.kind = AnalyticsFileHead::Kind::Legacy;
    }
    return head;
}

AnalyticsQueue::AnalyticsQueue(std::filesystem::path eventsFile, std::string idPrefix,
                               AnalyticsBatchLimits limits)
    : events_(std::move(eventsFile)), idPrefix_(std::move(idPrefix)), limits_(limits) {
    if (limits_.maxLines == 0) {
        limits_.maxLines = 1;
    }
    if (limits_.maxBytes == 0) {
        limits_.maxBytes = 1;
    }
}

AnalyticsQueue::~AnalyticsQueue() {
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

bool AnalyticsQueue::claim() {
    if (lockFd_ >= 0) {
        return true;
    }
    std::filesystem::path path = cursorPath();
    path += ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    return true;
}

int AnalyticsQueue::lockRotation(const std::filesystem::path& eventsFile, bool exclusive) {
    std::filesystem::path path = besides(eventsFile, ".rotation.lock");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::filesystem::path AnalyticsQueue::cursorPath() const { return besides(events_, ".sent"); }

std::filesystem::path AnalyticsQueue::batchPath() const { return besides(events_, ".batch"); }

void AnalyticsQueue::step(std::string_view name) const {
    if (onStep) {
        onStep(name);
    }
}

std::uint64_t AnalyticsQueue::newestGeneration(const std::filesystem::path& eventsFile) {
    std::uint64_t newest = 0;
    for (const char* suffix : {"", ".1"}) {
        if (std::unique_ptr<OpenEvents> file = openEvents(besides(eventsFile, suffix))) {
            newest = std::max(newest, file->head.generation);
        }
    }
    for (const char* suffix : {".sent", ".batch"}) {
        if (std::optional<nlohmann::json> doc = readJsonHead(besides(eventsFile, suffix))) {
            newest = std::max(newest, unsignedField(*doc, "generation"));
        }
    }
    return newest;
}

std::uint64_t AnalyticsQueue::untakenLines(const std::filesystem::path& eventsFile, int olderFd) {
    AnalyticsFileHead head = readAnalyticsFileHead(olderFd);
    struct stat st {};
    if ((head.kind != AnalyticsFileHead::Kind::Queue && head.kind != AnalyticsFileHead::Kind::Legacy) ||
        ::fstat(olderFd, &st) != 0) {
        return 0;
    }
    Position at;
    std::string kept;
    if (std::optional<nlohmann::json> batch = readJsonHead(besides(eventsFile, ".batch"), &kept)) {
        at = {unsignedField(*batch, "generation"), unsignedField(*batch, "inode"),
              unsignedField(*batch, "from") + kept.size()};
    } else if (std::optional<nlohmann::json> cursor = readJsonHead(besides(eventsFile, ".sent"))) {
        at = {unsignedField(*cursor, "generation"), unsignedField(*cursor, "inode"),
              unsignedField(*cursor, "offset")};
    } else {
        // No collector has been sent these events: nothing is owed to one.
        return 0;
    }
    if (at.generation > head.generation) {
        return 0;
    }
    std::uint64_t from = head.eventsStart;
    if (at.generation == head.generation && at.inode == static_cast<std::uint64_t>(st.st_ino)) {
        from = std::max(from, at.offset);
    }
    std::uint64_t count = 0;
    std::string chunk;
    for (std::uint64_t offset = from; offset < static_cast<std::uint64_t>(st.st_size);) {
        if (!readAt(olderFd, chunk, offset, 64 * 1024) || chunk.empty()) {
            break;
        }
        count += countLines(chunk);
        offset += chunk.size();
    }
    return count;
}

AnalyticsQueue::Cursor AnalyticsQueue::readCursor(std::string& error) {
    Cursor cursor;
    std::optional<std::string> text = readSmall(cursorPath(), error);
    if (!text) {
        return cursor;
    }
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object() || !doc["inode"].is_number_unsigned() || !doc["offset"].is_number_unsigned() ||
        !doc["next"].is_number_unsigned() || doc["next"].get<std::uint64_t>() == 0) {
        // Starting again from nothing would send again what the collector
        // has; sending nothing loses nothing.
        error = cursorPath().string() +
                " is unreadable; nothing is sent until it is removed (all kept events then go again)";
        return cursor;
    }
    cursor.present = true;
    cursor.generation = unsignedField(doc, "generation");
    cursor.inode = doc["inode"].get<std::uint64_t>();
    cursor.offset = doc["offset"].get<std::uint64_t>();
    cursor.next = doc["next"].get<std::uint64_t>();
    if (auto epoch = doc.find("epoch"); epoch != doc.end() && epoch->is_string()) {
        cursor.epoch = epoch->get<std::string>();
    }
    cursor.mostLines = unsignedField(doc, "most_lines");
    return cursor;
}

std::optional<AnalyticsBatch> AnalyticsQueue::readKeptBatch(std::string& error) {
    std::optional<std::string> text = readSmall(batchPath(), error);
    if (!text) {
        return std::nullopt;
    }
    std::size_t headerEnd = text->find('\n');
    nlohmann::json header = nlohmann::json::parse(
        std::string_view(*text).substr(0, headerEnd == std::string::npos ? text->size() : headerEnd), nullptr,
        false);
    AnalyticsBatch batch;
    bool ok = headerEnd != std::string::npos && header.is_object() && header["batch"].is_string() &&
              header["number"].is_number_unsigned() && header["inode"].is_number_unsigned() &&
              header["from"].is_number_unsigned() && header["to"].is_number_unsigned() &&
              header["lines"].is_number_unsigned();
    if (ok) {
        batch.id = header["batch"].get<std::string>();
        batch.number = header["number"].get<std::uint64_t>();
        batch.generation = unsignedField(header, "generation");
        batch.inode = header["inode"].get<std::uint64_t>();
        batch.from = header["from"].get<std::uint64_t>();
        batch.to = header["to"].get<std::uint64_t>();
        batch.count = header["lines"].get<std::size_t>();
        batch.restCount = static_cast<std::size_t>(unsignedField(header, "rest_lines"));
        if (auto epoch = header.find("epoch"); epoch != header.end() && epoch->is_string()) {
            batch.epoch = epoch->get<std::string>();
        }
        std::string_view body = std::string_view(*text).substr(headerEnd + 1);
        ok = batch.to >= batch.from && body.size() >= batch.to - batch.from && batch.count > 0;
        if (ok) {
            batch.lines = std::string(body.substr(0, batch.to - batch.from));
            batch.rest = std::string(body.substr(batch.to - batch.from));
            std::size_t counted = 0;
            std::size_t restCounted = 0;
            ok = wholeLines(batch.lines, batch.count, counted) == batch.lines.size() &&
                 counted == batch.count &&
                 wholeLines(batch.rest, batch.restCount, restCounted) == batch.rest.size() &&
                 restCounted == batch.restCount;
        }
    }
    if (!ok) {
        // Written whole or not at all, so only someone else's hand makes it
        // so; the cursor has not moved past its events, which go again.
        error = batchPath().string() + " is unreadable; its events are read again from the events file";
        ::unlink(batchPath().c_str());
        return std::nullopt;
    }
    return batch;
}

std::string AnalyticsQueue::keepBatch(const AnalyticsBatch& batch) {
    nlohmann::json header = {{"batch", batch.id},
                             {"number", batch.number},
                             {"epoch", batch.epoch},
                             {"generation", batch.generation},
                             {"inode", batch.inode},
                             {"from", batch.from},
                             {"to", batch.to},
                             {"lines", batch.count},
                             {"rest_lines", batch.restCount}};
    if (std::string why = writeDurably(batchPath(), header.dump() + "\n" + batch.lines + batch.rest);
        !why.empty()) {
        return why;
    }
    step("batch written");
    return "";
}

std::optional<AnalyticsBatch> AnalyticsQueue::makeBatch(const Cursor& cursor, std::size_t maxLines,
                                                        std::string& error) {
    // The writer does not rotate while the events are picked, so that what
    // it counts as lost and what goes in the batch agree.
    Fd rotation(lockRotation(events_, false));
    std::vector<std::unique_ptr<OpenEvents>> files;
    for (const char* suffix : {".1", ""}) {
        std::filesystem::path path = besides(events_, suffix);
        std::unique_ptr<OpenEvents> file = openEvents(path);
        if (!file) {
            continue;
        }
        if (file->head.kind == AnalyticsFileHead::Kind::Foreign) {
            error = path.string() + " is not an analytics file of the game's; it is not sent";
            continue;
        }
        if (file->head.kind == AnalyticsFileHead::Kind::Queue ||
            file->head.kind == AnalyticsFileHead::Kind::Legacy) {
            files.push_back(std::move(file));
        }
    }
    // The cursor's file: the same generation (a file of before the first
    // lines, generation 0, is told by its inode alone).
    std::size_t start = files.size();
    std::size_t matched = files.size();
    for (std::size_t i = 0; i < files.size() && cursor.present; ++i) {
        const OpenEvents& file = *files[i];
        if (file.head.generation == cursor.generation &&
            (cursor.generation > 0 || file.inode == cursor.inode)) {
            start = matched = i;
            break;
        }
    }
    if (matched == files.size()) {
        // A first start, or the cursor's file was rotated away while the
        // collector could not be reached: the oldest file after it is next.
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!cursor.present || cursor.generation == 0 || files[i]->head.generation > cursor.generation) {
                start = i;
                break;
            }
        }
    }
    OpenEvents* source = nullptr;
    std::uint64_t offset = 0;
    for (std::size_t i = start; i < files.size(); ++i) {
        OpenEvents& file = *files[i];
        offset = file.head.eventsStart;
        if (i == matched && file.inode == cursor.inode && cursor.offset > offset) {
            offset = cursor.offset;
            // Only ever at the start of a line: the byte before it ends one.
            std::string before;
            if (offset > file.size || !readAt(file.fd, before, offset - 1, 1) || before != "\n") {
                error = cursorPath().string() + " points inside a line; " + events_.string() +
                        " is read again from its start";
                offset = file.head.eventsStart;
            }
        }
        // A file of the cursor's generation under another inode was copied
        // back: it is read again from its start (each event keeps its
        // event_id, so a collector counts it once).
        if (offset < file.size) {
            source = &file;
            break;
        }
    }
    if (source == nullptr) {
        return std::nullopt;
    }
    std::size_t lineLimit = maxLines == 0 ? limits_.maxLines : std::min(maxLines, limits_.maxLines);
    if (mostLines_ > 0) {
        lineLimit = static_cast<std::size_t>(std::min<std::uint64_t>(lineLimit, mostLines_));
    }
    std::string text;
    std::size_t want = limits_.maxBytes;
    std::size_t count = 0;
    std::size_t end = 0;
    for (;;) {
        std::uint64_t left = source->size - offset;
        std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(want, left));
        if (!readAt(source->fd, text, offset, size)) {
            error = reason("cannot read " + events_.string());
            return std::nullopt;
        }
        std::size_t got = text.size();
        end = wholeLines(text, want > limits_.maxBytes ? 1 : lineLimit, count);
        // A line longer than a batch goes alone, once it is whole.
        if (end > 0 || got < size || size == left || want >= kMostKept) {
            break;
        }
        want *= 2;
    }
    if (end == 0) {
        return std::nullopt;
    }
    text.resize(end);
    AnalyticsBatch batch;
    batch.number = cursor.next;
    if (!cursor.epoch.empty()) {
        batch.epoch = cursor.epoch;
    } else {
        if (freshEpoch_.empty()) {
            freshEpoch_ = drawEpoch();
        }
        batch.epoch = freshEpoch_;
    }
    batch.id = idPrefix_ + "-" + batch.epoch + "-" + std::to_string(batch.number);
    batch.generation = source->head.generation;
    batch.inode = source->inode;
    batch.from = offset;
    batch.to = offset + end;
    batch.lines = std::move(text);
    batch.count = count;
    if (std::string why = keepBatch(batch); !why.empty()) {
        error = why;
        return std::nullopt;
    }
    return batch;
}

AnalyticsQueue::Next AnalyticsQueue::next(std::size_t maxLines) {
    Next next;
    Cursor cursor = readCursor(next.error);
    if (!next.error.empty()) {
        return next;
    }
    if (mostLines_ == 0) {
        mostLines_ = cursor.mostLines;
    }
    std::optional<AnalyticsBatch> kept = readKeptBatch(next.error);
    if (std::error_code ec; !next.error.empty() && std::filesystem::exists(batchPath(), ec)) {
        // A kept batch that cannot be read now is tried again later, never
        // replaced.
        return next;
    }
    if (kept && kept->number >= cursor.next) {
        if (kept->epoch.empty()) {
            // Kept before batch ids had an epoch: it goes under its own id,
            // and the batches after it under the cursor's epoch.
            kept->epoch = !cursor.epoch.empty()
                              ? cursor.epoch
                              : (freshEpoch_.empty() ? freshEpoch_ = drawEpoch() : freshEpoch_);
        }
        next.batch = std::move(kept);
        return next;
    }
    if (kept) {
        // Taken, and the cursor moved past it, before the game stopped.
        ::unlink(batchPath().c_str());
    }
    next.batch = makeBatch(cursor, maxLines, next.error);
    return next;
}

void AnalyticsQueue::limitLines(std::size_t lines) {
    std::uint64_t most = std::max<std::uint64_t>(1, lines);
    mostLines_ = mostLines_ == 0 ? most : std::min(mostLines_, most);
}

std::optional<AnalyticsBatch> AnalyticsQueue::halve(const AnalyticsBatch& batch, std::string& error) {
    if (batch.count <= 1) {
        return std::nullopt;
    }
    AnalyticsBatch half = batch;
    std::size_t count = 0;
    std::size_t end = wholeLines(batch.lines, batch.count / 2, count);
    half.number = batch.number + 1;
    half.id = idPrefix_ + "-" + half.epoch + "-" + std::to_string(half.number);
    half.lines = batch.lines.substr(0, end);
    half.count = count;
    half.to = batch.from + end;
    half.rest = batch.lines.substr(end) + batch.rest;
    half.restCount = batch.count - count + batch.restCount;
    if (std::string why = keepBatch(half); !why.empty()) {
        error = why;
        return std::nullopt;
    }
    return half;
}

std::string AnalyticsQueue::commit(const AnalyticsBatch& batch) {
    if (!batch.rest.empty()) {
        // What a halving left goes next, from the batch file: written before
        // the cursor moves, so that a kill in between sends it, not this.
        AnalyticsBatch rest = batch;
        rest.number = batch.number + 1;
        rest.id = idPrefix_ + "-" + rest.epoch + "-" + std::to_string(rest.number);
        rest.from = batch.to;
        rest.to = batch.to + batch.rest.size();
        rest.lines = batch.rest;
        rest.count = batch.restCount;
        rest.rest.clear();
        rest.restCount = 0;
        if (std::string why = keepBatch(rest); !why.empty()) {
            return why;
        }
    }
    if (mostLines_ > 0 && batch.count >= mostLines_ && ++fullTaken_ >= kFullBatchesBeforeGrowing) {
        // The collector may take more again (its limit raised): a larger
        // batch is tried now and then.
        fullTaken_ = 0;
        mostLines_ = mostLines_ * 2 >= limits_.maxLines ? 0 : mostLines_ * 2;
    }
    nlohmann::json cursor = {{"generation", batch.generation},
                             {"inode", batch.inode},
                             {"offset", batch.to},
                             {"next", batch.number + 1},
                             {"epoch", batch.epoch}};
    if (mostLines_ > 0) {
        cursor["most_lines"] = mostLines_;
    }
    if (std::string why = writeDurably(cursorPath(), cursor.dump() + "\n"); !why.empty()) {
        return why;
    }
    step("cursor written");
    if (!batch.rest.empty()) {
        return "";
    }
    if (::unlink(batchPath().c_str()) != 0 && errno != ENOENT) {
        return reason("cannot remove " + batchPath().string());
    }
    step("batch removed");
    return "";
}

}  // namespace pillars
