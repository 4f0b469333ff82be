/*
 * A small HTTP server on the loopback address that answers from bodies held in memory. The
 * constructor opens the listener and starts one thread, which accepts a client, answers it and
 * closes the connection before taking the next, so a slow answer keeps later clients waiting.
 * Tests change the content from their own thread while that one serves; the mutex guards the path
 * tables and the request log, and stopping_ tells the thread to end.
 */
#include "updater/http_server_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace updater_test {
namespace {

constexpr char kNotFoundPage[] =
    "<!DOCTYPE HTML>\n<html><head><title>Error response</title></head>\n"
    "<body><h1>Error response</h1><p>Error code: 404</p><p>Message: File not found.</p></body></html>\n";

// send may take only part of the data, so the rest is offered again until all is gone; false means
// the client left or the send timed out.
bool SendAll(SOCKET s, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

HttpServer::HttpServer(std::uint16_t port) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return;
    BOOL exclusive = TRUE;
    // Makes bind fail when another socket holds the port, instead of sharing it and losing
    // requests to the other one.
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 16) != 0) {
        closesocket(s);
        return;
    }
    listener_ = s;
    // Started last, when the listener is ready; a failed step above returns without a thread,
    // which is why the destructor asks joinable() first.
    thread_ = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
    stopping_ = true;
    // The thread uses the listener and the tables, so it has to end before the socket is closed
    // and the members go.
    if (thread_.joinable())
        thread_.join();
    if (listener_ != kNoSocket)
        closesocket(listener_);
    WSACleanup();
}

void HttpServer::Serve(const std::string& path, const std::string& body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = body;
}

void HttpServer::ServeSlowly(const std::string& path, const std::string& body, std::size_t chunkBytes, int pauseMs) {
    std::lock_guard lock(mutex_);
    bodies_[path] = body;
    slow_[path] = {chunkBytes, pauseMs};
}

void HttpServer::ServeWithoutLength(const std::string& path, const std::string& body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = body;
    unsized_[path] = true;
}

// Serve replaces only the body, so a pace or a missing length set earlier for the path stays until
// it is cleared here.
void HttpServer::Withdraw(const std::string& path) {
    std::lock_guard lock(mutex_);
    bodies_.erase(path);
    slow_.erase(path);
    unsized_.erase(path);
}

std::vector<std::string> HttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpServer::AcceptLoop() {
    // Wakes every 50 ms to see whether the server is being stopped.
    while (!stopping_) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener_, &readable);
        timeval wait{0, 50 * 1000};
        // Zero is the timeout and a negative value an error; both lead back to the check of
        // stopping_.
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            continue;
        const SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            continue;
        Answer(client);
        closesocket(client);
    }
}

void HttpServer::Answer(Socket client) {
    const DWORD timeoutMs = 5000;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
    // A client that stops reading (a download refused for its size) must not hold the server.
    const DWORD sendTimeoutMs = 2000;
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeoutMs), sizeof sendTimeoutMs);
    std::string request;
    char buffer[4096];
    // Reads up to the blank line that ends the headers; the cap of 64 KiB stops a client that
    // never sends one.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 64 * 1024) {
        const int n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // "GET /path HTTP/1.1"
    const std::size_t pathStart = request.find(' ');
    // Without a first space pathStart + 1 wraps to 0, which is harmless as the check below covers
    // both. In "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives "/a".
    const std::size_t pathEnd = request.find(' ', pathStart + 1);
    if (pathStart == std::string::npos || pathEnd == std::string::npos)
        return;
    const std::string path = request.substr(pathStart + 1, pathEnd - pathStart - 1);

    std::string status = "200 OK";
    std::string body;
    std::pair<std::size_t, int> pace{0, 0};
    bool unsized = false;
    {
        // Held only while the answer is copied out, so a test can change content or read the log
        // during a slow send. Paths that end in a 404 are logged too.
        std::lock_guard lock(mutex_);
        requests_.push_back(path);
        const auto found = bodies_.find(path);
        if (found == bodies_.end()) {
            status = "404 File not found";
            body = kNotFoundPage;
        } else {
            body = found->second;
            if (const auto slow = slow_.find(path); slow != slow_.end())
                pace = slow->second;
            unsized = unsized_.count(path) > 0;
        }
    }
    // Nothing may be kept in a cache: each test serves other content under the same names.
    const std::string length = unsized ? "" : "\r\nContent-Length: " + std::to_string(body.size());
    const std::string head = "HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream" + length +
                             "\r\nCache-Control: no-store, no-cache, must-revalidate\r\nPragma: no-cache\r\nExpires: "
                             "0\r\nConnection: close\r\n\r\n";
    // A chunk size of zero means no pace was set; it must not reach the loop below, whose step it
    // would be.
    if (pace.first == 0) {
        SendAll(client, head + body);
    } else if (SendAll(client, head)) {
        // Checking stopping_ before each chunk lets the destructor's join return without waiting
        // for the rest of a long, slow body.
        for (std::size_t at = 0; at < body.size() && !stopping_; at += pace.first) {
            if (!SendAll(client, body.substr(at, pace.first)))
                break;  // the client went away
            Sleep(static_cast<DWORD>(pace.second));
        }
    }
    // Ends the sending side in order after the last byte, which is how the client sees that the
    // answer is complete.
    shutdown(client, SD_SEND);
}

}  // namespace updater_test
