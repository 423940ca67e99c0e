#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/LocalHttpServer.h"

namespace pillars::test {

// An address on 127.0.0.1 where nothing listens: a connection is refused.
inline std::string refusingUrl() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/ingest";
}

// A small analytics collector on 127.0.0.1 for the sending tests, on
// LocalHttpServer: every POST to /ingest is recorded with its headers and
// its body, then answered by the next scripted answer (a status, and a
// Retry-After), or 200 once the script is done. It can hold requests until
// released, as a collector that hangs, and serve HTTPS.
class LocalCollector {
public:
    struct Post {
        std::string batchId;
        std::string batchLines;
        std::string contentType;
        std::string contentEncoding;
        // The body as the collector read it: the web server undoes the gzip
        // that Content-Encoding names, as any ingest does (and answers 400
        // to a body that is not what it says).
        std::string lines;
        int answered = 0;
    };
    struct Answer {
        Answer(int answerStatus = 200, std::string answerRetryAfter = "", std::string answerBody = "")
            : status(answerStatus), retryAfter(std::move(answerRetryAfter)), body(std::move(answerBody)) {}
        int status;
        std::string retryAfter;
        // The answer's body.
        std::string body;
    };

    explicit LocalCollector(LocalHttpServer::Scheme scheme = LocalHttpServer::Scheme::Http)
        : server_(std::make_unique<LocalHttpServer>(scheme)) {
        start();
    }
    LocalCollector(const TestCertificateAuthority& authority, long serial)
        : server_(std::make_unique<LocalHttpServer>(authority, serial)) {
        start();
    }
    ~LocalCollector() { server_.reset(); }
    LocalCollector(const LocalCollector&) = delete;
    LocalCollector& operator=(const LocalCollector&) = delete;

    std::string url() const { return server_->url("/ingest"); }

    // The next requests are answered with these, in order.
    void script(std::vector<Answer> answers) {
        std::lock_guard lock(mutex_);
        script_.assign(answers.begin(), answers.end());
    }
    // From now on requests wait unanswered (and unrecorded) until release.
    void hold() { server_->hold(); }
    void waitUntilHeld() { server_->waitUntilHeld(); }
    void release() { server_->release(); }

    std::vector<Post> posts() const {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    // Blocks until `count` requests have been recorded.
    void waitForPosts(std::size_t count) const {
        std::unique_lock lock(mutex_);
        recorded_.wait(lock, [&] { return posts_.size() >= count; });
    }
    // What a de-duplicating ingest keeps: each batch id once, with the lines
    // of its first accepted copy, in the order ids were first accepted.
    std::vector<std::pair<std::string, std::string>> accepted() const {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<std::string, std::string>> kept;
        for (const Post& post : posts_) {
            bool seen = false;
            for (const auto& [id, lines] : kept) {
                seen = seen || id == post.batchId;
            }
            if (post.answered >= 200 && post.answered < 300 && !seen) {
                kept.emplace_back(post.batchId, post.lines);
            }
        }
        return kept;
    }

private:
    void start() {
        server_->answerPosts([this](const httplib::Request& req, httplib::Response& res) {
            Post post;
            post.batchId = req.get_header_value("X-Batch-Id");
            post.batchLines = req.get_header_value("X-Batch-Lines");
            post.contentType = req.get_header_value("Content-Type");
            post.contentEncoding = req.get_header_value("Content-Encoding");
            post.lines = req.body;
            std::lock_guard lock(mutex_);
            Answer answer;
            if (!script_.empty()) {
                answer = script_.front();
                script_.pop_front();
            }
            post.answered = answer.status;
            posts_.push_back(post);
            recorded_.notify_all();
            res.status = answer.status;
            if (!answer.retryAfter.empty()) {
                res.set_header("Retry-After", answer.retryAfter);
            }
            if (!answer.body.empty()) {
                res.set_content(answer.body, "text/plain");
            }
        });
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::deque<Answer> script_;
    std::vector<Post> posts_;
    // Last, so that it stops (and its handlers end) before the rest goes.
    std::unique_ptr<LocalHttpServer> server_;
};

}  // namespace pillars::test
