#include "engine/network/transport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/main_queue.h"
#include "engine/base/trace.h"
#include "engine/core/engine.h"

namespace eng {
namespace {

// Every live transport, so that the engine's shutdown hook reaches them all.
std::vector<Transport*>& liveTransports() {
  static std::vector<Transport*> all;
  return all;
}

void cancelEveryTransport() {
  // Copy: a completion dropped here may destroy a front end, never a transport.
  const std::vector<Transport*> all = liveTransports();
  for (Transport* t : all) t->cancelAll();
}

}  // namespace

long timeoutMs(double seconds) {
  if (!(seconds > 0)) return 0;  // also NaN
  constexpr double kNoLimitFromMs = 2147483648.0;
  const double ms = seconds * 1000;
  if (ms >= kNoLimitFromMs) return 0;
  return std::max(1L, std::lround(ms));
}

long timeoutWholeSeconds(double seconds) {
  if (timeoutMs(seconds) == 0) return 0;
  return std::max(1L, static_cast<long>(std::ceil(seconds)));
}

Transport::Transport() : pending_(std::make_shared<Pending>()), arrivals_(std::make_shared<Arrivals>()) {
  // Construct the main queue and the engine first, so that they outlive a
  // transport kept in a static.
  MainQueue::instance();
  static const bool hooked = [] {
    Engine::instance().addShutdownHook(cancelEveryTransport);
    return true;
  }();
  (void)hooked;
  liveTransports().push_back(this);
}

Transport::~Transport() {
  auto& all = liveTransports();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  pending_->entries.clear();
}

std::uint64_t Transport::reserve(Done done) {
  const std::uint64_t id = nextId_++;
  pending_->entries.emplace(id, Entry{std::move(done), false});
  return id;
}

void Transport::launch(std::uint64_t id, TransferSpec spec) {
  auto it = pending_->entries.find(id);
  if (it == pending_->entries.end() || it->second.launched) return;
  it->second.launched = true;
  {
    std::lock_guard lock(arrivals_->mutex);
    arrivals_->inTransit.insert(id);
  }
  begin(id, std::move(spec));
}

std::uint64_t Transport::start(TransferSpec spec, Done done) {
  const std::uint64_t id = reserve(std::move(done));
  launch(id, std::move(spec));
  return id;
}

void Transport::cancel(std::uint64_t id) {
  auto it = pending_->entries.find(id);
  if (it == pending_->entries.end()) return;
  const bool launched = it->second.launched;
  Done dropped = std::move(it->second.done);
  pending_->entries.erase(it);
  if (!launched) return;
  {
    std::lock_guard lock(arrivals_->mutex);
    arrivals_->inTransit.erase(id);
  }
  abort(id);
}

void Transport::cancelAll() {
  if (pending_->entries.empty()) return;
  trace("network: %s cancels %zu transfers", name(), pending_->entries.size());
  // Move out first: destroying a completion may run arbitrary destructors.
  std::unordered_map<std::uint64_t, Entry> dropped;
  dropped.swap(pending_->entries);
  {
    std::lock_guard lock(arrivals_->mutex);
    arrivals_->inTransit.clear();
  }
  abortAll();
}

bool Transport::isPending(std::uint64_t id) const { return pending_->entries.count(id) != 0; }

std::size_t Transport::pendingCount() const { return pending_->entries.size(); }

std::size_t Transport::inTransitCount() const {
  std::lock_guard lock(arrivals_->mutex);
  return arrivals_->inTransit.size();
}

void Transport::finished(std::uint64_t id, TransferResult result) {
  {
    std::lock_guard lock(arrivals_->mutex);
    arrivals_->inTransit.erase(id);
    arrivals_->results.insert_or_assign(id, std::move(result));
    // One delivery task takes every result that arrives before it runs.
    if (std::exchange(arrivals_->deliveryPosted, true)) return;
  }
  MainQueue::instance().post(
      [pending = pending_, arrivals = arrivals_] { deliverArrivals(*pending, *arrivals); });
}

void Transport::deliverArrivals(Pending& pending, Arrivals& arrivals) {
  std::map<std::uint64_t, TransferResult> results;
  {
    std::lock_guard lock(arrivals.mutex);
    results.swap(arrivals.results);
    arrivals.deliveryPosted = false;
  }
  // In reservation order; a completion may cancel a later transfer, whose
  // result is then dropped here.
  for (auto& [id, result] : results) {
    auto it = pending.entries.find(id);
    if (it == pending.entries.end()) continue;  // cancelled meanwhile
    Done done = std::move(it->second.done);
    pending.entries.erase(it);
    if (done) done(std::move(result));
  }
}

bool networkBusy() {
  const auto& all = liveTransports();
  return std::any_of(all.begin(), all.end(), [](const Transport* t) { return t->pendingCount() > 0; });
}

bool networkInTransit() {
  const auto& all = liveTransports();
  return std::any_of(all.begin(), all.end(), [](const Transport* t) { return t->inTransitCount() > 0; });
}

}  // namespace eng
