#include "engine/Scheduler.h"

#include <algorithm>

#include "core/Guarded.h"
#include "core/Time.h"
#include "engine/GameObject.h"

namespace pillars {
namespace {

// Frame times are sums of floats; a wait that is due up to this much later
// than the clock still counts as due, so 30 frames of 1/60 s make 0.5 s.
constexpr double kDueSlack = 1e-6;

}  // namespace

Scheduler::~Scheduler() { clear(); }

void Scheduler::invoke(Component& owner, std::string name, float delaySeconds, std::function<void()> call) {
    double delay = delaySeconds > 0.0f ? delaySeconds : 0.0;
    calls_.push_back(Call{time_.time() + delay, nextOrder_++, &owner, std::move(name), std::move(call)});
}

void Scheduler::cancelInvoke(const Component& owner, std::string_view name) {
    std::erase_if(calls_, [&](const Call& c) { return c.owner == &owner && c.name == name; });
}

void Scheduler::cancelAllInvokes(const Component& owner) {
    std::erase_if(calls_, [&](const Call& c) { return c.owner == &owner; });
}

bool Scheduler::isInvoking(const Component& owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return c.owner == &owner && c.name == name; });
}

void Scheduler::runDueCalls() {
    double now = time_.time() + kDueSlack;
    std::uint64_t phaseStart = nextOrder_;
    std::vector<std::pair<double, std::uint64_t>> due;
    for (const Call& c : calls_) {
        if (c.due <= now && c.order < phaseStart) {
            due.emplace_back(c.due, c.order);
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto& [when, order] : due) {
        // Look the call up again: an earlier call may have cancelled it.
        auto it =
            std::find_if(calls_.begin(), calls_.end(), [o = order](const Call& c) { return c.order == o; });
        if (it == calls_.end()) {
            continue;
        }
        Call call = std::move(*it);
        calls_.erase(it);
        runGuarded("delayed call " + call.name, call.owner->gameObject().name(), call.call);
        if (afterEach_) {
            afterEach_();
        }
    }
}

void Scheduler::start(Component& owner, Task task) {
    Task::Handle handle = task.release();
    if (!handle) {
        return;
    }
    handle.promise().scheduler = this;
    handle.promise().owner = &owner;
    resume(handle);
}

void Scheduler::suspend(Task::Handle handle, float seconds) {
    double delay = seconds > 0.0f ? seconds : 0.0;
    sequences_.push_back(Sequence{time_.time() + delay, nextOrder_++, handle});
}

void Scheduler::resume(Task::Handle handle) {
    handle.resume();
    if (handle.done()) {
        if (handle.promise().error) {
            runGuarded("timed sequence", handle.promise().owner->gameObject().name(),
                       [&] { std::rethrow_exception(handle.promise().error); });
        }
        handle.destroy();
    }
    if (afterEach_) {
        afterEach_();
    }
}

void Scheduler::runDueSequences() {
    double now = time_.time() + kDueSlack;
    std::uint64_t phaseStart = nextOrder_;
    std::vector<std::pair<double, std::uint64_t>> due;
    for (const Sequence& s : sequences_) {
        if (s.due <= now && s.order < phaseStart) {
            due.emplace_back(s.due, s.order);
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto& [when, order] : due) {
        auto it = std::find_if(sequences_.begin(), sequences_.end(),
                               [o = order](const Sequence& s) { return s.order == o; });
        if (it == sequences_.end()) {
            continue;
        }
        Task::Handle handle = it->handle;
        sequences_.erase(it);
        resume(handle);
    }
}

void Scheduler::dropOwner(const Component& owner) {
    cancelAllInvokes(owner);
    std::erase_if(sequences_, [&](const Sequence& s) {
        if (s.handle.promise().owner == &owner) {
            Task::Handle handle = s.handle;
            handle.destroy();
            return true;
        }
        return false;
    });
}

void Scheduler::clear() {
    calls_.clear();
    for (Sequence& s : sequences_) {
        s.handle.destroy();
    }
    sequences_.clear();
}

void WaitSeconds::await_suspend(Task::Handle h) const {
    Scheduler* scheduler = h.promise().scheduler;
    if (scheduler != nullptr) {
        scheduler->suspend(h, seconds);
    }
}

}  // namespace pillars
