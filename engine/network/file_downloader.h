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
// A process killed mid-transfer leaves its temporary file behind;
// `removeLeftovers` clears such files from a folder at start-up.
//
// Limits: as HttpFetcher's, bounded by default (a larger body, a longer
// total time; see below), each settable or switched off with 0. Main thread
// only; a downloader must not outlive its transport. Destroying it cancels
// its jobs.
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

  static constexpr double kDefaultConnectSeconds = 10;
  static constexpr double kDefaultLowSpeedSeconds = 15;
  static constexpr double kDefaultTotalSeconds = 60;
  static constexpr std::size_t kDefaultMaxBodyBytes = 8 * 1024 * 1024;

  // Seconds (the low-speed time-out in whole seconds, rounded up); 0:
  // libcurl's default. Bytes; 0: no limit. Each applies to jobs started
  // after it is set.
  void setConnectTimeout(double seconds) { connectSeconds_ = seconds; }
  void setLowSpeedTimeout(double seconds) { lowSpeedSeconds_ = seconds; }
  void setTotalTimeout(double seconds) { totalSeconds_ = seconds; }
  void setMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes; }

  // Removes the temporary files of earlier processes ("NAME.part-XXXXXX")
  // from `folder`, not from its subfolders; returns how many. Only for a
  // folder in which no download of this process is running.
  static int removeLeftovers(const std::string& folder);

  // Jobs whose completion has not run yet.
  std::size_t inFlight() const;

 private:
  void deliver(std::uint64_t id, TransferResult&& result);

  Transport& transport_;
  SuccessHandler onSuccess_;
  ErrorHandler onError_;
  double connectSeconds_ = kDefaultConnectSeconds;
  double lowSpeedSeconds_ = kDefaultLowSpeedSeconds;
  double totalSeconds_ = kDefaultTotalSeconds;
  std::size_t maxBodyBytes_ = kDefaultMaxBodyBytes;
  mutable std::unordered_map<std::uint64_t, DownloadJob> jobs_;
};

}  // namespace eng
