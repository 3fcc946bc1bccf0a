#include "engine/network/curl/curl_transport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace eng {

struct CurlTransport::Job {
  std::uint64_t id = 0;
  CURL* easy = nullptr;
  TransferSpec spec;
  TransferResult result;
  std::string tempPath;  // file transfers: the temporary file beside the destination
  int fd = -1;
  int writeErrno = 0;  // set when writing the file failed
  bool tooLarge = false;  // the body went past spec.maxBodyBytes
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* job = static_cast<CurlTransport::Job*>(user);
  const std::size_t length = size * count;
  // A body without a (true) length is cut off here, before it grows past
  // the limit; an announced one already at the headers.
  if (job->spec.maxBodyBytes > 0 && length > job->spec.maxBodyBytes - job->result.bytes) {
    job->tooLarge = true;
    return 0;  // makes libcurl end the transfer with a write error
  }
  if (job->fd < 0) {
    job->result.body.insert(job->result.body.end(), data, data + length);
  } else {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::write(job->fd, data + done, length - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        job->writeErrno = errno;
        return 0;  // makes libcurl end the transfer with a write error
      }
      done += std::size_t(n);
    }
  }
  job->result.bytes += length;
  return length;
}

// Applies the options every transfer gets; false when libcurl refuses one
// (the transfer is then not run at all rather than run with weaker limits).
bool configure(CURL* easy, CurlTransport::Job* job) {
  bool ok = true;
  auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
  set(CURLOPT_URL, job->spec.url.c_str());
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  if (job->spec.connectTimeoutMs > 0) set(CURLOPT_CONNECTTIMEOUT_MS, job->spec.connectTimeoutMs);
  if (job->spec.totalTimeoutMs > 0) set(CURLOPT_TIMEOUT_MS, job->spec.totalTimeoutMs);
  if (job->spec.lowSpeedSeconds > 0) {
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, job->spec.lowSpeedSeconds);
  }
  if (job->spec.maxBodyBytes > 0) set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job->spec.maxBodyBytes));
  set(CURLOPT_WRITEFUNCTION, &onData);
  set(CURLOPT_WRITEDATA, static_cast<void*>(job));
  set(CURLOPT_ERRORBUFFER, job->errorBuffer);
  set(CURLOPT_PRIVATE, static_cast<void*>(job));
  // A stopped transfer whose name is still being looked up leaves the lookup
  // to finish on its own instead of waiting for it, which would stall the
  // worker (every other transfer, and the join at the end) for as long as a
  // DNS server takes not to answer. Not part of `ok`: a libcurl older than
  // the option only stops more slowly.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  return ok;
}

}  // namespace

std::unique_ptr<CurlTransport> CurlTransport::create() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return nullptr;
  CURLM* multi = curl_multi_init();
  if (!multi) return nullptr;
  return std::unique_ptr<CurlTransport>(new CurlTransport(multi));
}

CurlTransport::CurlTransport(CURLM* multi) : multi_(multi) {
  worker_ = std::thread([this] { run(); });
}

CurlTransport::~CurlTransport() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake();
  worker_.join();
  curl_multi_cleanup(multi_);
}

void CurlTransport::wake() { curl_multi_wakeup(multi_); }

void CurlTransport::begin(std::uint64_t id, TransferSpec spec) {
  {
    std::lock_guard lock(mutex_);
    incoming_.emplace_back(id, std::move(spec));
  }
  wake();
}

void CurlTransport::abort(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    for (auto it = incoming_.begin(); it != incoming_.end(); ++it) {
      if (it->first == id) {
        incoming_.erase(it);
        return;
      }
    }
    aborts_.push_back(id);
  }
  wake();
}

void CurlTransport::abortAll() {
  {
    std::lock_guard lock(mutex_);
    incoming_.clear();
    aborts_.clear();
    abortAll_ = true;
  }
  wake();
}

void CurlTransport::run() {
  for (;;) {
    std::vector<std::pair<std::uint64_t, TransferSpec>> incoming;
    std::vector<std::uint64_t> aborts;
    bool all = false;
    {
      std::lock_guard lock(mutex_);
      if (quit_) break;
      incoming.swap(incoming_);
      aborts.swap(aborts_);
      all = std::exchange(abortAll_, false);
    }
    // Stops before starts: an abort always concerns a transfer handed over
    // earlier than anything still waiting in `incoming`.
    if (all)
      while (!jobs_.empty()) discardJob(jobs_.begin()->first);
    for (std::uint64_t id : aborts) discardJob(id);
    for (auto& [id, spec] : incoming) startJob(id, std::move(spec));

    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Job* job = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&job));
      if (job) finishJob(job, msg->data.result);
    }
    // Sleeps until a socket is ready, a time-out is due, or `wake`.
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
  while (!jobs_.empty()) discardJob(jobs_.begin()->first);
}

void CurlTransport::startJob(std::uint64_t id, TransferSpec spec) {
  auto job = std::make_unique<Job>();
  job->id = id;
  job->spec = std::move(spec);
  auto fail = [&](std::string why) {
    if (job->easy) curl_easy_cleanup(job->easy);
    if (job->fd >= 0) {
      ::close(job->fd);
      ::unlink(job->tempPath.c_str());
    }
    job->result.error = std::move(why);
    finished(id, std::move(job->result));
  };

  if (!job->spec.destination.empty()) {
    std::string name = job->spec.destination + ".part-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot create " + name + ": " + std::strerror(errno));
    ::fchmod(fd, 0644);
    job->fd = fd;
    job->tempPath = name;
  }
  job->easy = curl_easy_init();
  if (!job->easy) return fail("libcurl cannot start a transfer");
  if (!configure(job->easy, job.get())) return fail("libcurl refused a transfer option");
  if (curl_multi_add_handle(multi_, job->easy) != CURLM_OK) return fail("libcurl cannot run the transfer");
  jobs_[id] = std::move(job);
}

void CurlTransport::finishJob(Job* job, int code) {
  long status = 0;
  curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
  TransferResult& r = job->result;
  r.status = int(status);
  r.transferCode = code;
  r.completed = code == CURLE_OK;
  if (!r.completed)
    r.error = job->errorBuffer[0] ? job->errorBuffer : curl_easy_strerror(CURLcode(code));
  if (job->writeErrno) r.error = "cannot write " + job->tempPath + ": " + std::strerror(job->writeErrno);
  if (job->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    r.completed = false;
    r.error = "response body larger than " + std::to_string(job->spec.maxBodyBytes) + " bytes, refused";
  }
  if (!r.completed) {
    r.body.clear();  // a partial body is never handed on
    r.body.shrink_to_fit();
  }

  if (job->fd >= 0) {
    // Only a whole body with a success status replaces the destination; the
    // rename is atomic, so readers and a second task for the same path see
    // either the old file or one complete new one.
    bool keep = r.httpSuccess();
    if (keep && ::fsync(job->fd) != 0) {
      keep = false;
      r.completed = false;
      r.error = "cannot write " + job->tempPath + ": " + std::strerror(errno);
    }
    ::close(job->fd);
    job->fd = -1;
    if (keep && std::rename(job->tempPath.c_str(), job->spec.destination.c_str()) != 0) {
      keep = false;
      r.completed = false;
      r.error = "cannot move the download to " + job->spec.destination + ": " + std::strerror(errno);
    }
    if (!keep) ::unlink(job->tempPath.c_str());
  }

  const std::uint64_t id = job->id;
  curl_multi_remove_handle(multi_, job->easy);
  curl_easy_cleanup(job->easy);
  job->easy = nullptr;
  finished(id, std::move(r));
  jobs_.erase(id);
}

void CurlTransport::discardJob(std::uint64_t id) {
  auto it = jobs_.find(id);
  if (it == jobs_.end()) return;
  Job* job = it->second.get();
  curl_multi_remove_handle(multi_, job->easy);
  curl_easy_cleanup(job->easy);
  if (job->fd >= 0) {
    ::close(job->fd);
    ::unlink(job->tempPath.c_str());
  }
  jobs_.erase(it);
}

}  // namespace eng
