// The libcurl transport: one worker thread drives every transfer through a
// multi handle, so any number run at once without a thread each.
//
// Each transfer: GET, only http and https (for the address and for every
// redirect, at most 10 redirects followed), no signals (CURLOPT_NOSIGNAL),
// the connection, low-speed, whole-transfer and body-size limits of its
// TransferSpec, every other limit at libcurl's defaults. Note that libcurl
// has no default limit once a connection is up: a server that accepts and
// then never answers keeps a transfer without a low-speed or total limit
// waiting until it is cancelled.
//
// Shutdown: `abortAll` (the engine's end or reset) stops every transfer on
// the worker and removes their temporary files; the destructor (process
// exit for the shared transport) does the same and joins the worker. A name
// lookup still in progress is left to end on its own, never waited for.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/network/transport.h"

namespace eng {

class CurlTransport final : public Transport {
 public:
  // Null when libcurl cannot be initialised.
  static std::unique_ptr<CurlTransport> create();
  ~CurlTransport() override;
  const char* name() const override { return "curl"; }

  struct Job;  // one running transfer (worker thread only)

 protected:
  void begin(std::uint64_t id, TransferSpec spec) override;
  void abort(std::uint64_t id) override;
  void abortAll() override;

 private:
  explicit CurlTransport(CURLM* multi);
  void run();
  void wake();
  // Worker-thread helpers.
  void startJob(std::uint64_t id, TransferSpec spec);
  void finishJob(Job* job, int code);
  void discardJob(std::uint64_t id);

  CURLM* multi_;
  std::mutex mutex_;
  std::vector<std::pair<std::uint64_t, TransferSpec>> incoming_;
  std::vector<std::uint64_t> aborts_;
  bool abortAll_ = false;
  bool quit_ = false;
  // Worker thread only.
  std::unordered_map<std::uint64_t, std::unique_ptr<Job>> jobs_;
  std::thread worker_;
};

}  // namespace eng
