#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "content/Art.h"

namespace pillars {

// The game's pictures being painted on worker threads, in the jobs' order,
// each handed out once. A window starts one before it opens, uploads a
// picture as soon as a frame first draws it and the rest between frames,
// so its first frame waits only for the pictures it shows. A picture that
// can be painted in bands (ArtJob::paintRows) is painted in several, which
// the threads share.
class ArtPainting {
public:
    // Background workers give way to the other threads whenever the cores
    // are all busy: for painting ahead while the caller has other work (a
    // window opening), not for a painting it waits for whole.
    enum class WorkerPriority { Normal, Background };

    // Starts `workers` threads (no more than there are jobs); with none,
    // each picture is painted by the thread that takes it.
    ArtPainting(std::vector<ArtJob> jobs, unsigned workers, WorkerPriority priority = WorkerPriority::Normal);
    // Pictures not begun are never painted; those under way are finished
    // and dropped.
    ~ArtPainting();
    ArtPainting(const ArtPainting&) = delete;
    ArtPainting& operator=(const ArtPainting&) = delete;

    // The picture of that name: waits for the worker that has begun it, or
    // paints it on this thread when none has. Empty for a name that is no
    // job of this painting, and for one taken already.
    std::optional<PaintedArt> take(std::string_view name);
    // The pictures finished and not yet taken, in the jobs' order; never
    // waits.
    std::vector<PaintedArt> takeFinished();
    // Every picture not yet taken, in the jobs' order; this thread paints
    // those no worker has begun.
    std::vector<PaintedArt> takeAll();
    // Every picture has been taken.
    bool done() const;

private:
    enum class State { Waiting, Painting, Finished };
    // A picture, or one band of it.
    struct Part {
        std::size_t job = 0;
        std::optional<RowBand> rows;
        State state = State::Waiting;
        PixelImage image;
    };

    void work();
    // Paints part `i`, which is Waiting, with the lock let go meanwhile.
    void paint(std::size_t i, std::unique_lock<std::mutex>& lock);
    bool finished(std::size_t job) const;
    PaintedArt hand(std::size_t job);
    std::vector<PaintedArt> handFinished();
    std::optional<std::size_t> firstWaiting() const;

    std::vector<ArtJob> jobs_;
    std::vector<Part> parts_;
    // Each job's parts: from partsFrom_[job] to partsFrom_[job + 1].
    std::vector<std::size_t> partsFrom_;
    // Every part painted (and the bands joined); then handed out once.
    std::vector<bool> ready_;
    std::vector<bool> taken_;
    std::size_t takenCount_ = 0;
    WorkerPriority priority_;
    bool stopping_ = false;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::thread first_;
    // Started by the first worker.
    std::vector<std::thread> others_;
};

}  // namespace pillars
