/*
 * Runs downloads over a Transport and reports each result through the handlers installed at that
 * moment. A download reserves an id, files the job in jobs_ under it and launches the transfer;
 * the completion comes back through deliver, which looks the job up by the same id. The completion
 * callbacks hold a bare pointer to the downloader, so the destructor cancels every id still in
 * jobs_.
 */
#include "engine/network/file_downloader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/base/log.h"
#include "engine/base/trace.h"

namespace eng {
namespace {
// "NAME.part-XXXXXX": the temporary file of a download, six characters of
// mkstemp's alphabet after the marker.
bool isLeftover(const std::string& name) {
  const std::size_t at = name.rfind(".part-");
  // The marker and its suffix are six characters each, hence 12: in "a.png.part-Ab12Cd" the marker
  // is at 5 and the size is 17. A name with nothing before the marker is refused.
  if (at == std::string::npos || at == 0 || name.size() != at + 12) return false;
  return std::all_of(name.begin() + std::ptrdiff_t(at + 6), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}
}  // namespace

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
  spec.lowSpeedSeconds = timeoutWholeSeconds(lowSpeedSeconds_);
  spec.maxBodyBytes = maxBodyBytes_;
  // The callback needs the id, which exists only once reserve returns, so it reads it from a
  // shared slot filled in just after.
  auto slot = std::make_shared<std::uint64_t>(0);
  const std::uint64_t id = transport_.reserve([this, slot](TransferResult&& r) { deliver(*slot, std::move(r)); });
  *slot = id;
  jobs_[id] = DownloadJob{sourceUrl, destination, identifier};
  transport_.launch(id, std::move(spec));
}

void FileDownloader::deliver(std::uint64_t id, TransferResult&& r) {
  auto it = jobs_.find(id);
  if (it == jobs_.end()) return;
  // The job leaves the map before its handler runs, so the handler can start another download and
  // inFlight no longer counts this one.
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
  // A completed transfer with status 404 reports "HTTP status 404"; an incomplete one passes on
  // the transport's own text.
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

int FileDownloader::removeLeftovers(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  // An error on the folder itself ends the scan, so a missing folder gives 0. Errors on single
  // files go to fileEc, which leaves the loop running and the file uncounted.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc) || !isLeftover(it->path().filename().string())) continue;
    if (fs::remove(it->path(), fileEc)) ++removed;
  }
  if (removed > 0) log("downloads: removed %d unfinished download%s in %s", removed, removed == 1 ? "" : "s",
                       folder.c_str());
  return removed;
}

}  // namespace eng
