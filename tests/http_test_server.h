/*
 * Answers GET requests on the loopback address from a table of paths and Routes, closing a
 * connection after its answer. The constructor opens the listening socket and starts acceptLoop,
 * which gives a connection its own thread running serve. serve reads the request head, copies the
 * matching Route under the lock and answers without holding it. stop() raises stopped_, shuts the
 * sockets down to wake blocked calls, then joins the threads. mutex_ guards routes_, open_ and
 * threads_, while the flag and the request counter are atomic.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks, started and stopped by its owner. Each
// connection is served on its own thread, so a held or slow answer never delays the others.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class HttpTestServer {
public:
    // serve looks at the fields in a fixed order: hold wins over streamBytes, and body is sent
    // when neither is set.
    struct Route {
        int status = 200;
        std::string body;
        // Never answers: the connection stays open until the client gives up or the server stops.
        bool hold = false;
        // Sends this many bytes of 'x' instead of `body`, in 64 KiB pieces, as fast as the client reads.
        size_t streamBytes = 0;
        // With streamBytes: say the length up front (else the body ends with the connection).
        bool announceLength = true;
        // With streamBytes: wait this long between pieces of one byte each (a download that stays in
        // flight).
        int trickleMs = 0;

        static Route held() {
            Route r;
            r.hold = true;
            return r;
        }
        static Route stream(size_t bytes, bool announceLength = true, int trickleMs = 0) {
            Route r;
            r.streamBytes = bytes;
            r.announceLength = announceLength;
            r.trickleMs = trickleMs;
            return r;
        }
    };

    HttpTestServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // sin_port is still zero here, so the kernel picks a free port, which getsockname reads
        // back below. On failure port() stays 0 and no thread exists; stop() copes because it
        // checks joinable().
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 64) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, once the listening socket and port_ are set.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~HttpTestServer() { stop(); }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Replaces an earlier route for the same path. A request already looked up keeps its own copy.
    void route(const std::string& path, Route r) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(r);
    }
    // Counted once the request head is read or reading ends, before the answer, so a held request
    // is already included.
    int requests() const { return requests_; }

    void stop() {
        // The exchange lets one call do the work, so the destructor may follow an explicit stop().
        if (stopped_.exchange(true)) return;
        if (listen_ >= 0) {
            ::shutdown(listen_, SHUT_RDWR);
            ::close(listen_);
        }
        // Joined before the threads are collected, so acceptLoop can add no further connection or
        // thread afterwards.
        if (acceptor_.joinable()) acceptor_.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            // Wakes a serve blocked in recv or send. The descriptor is left for serve to close.
            for (int c : open_) ::shutdown(c, SHUT_RDWR);
            // Moved out so that the joins run without the mutex: serve takes it at its end, and
            // joining under it would deadlock.
            threads = std::move(threads_);
        }
        for (auto& t : threads) t.join();
    }

    // A port on 127.0.0.1 that nobody listens on (connections to it are refused).
    static int closedPort() {
        // Bound but not put into listening; the number must be read before the socket is closed.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }

private:
    static const char* reason(int status) {
        switch (status) {
            case 200:
                return "OK";
            case 404:
                return "Not Found";
            case 500:
                return "Internal Server Error";
            default:
                return "Status";
        }
    }

    void acceptLoop() {
        while (!stopped_) {
            int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) return;
            std::lock_guard lock(mutex_);
            // Checked again under the lock: a connection that arrives while stop() begins is
            // closed without getting a thread.
            if (stopped_) {
                ::close(c);
                return;
            }
            // Listed before its thread starts, under the same lock, so serve cannot erase the
            // entry before it exists.
            open_.push_back(c);
            threads_.emplace_back([this, c] { serve(c); });
        }
    }

    bool sendAll(int c, const char* data, size_t n) {
        while (n > 0 && !stopped_) {
            // send may take part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
            // gone into an error return instead of a SIGPIPE that would end the test process.
            ssize_t k = ::send(c, data, n, MSG_NOSIGNAL);
            if (k <= 0) return false;
            data += k;
            n -= size_t(k);
        }
        return n == 0;
    }

    void serve(int c) {
        std::string req;
        char buf[2048];
        // The head may arrive in several pieces, so the search runs over what has been gathered so
        // far.
        while (req.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.append(buf, size_t(n));
        }
        ++requests_;
        std::string path;
        // For "GET /a HTTP/1.1" the second space is at 6, so 6 - 4 = 2 characters give "/a". A
        // query string stays part of the path; another method leaves the path empty.
        if (req.rfind("GET ", 0) == 0) path = req.substr(4, req.find(' ', 4) - 4);
        Route r;
        bool found;
        {
            std::lock_guard lock(mutex_);
            auto it = routes_.find(path);
            found = it != routes_.end();
            if (found) r = it->second;
        }
        if (!found) {
            r.status = 404;
            r.body = "not found";
        }
        if (r.hold) {
            // Discards what the client sends until it closes or stop() shuts the socket down.
            while (!stopped_ && ::recv(c, buf, sizeof buf, 0) > 0) {
            }
        } else if (r.streamBytes > 0) {
            std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
            if (r.announceLength) head += "Content-Length: " + std::to_string(r.streamBytes) + "\r\n";
            head += "Connection: close\r\n\r\n";
            if (sendAll(c, head.data(), head.size())) {
                std::string piece(r.trickleMs > 0 ? 1 : 64 * 1024, 'x');
                for (size_t sent = 0; sent < r.streamBytes && !stopped_;) {
                    // The last piece is cut to fit: 100000 bytes go out as 65536 and then 34464.
                    size_t n = std::min(piece.size(), r.streamBytes - sent);
                    if (!sendAll(c, piece.data(), n)) break;
                    sent += n;
                    if (r.trickleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.trickleMs));
                }
            }
        } else {
            std::string resp = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) +
                               "\r\nContent-Length: " + std::to_string(r.body.size()) +
                               "\r\nConnection: close\r\n\r\n" + r.body;
            sendAll(c, resp.data(), resp.size());
        }
        std::lock_guard lock(mutex_);
        // Erased and closed under one lock: once closed, the number can be reused by a new
        // connection, and stop() must not find a stale entry for it.
        std::erase(open_, c);
        ::close(c);
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopped_{false};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<int> open_;
    std::vector<std::thread> threads_;
};

}  // namespace testing_support
