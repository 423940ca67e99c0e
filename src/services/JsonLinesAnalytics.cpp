#include "services/JsonLinesAnalytics.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "services/AnalyticsQueue.h"
#include "storage/PreferencePath.h"

namespace pillars {

const char* dependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

namespace {

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string isoTime(double seconds) {
    auto whole = static_cast<std::time_t>(seconds);
    int millis = static_cast<int>((seconds - static_cast<double>(whole)) * 1000.0);
    std::tm tm{};
    gmtime_r(&whole, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}

// Cuts `fd` back to the end of its last whole line. The reason of a
// failure, or "".
std::string cutToWholeLines(int fd, off_t end) {
    off_t keep = end;
    char buffer[4096];
    while (keep > 0) {
        off_t from = keep > static_cast<off_t>(sizeof buffer) ? keep - static_cast<off_t>(sizeof buffer) : 0;
        ssize_t got = ::pread(fd, buffer, static_cast<std::size_t>(keep - from), from);
        if (got != keep - from) {
            return got < 0 ? std::strerror(errno) : "it could not be read back";
        }
        off_t newline = -1;
        for (off_t i = got - 1; i >= 0; --i) {
            if (buffer[i] == '\n') {
                newline = from + i;
                break;
            }
        }
        if (newline >= 0) {
            keep = newline + 1;
            break;
        }
        keep = from;
    }
    if (keep != end && ::ftruncate(fd, keep) != 0) {
        return std::strerror(errno);
    }
    return "";
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file, AnalyticsFileSettings settings)
    : file_(std::move(file)), settings_(std::move(settings)) {
    if (!settings_.write) {
        settings_.write = [](int fd, const char* data, std::size_t size) {
            return static_cast<long>(::write(fd, data, size));
        };
    }
    std::random_device device;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
        eventIdPrefix_ += part;
    }
    writer_ = std::thread([this] { writerLoop(); });
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
    closeFile();
}

std::filesystem::path JsonLinesAnalytics::defaultPath() { return defaultPath(processEnvironment); }

std::filesystem::path JsonLinesAnalytics::defaultPath(const EnvironmentLookup& lookup) {
    // The same rule as the store's; with no home folder there is nowhere to
    // write, and the client says it is unavailable.
    std::optional<std::filesystem::path> folder = gameFolder(GameFolder::State, lookup);
    return folder ? *folder / "analytics.jsonl" : std::filesystem::path();
}

void JsonLinesAnalytics::checkDependencies(std::function<void(DependencyStatus)> done) {
    pendingChecks_.push_back(std::move(done));
}

void JsonLinesAnalytics::pump() {
    if (pendingChecks_.empty()) {
        return;
    }
    // The client works when it has somewhere to write.
    DependencyStatus status =
        file_.empty() ? DependencyStatus::UnavailableOther : DependencyStatus::Available;
    auto checks = std::move(pendingChecks_);
    pendingChecks_.clear();
    for (auto& done : checks) {
        done(status);
    }
}

void JsonLinesAnalytics::setUserProperty(const std::string& name, const std::string& value) {
    for (auto& [n, v] : properties_) {
        if (n == name) {
            v = value;
            return;
        }
    }
    properties_.emplace_back(name, value);
}

std::string JsonLinesAnalytics::escape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

void JsonLinesAnalytics::logEvent(const std::string& name) {
    if (!collecting_ || file_.empty()) {
        return;
    }
    double now = wallSeconds();
    // A new session after a long enough quiet spell, as the client's own
    // session handling would count it.
    if (session_ == 0 || (lastEventAt_ >= 0.0 && now - lastEventAt_ > sessionTimeout_)) {
        ++session_;
    }
    lastEventAt_ = now;
    std::string line = "{\"event_id\":\"" + escape(nextEventId()) + "\",\"time\":\"" + isoTime(now) +
                       "\",\"event\":\"" + escape(name) + "\",\"user_id\":\"" + escape(userId_) +
                       "\",\"session\":" + std::to_string(session());
    for (const auto& [n, v] : properties_) {
        line += ",\"" + escape(n) + "\":\"" + escape(v) + "\"";
    }
    line += "}\n";
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(line));
        reportUser_ = userId_;
        reportSession_ = session();
    }
    wake_.notify_one();
}

std::string JsonLinesAnalytics::nextEventId() {
    return eventIdPrefix_ + "-" + std::to_string(eventCount_.fetch_add(1) + 1);
}

void JsonLinesAnalytics::flush() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void JsonLinesAnalytics::setWrittenListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    written_ = std::move(listener);
}

std::string JsonLinesAnalytics::openFile() {
    if (refused_) {
        return "it is not an analytics file of the game's, and is left as it is";
    }
    // The game's own folders are the player's alone.
    makePrivateFolders(file_.parent_path());
    // Not blocking, so that a pipe with no reader cannot hold the game up;
    // not following a link, so that no other file gets our lines.
    int fd = ::open(file_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return "it is not a regular file";
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        std::string why = std::strerror(errno);
        ::close(fd);
        return why;
    }
    AnalyticsFileHead head = readAnalyticsFileHead(fd);
    using Kind = AnalyticsFileHead::Kind;
    if (head.kind == Kind::Foreign) {
        // Someone else's file named by mistake: not a byte of it changes.
        ::close(fd);
        refused_ = true;
        return "it is not an analytics file of the game's (its first line is not one the game writes), "
               "and is left as it is";
    }
    if (head.kind == Kind::Legacy || head.kind == Kind::Queue) {
        // A line cut short when an earlier session ran out of disk: the next
        // line would be glued to it and neither would parse.
        if (std::string why = cutToWholeLines(fd, st.st_size); !why.empty()) {
            ::close(fd);
            return why;
        }
        if (head.kind == Kind::Queue || ::lseek(fd, 0, SEEK_END) > 0) {
            fd_ = fd;
            eventsStart_ = static_cast<long>(head.eventsStart);
            return "";
        }
        // Nothing whole was left of an older file: it starts afresh.
    }
    // A new file, or one whose first line a kill or a full disk cut short:
    // it begins with its generation line.
    std::string header = analyticsFileHeader(AnalyticsQueue::newestGeneration(file_) + 1);
    long wrote = -1;
    if (::ftruncate(fd, 0) == 0) {
        do {
            wrote = settings_.write(fd, header.data(), header.size());
        } while (wrote < 0 && errno == EINTR);
    }
    if (wrote != static_cast<long>(header.size())) {
        std::string why = wrote < 0 ? std::strerror(errno) : "the disk took only part of a line";
        // A start left behind is recognised, and cut off, at the next open.
        if (wrote > 0 && ::ftruncate(fd, 0) != 0) {
            // Left to that next open.
        }
        ::close(fd);
        return why;
    }
    fd_ = fd;
    eventsStart_ = static_cast<long>(header.size());
    return "";
}

void JsonLinesAnalytics::closeFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::string JsonLinesAnalytics::rotate() {
    closeFile();
    std::filesystem::path older = file_;
    older += ".1";
    std::uint64_t lost = 0;
    {
        // The queue picks no events while the files move.
        int lock = AnalyticsQueue::lockRotation(file_, true);
        int olderFd = ::open(older.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (olderFd >= 0) {
            lost = AnalyticsQueue::untakenLines(file_, olderFd);
            ::close(olderFd);
        }
        int renamed = std::rename(file_.c_str(), older.c_str());
        int error = errno;
        if (lock >= 0) {
            ::close(lock);
        }
        if (renamed != 0) {
            return std::string("cannot rotate it: ") + std::strerror(error);
        }
    }
    if (std::string why = openFile(); !why.empty()) {
        return why;
    }
    if (lost == 0) {
        return "";
    }
    std::string user;
    std::uint64_t session = 1;
    {
        std::lock_guard lock(mutex_);
        user = reportUser_;
        session = reportSession_;
    }
    log::line("analytics: " + std::to_string(lost) + " events that the collector had not taken were in " +
              older.string() + " when it was replaced; their number goes to the collector");
    std::string record = "{\"event_id\":\"" + escape(nextEventId()) + "\",\"time\":\"" +
                         isoTime(wallSeconds()) + "\",\"event\":\"" + kLostEvent + "\",\"user_id\":\"" +
                         escape(user) + "\",\"session\":" + std::to_string(session) +
                         ",\"lost\":" + std::to_string(lost) + "}\n";
    long wrote = 0;
    do {
        wrote = settings_.write(fd_, record.data(), record.size());
    } while (wrote < 0 && errno == EINTR);
    if (wrote != static_cast<long>(record.size())) {
        if (wrote > 0) {
            // Cut off at the next open.
            closeFile();
        }
        return "cannot record the " + std::to_string(lost) + " events lost";
    }
    return "";
}

std::string JsonLinesAnalytics::writeLine(const std::string& line) {
    if (fd_ < 0) {
        if (std::string why = openFile(); !why.empty()) {
            return why;
        }
    }
    off_t start = ::lseek(fd_, 0, SEEK_END);
    if (start < 0) {
        return std::strerror(errno);
    }
    if (start > static_cast<off_t>(eventsStart_) &&
        static_cast<std::uintmax_t>(start) + line.size() > settings_.maxBytes) {
        // One older file is kept beside it; the one before that goes.
        if (std::string why = rotate(); !why.empty()) {
            return why;
        }
        start = ::lseek(fd_, 0, SEEK_END);
        if (start < 0) {
            return std::strerror(errno);
        }
    }
    long wrote = 0;
    do {
        wrote = settings_.write(fd_, line.data(), line.size());
    } while (wrote < 0 && errno == EINTR);
    if (wrote == static_cast<long>(line.size())) {
        return "";
    }
    std::string why = wrote < 0 ? std::strerror(errno) : "the disk took only part of a line";
    // The part that went out is taken back, so the file ends on a whole line.
    if (wrote > 0 && ::ftruncate(fd_, start) != 0) {
        // Cut off at the next open instead.
        closeFile();
    }
    return why;
}

void JsonLinesAnalytics::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty() && stop_) {
            return;
        }
        std::deque<std::string> batch;
        batch.swap(queue_);
        writing_ = true;
        lock.unlock();
        std::string why;
        for (const std::string& line : batch) {
            std::string failure = writeLine(line);
            if (why.empty()) {
                why = std::move(failure);
            }
        }
        lock.lock();
        writing_ = false;
        if (!why.empty() && !failed_) {
            failed_ = true;
            log::line("analytics: cannot write to " + file_.string() + " (" + why + "); events are not kept");
        }
        if (written_) {
            written_();
        }
        drained_.notify_all();
    }
}

}  // namespace pillars
