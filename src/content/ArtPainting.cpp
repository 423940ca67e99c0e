#include "content/ArtPainting.h"

#include <algorithm>
#include <system_error>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace pillars {
namespace {

// Bands of a picture painted in parts: about as many as there are
// painters, for the skies that the first frame waits for.
constexpr int kBands = 4;

#if defined(__EMSCRIPTEN__)
constexpr bool kWorkersStartWorkers = false;
#else
constexpr bool kWorkersStartWorkers = true;
#endif

// Lowers the calling thread's priority (on Linux a thread's nice value is its
// own). Painters at the normal priority beside the window's start made
// SDL's video start and the renderer's 5 to 9 ms longer under Xvfb on a
// shared machine; at nice 10 they still take every idle core.
void behindOtherThreads() {
#if defined(__linux__)
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
}

}  // namespace

ArtPainting::ArtPainting(std::vector<ArtJob> jobs, unsigned workers, WorkerPriority priority)
    : jobs_(std::move(jobs)), ready_(jobs_.size(), false), taken_(jobs_.size(), false), priority_(priority) {
    for (std::size_t j = 0; j < jobs_.size(); ++j) {
        partsFrom_.push_back(parts_.size());
        const int rows = jobs_[j].rows;
        if (!jobs_[j].paintRows || rows < kBands) {
            parts_.push_back({j, std::nullopt, State::Waiting, {}});
            continue;
        }
        for (int b = 0; b < kBands; ++b) {
            const int first = rows * b / kBands;
            parts_.push_back({j, RowBand{first, rows * (b + 1) / kBands - first}, State::Waiting, {}});
        }
    }
    partsFrom_.push_back(parts_.size());
    const auto n = std::min<std::size_t>(workers, parts_.size());
    if (n == 0) {
        return;
    }
    auto startOthers = [this, n] {
        try {
            others_.reserve(n - 1);
            for (std::size_t t = 1; t < n; ++t) {
                others_.emplace_back([this] { work(); });
            }
        } catch (const std::system_error&) {
            // Fewer threads paint it all the same.
        }
    };
    // The first worker starts the others: starting eight threads took the
    // caller 0.6 ms, which a window's start need not wait for. Not in the
    // browser, where a thread is started by the page's own thread, which
    // a worker would wait for while the page waits for the painting.
    first_ = std::thread([this, startOthers] {
        if (priority_ == WorkerPriority::Background) {
            behindOtherThreads();
        }
        if (kWorkersStartWorkers) {
            startOthers();
        }
        work();
    });
    if (!kWorkersStartWorkers) {
        startOthers();
    }
}

ArtPainting::~ArtPainting() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The first worker is done with `others_` once it has ended.
    if (first_.joinable()) {
        first_.join();
    }
    for (std::thread& t : others_) {
        t.join();
    }
}

std::optional<std::size_t> ArtPainting::firstWaiting() const {
    auto it =
        std::find_if(parts_.begin(), parts_.end(), [](const Part& p) { return p.state == State::Waiting; });
    if (it == parts_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - parts_.begin());
}

void ArtPainting::work() {
    // Threads begun by a background worker share its priority already.
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        std::optional<std::size_t> next = firstWaiting();
        if (!next) {
            return;
        }
        paint(*next, lock);
    }
}

void ArtPainting::paint(std::size_t i, std::unique_lock<std::mutex>& lock) {
    parts_[i].state = State::Painting;
    const ArtJob& job = jobs_[parts_[i].job];
    const std::optional<RowBand> rows = parts_[i].rows;
    lock.unlock();
    PixelImage image = rows ? job.paintRows(*rows) : job.paint();
    lock.lock();
    parts_[i].image = std::move(image);
    parts_[i].state = State::Finished;
    const std::size_t j = parts_[i].job;
    const std::size_t from = partsFrom_[j];
    const std::size_t to = partsFrom_[j + 1];
    const bool last = std::all_of(parts_.begin() + static_cast<std::ptrdiff_t>(from),
                                  parts_.begin() + static_cast<std::ptrdiff_t>(to),
                                  [](const Part& p) { return p.state == State::Finished; });
    if (last && to - from > 1) {
        // The thread that painted the last band joins them, top to bottom,
        // so that the one taking the picture (a window's frame) need not.
        std::vector<PixelImage> bands;
        for (std::size_t k = from; k < to; ++k) {
            bands.push_back(std::move(parts_[k].image));
        }
        lock.unlock();
        PixelImage whole(bands.front().width, job.rows);
        auto at = whole.rgba.begin();
        for (const PixelImage& band : bands) {
            at = std::copy(band.rgba.begin(), band.rgba.end(), at);
        }
        bands.clear();
        lock.lock();
        parts_[from].image = std::move(whole);
    }
    ready_[j] = ready_[j] || last;
    finished_.notify_all();
}

bool ArtPainting::finished(std::size_t job) const { return ready_[job]; }

PaintedArt ArtPainting::hand(std::size_t job) {
    taken_[job] = true;
    ++takenCount_;
    return {jobs_[job].name, jobs_[job].style, std::move(parts_[partsFrom_[job]].image)};
}

std::vector<PaintedArt> ArtPainting::handFinished() {
    std::vector<PaintedArt> out;
    for (std::size_t j = 0; j < jobs_.size(); ++j) {
        if (!taken_[j] && finished(j)) {
            out.push_back(hand(j));
        }
    }
    return out;
}

std::optional<PaintedArt> ArtPainting::take(std::string_view name) {
    std::unique_lock lock(mutex_);
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const ArtJob& j) { return j.name == name; });
    if (it == jobs_.end()) {
        return std::nullopt;
    }
    const auto j = static_cast<std::size_t>(it - jobs_.begin());
    for (std::size_t i = partsFrom_[j]; i < partsFrom_[j + 1] && !taken_[j]; ++i) {
        if (parts_[i].state == State::Waiting) {
            paint(i, lock);
        }
    }
    finished_.wait(lock, [&] { return taken_[j] || finished(j); });
    if (taken_[j]) {
        return std::nullopt;
    }
    return hand(j);
}

std::vector<PaintedArt> ArtPainting::takeFinished() {
    std::lock_guard lock(mutex_);
    return handFinished();
}

std::vector<PaintedArt> ArtPainting::takeAll() {
    std::unique_lock lock(mutex_);
    for (std::optional<std::size_t> next = firstWaiting(); next; next = firstWaiting()) {
        paint(*next, lock);
    }
    finished_.wait(lock, [&] {
        for (std::size_t k = 0; k < jobs_.size(); ++k) {
            if (!taken_[k] && !ready_[k]) {
                return false;
            }
        }
        return true;
    });
    return handFinished();
}

bool ArtPainting::done() const {
    std::lock_guard lock(mutex_);
    return takenCount_ == jobs_.size();
}

}  // namespace pillars
