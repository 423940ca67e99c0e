/*
 * Measures a running session: the time of each frame to a file, a progress bar, and how far
 * resident memory grows. begin() comes first, since it starts the clock and opens the file;
 * frameDone() follows each frame, and end() draws the last bar, prints the memory line and closes
 * the file. A failed write does not interrupt the session but is remembered and makes end() return
 * false.
 */
#include "app/SessionMeter.h"

#include <algorithm>
#include <cinttypes>
#include <ostream>
#include <string>

#include "core/ProcessMemory.h"

namespace pillars {
namespace {

constexpr int kBarWidth = 30;
// Redrawing the bar costs a write to the terminal; a few times a second is
// plenty, and the clock is only looked at every so many frames.
constexpr std::uint64_t kFramesBetweenLooks = 4096;
constexpr auto kBetweenDraws = std::chrono::milliseconds(200);

// An unknown size prints as "-", so that it cannot be mistaken for zero.
std::string kib(std::optional<std::uint64_t> bytes) {
    return bytes ? std::to_string(*bytes / 1024) : std::string("-");
}

std::string mib(std::optional<std::uint64_t> bytes) {
    if (!bytes) {
        return "-";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f MiB", static_cast<double>(*bytes) / (1024.0 * 1024.0));
    return buffer;
}

}  // namespace

SessionMeter::SessionMeter(SessionMeterDef def, std::ostream& err) : def_(std::move(def)), err_(err) {}

SessionMeter::~SessionMeter() {
    // Still open only if end() was not reached; end() clears the pointer, so the file is not
    // closed twice.
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool SessionMeter::begin() {
    started_ = std::chrono::steady_clock::now();
    // Set one interval back, so that the first look at the clock may already redraw.
    lastDraw_ = started_ - kBetweenDraws;
    if (def_.frameTimes) {
        file_ = std::fopen(def_.frameTimes->c_str(), "wb");
        if (file_ == nullptr) {
            return false;
        }
        // A big buffer: a million lines go out in a few hundred writes.
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
        if (std::fputs("# frame microseconds (wall time of each step)\n", file_) < 0) {
            fileFailed_ = true;
        }
    }
    if (def_.progress) {
        drawBar(0);
    }
    return true;
}

void SessionMeter::frameDone(std::uint64_t frame, std::chrono::nanoseconds took) {
    if (file_ != nullptr && !fileFailed_) {
        double micros = static_cast<double>(took.count()) / 1000.0;
        if (std::fprintf(file_, "%" PRIu64 " %.3f\n", frame, micros) < 0) {
            fileFailed_ = true;
        }
    }
    // Frames count from 0, so after frame 4095 there are 4096 done and the clock is looked at.
    std::uint64_t done = frame + 1;
    // A session shorter than the baseline frame takes it at its last frame: with a baseline at
    // 5000 and 1000 frames, at 1000.
    if (def_.memoryReport && !baselineBytes_ && done == std::min(def_.baselineFrame, def_.frames)) {
        takeBaseline();
    }
    if (def_.progress && done % kFramesBetweenLooks == 0) {
        auto now = std::chrono::steady_clock::now();
        if (now - lastDraw_ >= kBetweenDraws) {
            lastDraw_ = now;
            drawBar(done);
        }
    }
}

void SessionMeter::takeBaseline() {
    baselineBytes_ = residentBytes();
    baselineAt_ = std::min(def_.baselineFrame, def_.frames);
}

bool SessionMeter::end(std::uint64_t framesRun) {
    if (def_.progress) {
        drawBar(framesRun);
        err_ << "\n";
    }
    if (def_.memoryReport) {
        // A session that ended early (the game was left) has its baseline
        // at its end.
        if (!baselineBytes_) {
            takeBaseline();
            // Must follow takeBaseline(), which records the planned frame rather than the one
            // reached.
            baselineAt_ = framesRun;
        }
        std::optional<std::uint64_t> endBytes = residentBytes();
        std::string growth = "-";
        if (baselineBytes_ && endBytes) {
            // Signed, since memory can shrink: from 10240 KiB to 8192 KiB gives -2048.
            auto change = static_cast<std::int64_t>(*endBytes) - static_cast<std::int64_t>(*baselineBytes_);
            growth = std::to_string(change / 1024);
        }
        err_ << kMemoryPrefix << "resident_kib_after_" << baselineAt_ << "=" << kib(baselineBytes_)
             << " resident_kib_at_end=" << kib(endBytes) << " growth_kib=" << growth << "\n";
    }
    bool ok = true;
    if (file_ != nullptr) {
        // Buffered lines may fail only when they are flushed. The close comes first in the next
        // condition, so it happens even after a failure.
        ok = !fileFailed_ && std::fflush(file_) == 0;
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
    }
    return ok;
}

void SessionMeter::drawBar(std::uint64_t done) {
    // At least 1, so that a session of no frames does not divide by zero.
    std::uint64_t total = std::max<std::uint64_t>(def_.frames, 1);
    double share = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    int filled = static_cast<int>(share * kBarWidth);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    char line[160];
    // The carriage return draws over the previous bar. Half way, 15 marks are padded with blanks
    // to 30 columns.
    std::snprintf(line, sizeof line, "\r[%-*s] %3d%%  %" PRIu64 "/%" PRIu64 " frames  %.1f s  resident %s  ",
                  kBarWidth, std::string(static_cast<std::size_t>(filled), '#').c_str(),
                  static_cast<int>(share * 100.0), done, def_.frames, seconds, mib(residentBytes()).c_str());
    err_ << line << std::flush;
}

}  // namespace pillars
