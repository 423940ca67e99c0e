#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Task.h"

namespace pillars {

class Component;
class Time;

// Delayed calls by name and timed sequences, both counted in game time.
// Work that becomes due while a phase runs waits for the next frame, and
// everything a component scheduled is dropped when its object is destroyed.
class Scheduler {
public:
    explicit Scheduler(const Time& time) : time_(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void invoke(Component& owner, std::string name, float delaySeconds, std::function<void()> call);
    void cancelInvoke(const Component& owner, std::string_view name);
    void cancelAllInvokes(const Component& owner);
    bool isInvoking(const Component& owner, std::string_view name) const;

    // Runs the sequence up to its first wait, then keeps it until it ends.
    void start(Component& owner, Task task);
    // Called by WaitSeconds when a running sequence suspends.
    void suspend(Task::Handle handle, float seconds);

    void runDueCalls();
    void runDueSequences();

    // Forgets everything `owner` scheduled; its sequences are destroyed unresumed.
    void dropOwner(const Component& owner);
    void clear();

    // Runs after every call and sequence step (the engine finishes new
    // objects' creation there).
    void setAfterEach(std::function<void()> afterEach) { afterEach_ = std::move(afterEach); }

    std::size_t pendingCalls() const { return calls_.size(); }
    std::size_t pendingSequences() const { return sequences_.size(); }

private:
    struct Call {
        double due;
        std::uint64_t order;
        Component* owner;
        std::string name;
        std::function<void()> call;
    };
    struct Sequence {
        double due;
        std::uint64_t order;
        Task::Handle handle;
    };

    void resume(Task::Handle handle);

    const Time& time_;
    std::function<void()> afterEach_;
    std::uint64_t nextOrder_ = 0;
    std::vector<Call> calls_;
    std::vector<Sequence> sequences_;
};

}  // namespace pillars
