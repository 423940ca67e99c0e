#include "content/ArtPainting.h"

#include <algorithm>

namespace pillars {

ArtPainting::ArtPainting(std::vector<ArtJob> jobs, unsigned workers)
    : jobs_(std::move(jobs)), states_(jobs_.size(), State::Waiting), images_(jobs_.size()) {
    const auto n = std::min<std::size_t>(workers, jobs_.size());
    workers_.reserve(n);
    for (std::size_t t = 0; t < n; ++t) {
        workers_.emplace_back([this] { work(); });
    }
}

ArtPainting::~ArtPainting() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    for (std::thread& t : workers_) {
        t.join();
    }
}

std::optional<std::size_t> ArtPainting::firstWaiting() const {
    auto it = std::find(states_.begin(), states_.end(), State::Waiting);
    if (it == states_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - states_.begin());
}

void ArtPainting::work() {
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
    states_[i] = State::Painting;
    lock.unlock();
    PixelImage image = jobs_[i].paint();
    lock.lock();
    images_[i] = std::move(image);
    states_[i] = State::Finished;
    finished_.notify_all();
}

PaintedArt ArtPainting::hand(std::size_t i) {
    states_[i] = State::Taken;
    ++taken_;
    return {jobs_[i].name, jobs_[i].style, std::move(images_[i])};
}

std::optional<PaintedArt> ArtPainting::take(std::string_view name) {
    std::unique_lock lock(mutex_);
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const ArtJob& j) { return j.name == name; });
    if (it == jobs_.end()) {
        return std::nullopt;
    }
    const auto i = static_cast<std::size_t>(it - jobs_.begin());
    if (states_[i] == State::Waiting) {
        paint(i, lock);
    }
    finished_.wait(lock, [&] { return states_[i] == State::Finished || states_[i] == State::Taken; });
    if (states_[i] == State::Taken) {
        return std::nullopt;
    }
    return hand(i);
}

std::vector<PaintedArt> ArtPainting::handFinished() {
    std::vector<PaintedArt> out;
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        if (states_[i] == State::Finished) {
            out.push_back(hand(i));
        }
    }
    return out;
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
        return std::none_of(states_.begin(), states_.end(), [](State s) { return s == State::Painting; });
    });
    return handFinished();
}

bool ArtPainting::done() const {
    std::lock_guard lock(mutex_);
    return taken_ == jobs_.size();
}

}  // namespace pillars
