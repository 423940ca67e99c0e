#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace pillars {

// An event of an outside service: handlers subscribe, the service raises it.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;
    void subscribe(Handler handler) { handlers_.push_back(std::move(handler)); }
    void raise(Args... args) const {
        // A copy: a handler may subscribe or replace the ad while it runs.
        auto handlers = handlers_;
        for (auto& h : handlers) {
            h(args...);
        }
    }
    std::size_t size() const { return handlers_.size(); }

private:
    std::vector<Handler> handlers_;
};

}  // namespace pillars
