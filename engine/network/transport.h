// The network module's backend interface: plain GET transfers into memory
// or into a file, run somewhere off the main thread, each delivered back on
// the main thread through the main queue (so at the start of a frame step).
//
// The front ends (engine/network/http_fetcher.h for requests,
// engine/network/file_downloader.h for files) sit on top of it; backends are
// in curl/ (libcurl, one worker thread) and null/ (every transfer fails at
// the next step: for runs that must never touch the network). The choice of
// backend for the shared transport is made in transport_factory.cpp.
//
// Results that reach the main thread before the same frame step are
// delivered in the order their transfers were reserved, whatever order they
// finished in, so that a run which waits for the network before each step
// (`networkInTransit`) delivers the same results at the same step on every
// machine.
//
// Lifetimes: everything here is main-thread only except `finished` and
// `inTransitCount`, which may be called from any thread. A completion runs at most once, and
// never after its transfer was cancelled, after `cancelAll`, after the
// director ended or the engine was reset (the engine's shutdown hook cancels
// every transport), or after the transport is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

// What to fetch, and how long to wait at most.
struct TransferSpec {
  std::string url;
  // Empty: the body is collected in memory. Otherwise the body is written to
  // a new temporary file beside this path, which is renamed onto it only
  // after a complete transfer with a 2xx status; on any other outcome the
  // temporary file is removed and this path is left as it was.
  std::string destination;
  // Limit on connection setup (resolve, connect, TLS); 0: libcurl's default
  // (300 s). It does not apply once the connection is up.
  long connectTimeoutMs = 0;
  // Limit on the whole transfer; 0: none (libcurl's default).
  long totalTimeoutMs = 0;
  // The transfer fails when, once connected, fewer than one byte a second
  // arrives for this many seconds in a row (waiting for the answer counts);
  // 0: no such limit (libcurl's default).
  long lowSpeedSeconds = 0;
  // Largest body taken, in bytes; a longer one (announced or streamed) is cut
  // off and the transfer fails with a reason that says so. 0: no limit.
  std::size_t maxBodyBytes = 0;
};

// Seconds as a TransferSpec limit (0: the default above). Zero, negative and
// NaN give 0, and so do infinity and anything from 2^31 ms (about 24.8
// days) up, which no transfer could wait out. Anything else above zero is
// at least 1 ms.
long timeoutMs(double seconds);
// The same rule in whole seconds, rounded up (the low-speed limit).
long timeoutWholeSeconds(double seconds);

struct TransferResult {
  // The transfer ran to its end (whatever the status). False: no complete
  // response arrived (refused, timed out, cut off, too large, refused scheme,
  // cancelled by the backend, or the file could not be written or moved
  // into place).
  bool completed = false;
  // The last HTTP status received; 0 when none arrived.
  int status = 0;
  // The body (memory transfers only).
  std::vector<char> body;
  // Bytes received (memory and file transfers).
  std::size_t bytes = 0;
  // The backend's own error code (libcurl's CURLcode); 0 when completed.
  int transferCode = 0;
  // A short reason when not completed.
  std::string error;

  bool httpSuccess() const { return completed && status >= 200 && status <= 299; }
};

class Transport {
 public:
  using Done = std::function<void(TransferResult&&)>;

  // The transport every front end uses unless given another one; created on
  // first use with the backend chosen by `selectNetworkBackend`.
  static Transport& shared();

  virtual ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  virtual const char* name() const = 0;

  // Registers a transfer whose completion will run `done`; it counts as in
  // flight from now on, but does not start before `launch`.
  std::uint64_t reserve(Done done);
  // Starts a reserved transfer (nothing when it was cancelled meanwhile).
  void launch(std::uint64_t id, TransferSpec spec);
  std::uint64_t start(TransferSpec spec, Done done);

  // Drops the completion and stops the transfer; unknown ids are ignored.
  void cancel(std::uint64_t id);
  void cancelAll();

  bool isPending(std::uint64_t id) const;
  // Transfers reserved or running whose completion has not run yet.
  std::size_t pendingCount() const;
  // Launched transfers whose backend has not handed their result back yet
  // (a result handed back but not delivered no longer counts).
  std::size_t inTransitCount() const;

 protected:
  Transport();

  // Backend side. `begin` takes a transfer over; `abort` and `abortAll` stop
  // transfers quietly (their results are not wanted any more).
  virtual void begin(std::uint64_t id, TransferSpec spec) = 0;
  virtual void abort(std::uint64_t id) = 0;
  virtual void abortAll() = 0;

  // Any thread: hands a result to the main thread.
  void finished(std::uint64_t id, TransferResult result);

 private:
  struct Entry {
    Done done;
    bool launched = false;
  };
  // Touched on the main thread only; shared with the posted deliveries so
  // that a delivery that outlives its transport finds nothing to run.
  struct Pending {
    std::unordered_map<std::uint64_t, Entry> entries;
  };
  // Results handed back by the backend, waiting for their delivery task;
  // shared with that task for the same reason as `Pending`.
  struct Arrivals {
    std::mutex mutex;
    std::unordered_set<std::uint64_t> inTransit;
    std::map<std::uint64_t, TransferResult> results;
    bool deliveryPosted = false;
  };
  static void deliverArrivals(Pending& pending, Arrivals& arrivals);

  std::shared_ptr<Pending> pending_;
  std::shared_ptr<Arrivals> arrivals_;
  std::uint64_t nextId_ = 1;
};

enum class NetworkBackend { Curl, Null };

// Chooses the backend of the shared transport; only before its first use
// (returns false afterwards). The default is libcurl.
bool selectNetworkBackend(NetworkBackend backend);
std::unique_ptr<Transport> makeTransport(NetworkBackend backend);

// Whether any transport has a transfer in flight (reserved, running, or
// finished with its completion not yet run). The headless runner paces its
// frames at real time while this is true.
bool networkBusy();
// Whether any transport has a launched transfer whose result has not been
// handed back yet. A run that waits until this is false before each frame
// step gets every result at the step after its transfer was launched.
bool networkInTransit();

}  // namespace eng
