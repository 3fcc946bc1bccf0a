// Downloads files: jobs of (source URL, destination path, identifier), any
// number in flight at once, each finishing with one call of the success or
// the error handler on the main thread.
//
// Each handler is a single slot: setting one replaces the previous one, and
// the handler that runs is the one installed when the job's completion is
// delivered, not when the job was created.
//
// A job writes into a new temporary file beside its destination
// ("<destination>.part-XXXXXX") and renames it onto the destination only
// after a complete transfer with a 2xx status. So a destination is never
// half-written: it holds its old contents or a whole new body, also when two
// jobs share it (the one that completes last wins). Failed and cancelled
// jobs leave no temporary file behind.
//
// Limits are libcurl's defaults unless set (see HttpFetcher for what that
// means for a server that never answers). Main thread only; a downloader
// must not outlive its transport. Destroying it cancels its jobs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/network/transport.h"

namespace eng {

struct DownloadJob {
  std::string sourceUrl;
  std::string destination;
  std::string identifier;
};

struct DownloadError {
  // The HTTP status; 0 when no response arrived.
  int statusCode = 0;
  // The transport's own code (libcurl's CURLcode); 0 when the transfer
  // completed but the status was not a success.
  int transferCode = 0;
  std::string message;
};

class FileDownloader {
 public:
  using SuccessHandler = std::function<void(const DownloadJob&)>;
  using ErrorHandler = std::function<void(const DownloadJob&, const DownloadError&)>;

  explicit FileDownloader(Transport& transport = Transport::shared());
  ~FileDownloader();
  FileDownloader(const FileDownloader&) = delete;
  FileDownloader& operator=(const FileDownloader&) = delete;

  // Starts a job at once.
  void download(const std::string& sourceUrl, const std::string& destination, const std::string& identifier);

  void setOnSuccess(SuccessHandler handler) { onSuccess_ = std::move(handler); }
  void setOnError(ErrorHandler handler) { onError_ = std::move(handler); }

  // Seconds; 0: libcurl's default.
  void setConnectTimeout(double seconds) { connectSeconds_ = seconds; }
  void setTotalTimeout(double seconds) { totalSeconds_ = seconds; }

  // Jobs whose completion has not run yet.
  std::size_t inFlight() const;

 private:
  void deliver(std::uint64_t id, TransferResult&& result);

  Transport& transport_;
  SuccessHandler onSuccess_;
  ErrorHandler onError_;
  double connectSeconds_ = 0;
  double totalSeconds_ = 0;
  mutable std::unordered_map<std::uint64_t, DownloadJob> jobs_;
};

}  // namespace eng
