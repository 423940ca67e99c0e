#include "services/AnalyticsQueue.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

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

// An events file opened for reading, with what fstat says of it.
struct OpenEvents {
    explicit OpenEvents(int descriptor) : fd(descriptor) {}
    ~OpenEvents() { ::close(fd); }
    OpenEvents(const OpenEvents&) = delete;
    OpenEvents& operator=(const OpenEvents&) = delete;
    int fd;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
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

}  // namespace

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

std::filesystem::path AnalyticsQueue::cursorPath() const {
    std::filesystem::path path = events_;
    return path += ".sent";
}

std::filesystem::path AnalyticsQueue::batchPath() const {
    std::filesystem::path path = events_;
    return path += ".batch";
}

void AnalyticsQueue::step(std::string_view name) const {
    if (onStep) {
        onStep(name);
    }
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
        // Starting again from nothing would reuse batch numbers the collector
        // has seen; sending nothing loses nothing.
        error = cursorPath().string() +
                " is unreadable; nothing is sent until it is removed (all kept events then go again)";
        return cursor;
    }
    cursor.inode = doc["inode"].get<std::uint64_t>();
    cursor.offset = doc["offset"].get<std::uint64_t>();
    cursor.next = doc["next"].get<std::uint64_t>();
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
        batch.inode = header["inode"].get<std::uint64_t>();
        batch.from = header["from"].get<std::uint64_t>();
        batch.to = header["to"].get<std::uint64_t>();
        batch.count = header["lines"].get<std::size_t>();
        batch.lines = text->substr(headerEnd + 1);
        std::size_t counted = 0;
        ok = batch.to >= batch.from && batch.lines.size() == batch.to - batch.from && batch.count > 0 &&
             wholeLines(batch.lines, batch.count, counted) == batch.lines.size() && counted == batch.count;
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

std::optional<AnalyticsBatch> AnalyticsQueue::makeBatch(const Cursor& cursor, std::string& error) {
    std::filesystem::path olderPath = events_;
    olderPath += ".1";
    std::unique_ptr<OpenEvents> current = openEvents(events_);
    std::unique_ptr<OpenEvents> older = openEvents(olderPath);
    OpenEvents* source = nullptr;
    std::uint64_t offset = 0;
    if (cursor.inode != 0 && current && current->inode == cursor.inode) {
        source = current.get();
        offset = cursor.offset;
    } else if (cursor.inode != 0 && older && older->inode == cursor.inode) {
        source = older.get();
        offset = cursor.offset;
    } else {
        // A first start, or the cursor's file was rotated away twice while
        // the collector could not be reached: the oldest file kept is next.
        source = older ? older.get() : current.get();
    }
    if (source != nullptr && offset > source->size) {
        // The inode was given to a new file: it is read from its start.
        offset = 0;
    }
    if (source == older.get() && source != nullptr && offset >= source->size) {
        // The older file is all taken; the current one follows from its start.
        source = current.get();
        offset = 0;
    }
    if (source == nullptr || offset >= source->size) {
        return std::nullopt;
    }
    std::string text;
    std::size_t want = limits_.maxBytes;
    std::size_t count = 0;
    std::size_t end = 0;
    for (;;) {
        std::uint64_t left = source->size - offset;
        std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(want, left));
        text.resize(size);
        std::size_t got = 0;
        while (got < size) {
            ssize_t n = ::pread(source->fd, text.data() + got, size - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error = reason("cannot read " + events_.string());
                return std::nullopt;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        end = wholeLines(text, want > limits_.maxBytes ? 1 : limits_.maxLines, count);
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
    batch.id = idPrefix_ + "-" + std::to_string(batch.number);
    batch.inode = source->inode;
    batch.from = offset;
    batch.to = offset + end;
    batch.lines = std::move(text);
    batch.count = count;
    nlohmann::json header = {{"batch", batch.id},  {"number", batch.number}, {"inode", batch.inode},
                             {"from", batch.from}, {"to", batch.to},         {"lines", batch.count}};
    if (std::string why = writeDurably(batchPath(), header.dump() + "\n" + batch.lines); !why.empty()) {
        error = why;
        return std::nullopt;
    }
    step("batch written");
    return batch;
}

AnalyticsQueue::Next AnalyticsQueue::next() {
    Next next;
    Cursor cursor = readCursor(next.error);
    if (!next.error.empty()) {
        return next;
    }
    std::optional<AnalyticsBatch> kept = readKeptBatch(next.error);
    if (std::error_code ec; !next.error.empty() && std::filesystem::exists(batchPath(), ec)) {
        // A kept batch that cannot be read now is tried again later, never
        // replaced.
        return next;
    }
    if (kept && kept->number >= cursor.next) {
        next.batch = std::move(kept);
        return next;
    }
    if (kept) {
        // Taken, and the cursor moved past it, before the game stopped.
        ::unlink(batchPath().c_str());
    }
    next.batch = makeBatch(cursor, next.error);
    return next;
}

std::string AnalyticsQueue::commit(const AnalyticsBatch& batch) {
    nlohmann::json cursor = {{"inode", batch.inode}, {"offset", batch.to}, {"next", batch.number + 1}};
    if (std::string why = writeDurably(cursorPath(), cursor.dump() + "\n"); !why.empty()) {
        return why;
    }
    step("cursor written");
    if (::unlink(batchPath().c_str()) != 0 && errno != ENOENT) {
        return reason("cannot remove " + batchPath().string());
    }
    step("batch removed");
    return "";
}

}  // namespace pillars
