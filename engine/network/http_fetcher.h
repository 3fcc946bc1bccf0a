// HTTP GET requests with a tag and a completion callback.
//
// The completion runs on the main thread, at the start of a frame step
// after the transfer ended, and receives the fetcher and the result. A
// request is handed to the transport at the next frame step, with the
// fetcher's limits as they are then: a time-out set right after `fetch` in
// the same frame applies to that request.
//
// Limits: the connection time-out covers setting the connection up only.
// Once a server has accepted, libcurl by default waits for its answer
// without end, so a server that accepts and never answers keeps the request
// in flight (and `networkBusy()` true) until the director ends, the engine
// is reset or the fetcher is destroyed, none of which runs the completion.
// `setTotalTimeout` bounds the whole request when that is not wanted; the
// shared fetcher has no total limit unless its user sets one.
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

  // Seconds; 0 means libcurl's default (300 s for the connection, no limit
  // for the whole request).
  void setConnectTimeout(double seconds) { state_->connectSeconds = seconds; }
  double connectTimeout() const { return state_->connectSeconds; }
  void setTotalTimeout(double seconds) { state_->totalSeconds = seconds; }
  double totalTimeout() const { return state_->totalSeconds; }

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
    double connectSeconds = 0;
    double totalSeconds = 0;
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
