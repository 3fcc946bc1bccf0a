// HTTP GET requests with a tag and a completion callback.
//
// The completion runs on the main thread, at the start of a frame step
// after the transfer ended, and receives the fetcher and the result. A
// request is handed to the transport at the next frame step, with the
// fetcher's limits as they are then: a time-out set right after `fetch` in
// the same frame applies to that request.
//
// Limits: every request is bounded in time and memory by default (see the
// defaults below), so a server that stalls, never answers or sends an
// endless body ends the request with a failure whose `error` says why. Each
// limit can be changed or switched off (0); a request with neither a
// low-speed nor a total limit can wait for ever once a server has accepted
// it, since the connection time-out covers setting the connection up only.
//
// Main thread only. A fetcher must not outlive its transport.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/network/transport.h"

namespace eng {

class HttpFetcher;

struct FetchResult {
  // A complete response with a 2xx status.
  bool succeeded = false;
  // The HTTP status; 0 when no response arrived.
  int statusCode = 0;
  // The body as received (also for non-2xx statuses); empty on failure.
  std::vector<char> body;
  std::string tag;
  // A short reason when the transfer itself failed; empty otherwise.
  std::string error;
};

struct FetchRequest {
  std::string url;
  std::string tag;
  std::function<void(HttpFetcher&, const FetchResult&)> onDone;
};

class HttpFetcher {
 public:
  // The fetcher the game uses.
  static HttpFetcher& shared();

  explicit HttpFetcher(Transport& transport = Transport::shared());
  // Cancels this fetcher's requests; their completions never run.
  ~HttpFetcher();
  HttpFetcher(const HttpFetcher&) = delete;
  HttpFetcher& operator=(const HttpFetcher&) = delete;

  void fetch(FetchRequest request);

  static constexpr double kDefaultConnectSeconds = 10;
  static constexpr double kDefaultLowSpeedSeconds = 15;
  static constexpr double kDefaultTotalSeconds = 30;
  static constexpr std::size_t kDefaultMaxBodyBytes = 1024 * 1024;

  // Seconds; 0 means libcurl's default (300 s for the connection, no limit
  // otherwise). The low-speed time-out ends a request that gets less than a
  // byte a second for that long (whole seconds, rounded up).
  void setConnectTimeout(double seconds) { state_->connectSeconds = seconds; }
  double connectTimeout() const { return state_->connectSeconds; }
  void setLowSpeedTimeout(double seconds) { state_->lowSpeedSeconds = seconds; }
  double lowSpeedTimeout() const { return state_->lowSpeedSeconds; }
  void setTotalTimeout(double seconds) { state_->totalSeconds = seconds; }
  double totalTimeout() const { return state_->totalSeconds; }
  // Largest body taken; a longer one fails the request. 0: no limit.
  void setMaxBodyBytes(std::size_t bytes) { state_->maxBodyBytes = bytes; }
  std::size_t maxBodyBytes() const { return state_->maxBodyBytes; }

  // Requests sent whose completion has not run yet.
  std::size_t inFlight() const;

 private:
  struct Queued {
    std::uint64_t id;
    std::string url;
  };
  // What the deferred start needs; the posted start holds it weakly.
  struct State {
    Transport* transport = nullptr;
    double connectSeconds = kDefaultConnectSeconds;
    double lowSpeedSeconds = kDefaultLowSpeedSeconds;
    double totalSeconds = kDefaultTotalSeconds;
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
    std::vector<Queued> queue;
  };
  static void launchQueued(State& state);
  using Callback = decltype(FetchRequest::onDone);
  void deliver(std::uint64_t id, const std::string& tag, const Callback& onDone, TransferResult&& result);

  Transport& transport_;
  std::shared_ptr<State> state_;
  mutable std::unordered_set<std::uint64_t> ids_;
};

}  // namespace eng
