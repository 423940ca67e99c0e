#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace pillars {

// A web server on 127.0.0.1 that answers every request with the same
// document, either at once or one byte at a time with a pause between
// bytes: a remote configuration behind a very slow network. It serves one
// connection at a time, as the game's one fetching thread asks.
class TrickleServer {
public:
    // `betweenBytes` zero sends the whole answer at once.
    TrickleServer(std::string body, std::chrono::milliseconds betweenBytes);
    ~TrickleServer();
    TrickleServer(const TrickleServer&) = delete;
    TrickleServer& operator=(const TrickleServer&) = delete;

    // False when no port could be had; the server then answers nothing.
    bool listening() const { return listenFd_ >= 0; }
    std::string url() const;

    // Requests read in full so far.
    int requests() const { return requests_.load(); }
    // Whether an answer has begun and is not yet sent to the end.
    bool answering() const { return answering_.load(); }
    // Bytes of the document sent so far, over every answer.
    long bodyBytesSent() const { return bodyBytes_.load(); }

    // Closes the connection being answered and stops listening, at once:
    // the client's fetch then fails instead of waiting out its time limit,
    // and so does any later one.
    void stop();

private:
    void serve();
    void answer(int fd);
    // Waits up to `wait` for the stop signal; true when it came.
    bool stopWithin(std::chrono::milliseconds wait) const;

    std::string body_;
    std::chrono::milliseconds betweenBytes_;
    int listenFd_ = -1;
    int port_ = 0;
    // The stop signal: a pipe whose read end becomes readable.
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<int> requests_{0};
    std::atomic<bool> answering_{false};
    std::atomic<long> bodyBytes_{0};
    std::thread thread_;
};

}  // namespace pillars
