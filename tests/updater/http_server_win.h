// A tiny HTTP server on 127.0.0.1 for the update tests: serves fixed bodies by path, answers
// anything else with a 404 page, and records the paths asked for. It stops when destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace updater_test {

class HttpServer {
  public:
    explicit HttpServer(std::uint16_t port);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // False when the port could not be taken.
    bool Listening() const { return listener_ != kNoSocket; }
    void Serve(const std::string& path, const std::string& body);
    // Serves the body `chunkBytes` at a time with `pauseMs` between them (a slow connection).
    void ServeSlowly(const std::string& path, const std::string& body, std::size_t chunkBytes, int pauseMs);
    // Serves the body without saying its length (the connection's end marks it).
    void ServeWithoutLength(const std::string& path, const std::string& body);
    // From now on the path is answered with the 404 page.
    void Withdraw(const std::string& path);
    std::vector<std::string> Requests() const;

  private:
    using Socket = std::uintptr_t;
    static constexpr Socket kNoSocket = ~Socket{0};

    void AcceptLoop();
    void Answer(Socket client);

    Socket listener_ = kNoSocket;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::map<std::string, std::pair<std::size_t, int>> slow_;  // chunk size and pause, by path
    std::map<std::string, bool> unsized_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace updater_test
