/*
 * Runs an HTTP server on a thread of its own for as long as the object lives. The constructor
 * waits until the server is running, so a test can set an answer and send a request to url() at
 * once.
 */
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <httplib.h>

namespace pillars::test {

// A web server on 127.0.0.1 for the remote configuration tests: every
// request to /config is answered by the handler the test sets.
class LocalHttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LocalHttpServer() {
        server_.Get("/config", [this](const httplib::Request& req, httplib::Response& res) {
            // Counted before the handler runs, so a request answered with an error counts as well;
            // the counter is atomic because the test reads it from another thread.
            ++hits_;
            handler_(req, res);
        });
        server_.Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        // Binding before the thread starts means the port is already known when url() is first
        // called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~LocalHttpServer() {
        // Stopping makes the listening call return; joining first would wait for ever.
        server_.stop();
        thread_.join();
    }

    void answer(Handler handler) { handler_ = std::move(handler); }
    void answerJson(const std::string& body) {
        answer([body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
    }
    std::string url(const std::string& path = "/config") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int hits() const { return hits_.load(); }

private:
    httplib::Server server_;
    Handler handler_ = [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
    };
    int port_ = 0;
    std::atomic<int> hits_{0};
    std::thread thread_;
};

}  // namespace pillars::test
