#include "TrickleServer.h"

#include <cerrno>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pillars {
namespace {

// A request is a few hundred bytes; anything much bigger is not our client.
constexpr std::size_t kLongestRequest = 16 * 1024;
// Bounds the server's life whatever the client does.
constexpr int kMostConnections = 256;
constexpr std::chrono::milliseconds kRequestPatience{5000};

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

TrickleServer::TrickleServer(std::string body, std::chrono::milliseconds betweenBytes)
    : body_(std::move(body)), betweenBytes_(betweenBytes) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    listenFd_ = fd;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

TrickleServer::~TrickleServer() {
    stop();
    if (wakeRead_ >= 0) {
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }
}

std::string TrickleServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/remote-config.json";
}

void TrickleServer::stop() {
    if (wakeWrite_ >= 0) {
        char signal = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeWrite_, &signal, 1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    // Later connections are refused rather than left waiting in the queue.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

bool TrickleServer::stopWithin(std::chrono::milliseconds wait) const {
    pollfd wake{wakeRead_, POLLIN, 0};
    return ::poll(&wake, 1, static_cast<int>(wait.count())) > 0;
}

void TrickleServer::serve() {
    for (int served = 0; served < kMostConnections; ++served) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        answer(fd);
        ::close(fd);
        if (stopWithin(std::chrono::milliseconds(0))) {
            return;
        }
    }
}

void TrickleServer::answer(int fd) {
    // The request's head, up to its blank line; its contents do not matter.
    std::string request;
    auto deadline = std::chrono::steady_clock::now() + kRequestPatience;
    while (request.find("\r\n\r\n") == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (left.count() <= 0 || ::poll(fds, 2, static_cast<int>(left.count())) <= 0 || fds[1].revents != 0) {
            return;
        }
        char buffer[1024];
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0 || request.size() + static_cast<std::size_t>(got) > kLongestRequest) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    ++requests_;

    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
    answering_ = true;
    if (!sendAll(fd, head.data(), head.size())) {
        answering_ = false;
        return;
    }
    if (betweenBytes_.count() == 0) {
        if (sendAll(fd, body_.data(), body_.size())) {
            bodyBytes_ += static_cast<long>(body_.size());
        }
    } else {
        for (char c : body_) {
            if (stopWithin(betweenBytes_) || !sendAll(fd, &c, 1)) {
                break;
            }
            ++bodyBytes_;
        }
    }
    answering_ = false;
}

}  // namespace pillars
