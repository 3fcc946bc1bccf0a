/*
 * Fetches URLs into memory and hands each result to the callback given with its request. A fetch
 * only reserves an id and queues the URL; a task posted to the main queue launches what has
 * gathered, and deliver later turns the transport's result into a FetchResult. The queue and the
 * limits sit in a shared State, so a posted task can outlive the fetcher.
 */
#include "engine/network/http_fetcher.h"

#include <algorithm>
#include <cmath>

#include "engine/base/main_queue.h"
#include "engine/base/trace.h"

namespace eng {
HttpFetcher& HttpFetcher::shared() {
  static HttpFetcher fetcher;
  return fetcher;
}

HttpFetcher::HttpFetcher(Transport& transport) : transport_(transport), state_(std::make_shared<State>()) {
  state_->transport = &transport;
}

HttpFetcher::~HttpFetcher() {
  for (std::uint64_t id : ids_) transport_.cancel(id);
}

void HttpFetcher::fetch(FetchRequest request) {
  inFlight();  // forgets requests a shutdown cancelled
  trace("http GET %s tag \"%s\"", request.url.c_str(), request.tag.c_str());
  auto slot = std::make_shared<std::uint64_t>(0);
  const std::uint64_t id = transport_.reserve(
      [this, slot, tag = request.tag, onDone = std::move(request.onDone)](TransferResult&& r) {
        deliver(*slot, tag, onDone, std::move(r));
      });
  *slot = id;
  ids_.insert(id);
  state_->queue.push_back({id, std::move(request.url)});
  // Started at the next step; a reset drops this post, and the ids it would
  // have launched are no longer reserved, so the next post skips them.
  MainQueue::instance().post([weak = std::weak_ptr<State>(state_)] {
    if (auto state = weak.lock()) launchQueued(*state);
  });
}

void HttpFetcher::launchQueued(State& state) {
  std::vector<Queued> queue;
  queue.swap(state.queue);
  for (Queued& q : queue) {
    TransferSpec spec;
    spec.url = std::move(q.url);
    // Limits are read here, at launch, so a change made after fetch but before this step still
    // applies to the queued request.
    spec.connectTimeoutMs = timeoutMs(state.connectSeconds);
    spec.totalTimeoutMs = timeoutMs(state.totalSeconds);
    spec.lowSpeedSeconds = timeoutWholeSeconds(state.lowSpeedSeconds);
    spec.maxBodyBytes = state.maxBodyBytes;
    state.transport->launch(q.id, std::move(spec));
  }
}

void HttpFetcher::deliver(std::uint64_t id, const std::string& tag, const Callback& onDone, TransferResult&& r) {
  // Dropped before the callback runs, so inFlight called from inside it no longer counts this
  // request.
  ids_.erase(id);
  FetchResult result;
  result.succeeded = r.httpSuccess();
  result.statusCode = r.status;
  result.body = std::move(r.body);
  result.tag = tag;
  result.error = std::move(r.error);
  // A completed 404 has no error text but is not a success, so it is logged here as "failed".
  if (result.error.empty())
    trace("http done tag \"%s\" status %d %s, %zu bytes", tag.c_str(), result.statusCode,
          result.succeeded ? "ok" : "failed", result.body.size());
  else
    trace("http done tag \"%s\" status %d failed: %s", tag.c_str(), result.statusCode, result.error.c_str());
  if (onDone) onDone(*this, result);
}

std::size_t HttpFetcher::inFlight() const {
  for (auto it = ids_.begin(); it != ids_.end();) {
    if (transport_.isPending(*it)) ++it;
    else it = ids_.erase(it);
  }
  return ids_.size();
}

}  // namespace eng
