#include "engine/network/file_downloader.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/base/trace.h"

namespace eng {
FileDownloader::FileDownloader(Transport& transport) : transport_(transport) {}

FileDownloader::~FileDownloader() {
  for (const auto& [id, job] : jobs_) transport_.cancel(id);
}

void FileDownloader::download(const std::string& sourceUrl, const std::string& destination,
                              const std::string& identifier) {
  inFlight();  // forgets jobs a shutdown cancelled
  trace("download %s -> %s id \"%s\"", sourceUrl.c_str(), destination.c_str(), identifier.c_str());
  TransferSpec spec;
  spec.url = sourceUrl;
  spec.destination = destination;
  spec.connectTimeoutMs = timeoutMs(connectSeconds_);
  spec.totalTimeoutMs = timeoutMs(totalSeconds_);
  auto slot = std::make_shared<std::uint64_t>(0);
  const std::uint64_t id = transport_.reserve([this, slot](TransferResult&& r) { deliver(*slot, std::move(r)); });
  *slot = id;
  jobs_[id] = DownloadJob{sourceUrl, destination, identifier};
  transport_.launch(id, std::move(spec));
}

void FileDownloader::deliver(std::uint64_t id, TransferResult&& r) {
  auto it = jobs_.find(id);
  if (it == jobs_.end()) return;
  const DownloadJob job = std::move(it->second);
  jobs_.erase(it);
  // Copies: a handler may install another one while it runs.
  if (r.httpSuccess()) {
    trace("download done %s status %d, %zu bytes", job.destination.c_str(), r.status, r.bytes);
    if (SuccessHandler handler = onSuccess_) handler(job);
    return;
  }
  DownloadError error;
  error.statusCode = r.status;
  error.transferCode = r.transferCode;
  error.message = r.completed ? "HTTP status " + std::to_string(r.status) : r.error;
  trace("download failed %s status %d: %s", job.destination.c_str(), r.status, error.message.c_str());
  if (ErrorHandler handler = onError_) handler(job, error);
}

std::size_t FileDownloader::inFlight() const {
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (transport_.isPending(it->first)) ++it;
    else it = jobs_.erase(it);
  }
  return jobs_.size();
}

}  // namespace eng
