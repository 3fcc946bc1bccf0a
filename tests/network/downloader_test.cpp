// File downloads against a real server on loopback: whole files or none,
// the single handler slots, many jobs at once, jobs sharing a destination,
// cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "engine/network/file_downloader.h"
#include "engine/network/null/null_transport.h"
#include "tests/network/loopback_server.h"

namespace {

using eng::DownloadError;
using eng::DownloadJob;
using eng::FileDownloader;
using nettest::partFiles;
using nettest::readFile;

constexpr std::size_t kBigSize = 256 * 1024;
constexpr std::size_t kChunk = 16 * 1024;

// A body of `size` bytes of `fill`, sent in chunks with a short pause between
// them, so that two such transfers interleave.
void sendSlowly(httplib::Response& res, char fill, std::size_t size) {
  res.set_content_provider(size, "application/octet-stream", [fill, size](std::size_t offset, std::size_t, httplib::DataSink& sink) {
    const std::string chunk(std::min(kChunk, size - offset), fill);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return sink.write(chunk.data(), chunk.size());
  });
}

class DownloaderTest : public nettest::NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    auto& http = server.http();
    http.Get(R"(/pic/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("picture " + req.matches[1].str(), "image/jpeg");
    });
    http.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "image/jpeg"); });
    http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    http.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("boom", "text/plain");
    });
    // Announces 100000 bytes, sends half and closes the connection.
    http.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100000, "image/jpeg", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset >= 50000) return false;
        const std::string half(50000, 'x');
        return sink.write(half.data(), half.size());
      });
    });
    // Waits until `together` requests are in, then answers.
    http.Get(R"(/together/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      if (!server.gather(together)) allTogether = false;
      res.set_content("tile " + req.matches[1].str(), "image/jpeg");
    });
    http.Get(R"(/big/(\w))", [this](const httplib::Request& req, httplib::Response& res) {
      server.gather(together);
      sendSlowly(res, req.matches[1].str()[0], kBigSize);
    });
    // Sends part of a body, then stalls until the server stops.
    http.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kBigSize, "image/jpeg", [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset > 0) {
          server.arrive();
          server.hold();
          return false;
        }
        const std::string chunk(kChunk, 's');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // A body without a length that never ends.
    http.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/jpeg", [](std::size_t, httplib::DataSink& sink) {
        const std::string chunk(kChunk, 'e');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server.start();

    downloader.setOnSuccess([this](const DownloadJob& job) { succeeded.push_back(job); });
    downloader.setOnError([this](const DownloadJob& job, const DownloadError& e) { failed.emplace_back(job, e); });
  }

  std::string dest(const std::string& name) const { return writableDir() + name; }
  std::size_t finished() const { return succeeded.size() + failed.size(); }

  FileDownloader downloader;
  std::vector<DownloadJob> succeeded;
  std::vector<std::pair<DownloadJob, DownloadError>> failed;
  std::atomic<int> together{1};
  std::atomic<bool> allTogether{true};
};

// Every outcome: only a whole body with a success status replaces the
// destination; anything else leaves the old file as it was and no
// temporary file behind.
TEST_F(DownloaderTest, DestinationIsReplacedOnlyByAWholeSuccessfulBody) {
  struct Case {
    std::string url;
    bool ok;
    int status;
    std::string after;  // the destination's contents afterwards
  };
  const std::vector<Case> cases = {
      {server.url("/pic/7"), true, 200, "picture 7"},
      {server.url("/empty"), true, 200, ""},
      {server.url("/missing"), false, 404, "old"},
      {server.url("/fail"), false, 500, "old"},
      {server.url("/cut"), false, 200, "old"},
      {"http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/pic/1", false, 0, "old"},
      {server.url("/pic/1").replace(0, 4, "ftp"), false, 0, "old"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    nettest::writeFile(dest("f" + std::to_string(i)), "old");
    downloader.download(cases[i].url, dest("f" + std::to_string(i)), "id" + std::to_string(i));
  }
  ASSERT_TRUE(stepUntil([&] { return finished() == cases.size(); }));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.url);
    const std::string id = "id" + std::to_string(i);
    const bool inSucceeded =
        std::any_of(succeeded.begin(), succeeded.end(), [&](const DownloadJob& j) { return j.identifier == id; });
    EXPECT_EQ(inSucceeded, c.ok);
    for (const auto& [job, error] : failed) {
      if (job.identifier != id) continue;
      EXPECT_EQ(job.sourceUrl, c.url);
      EXPECT_EQ(job.destination, dest("f" + std::to_string(i)));
      EXPECT_EQ(error.statusCode, c.status);
      EXPECT_FALSE(error.message.empty());
    }
    EXPECT_EQ(readFile(dest("f" + std::to_string(i))), c.after);
  }
  const auto cut = std::find_if(failed.begin(), failed.end(), [](const auto& f) { return f.first.identifier == "id4"; });
  ASSERT_NE(cut, failed.end());
  EXPECT_NE(cut->second.transferCode, 0);  // a transfer fault, not a status
  EXPECT_TRUE(partFiles(writableDir()).empty());
}

TEST_F(DownloaderTest, ElevenDownloadsRunAtOnce) {
  together = 11;
  for (int i = 0; i < 11; ++i)
    downloader.download(server.url("/together/" + std::to_string(i)), dest("moregameName" + std::to_string(i) + ".jpg"), "");
  EXPECT_EQ(downloader.inFlight(), 11u);
  ASSERT_TRUE(stepUntil([&] { return finished() == 11; }));
  EXPECT_TRUE(allTogether) << "the server never had all eleven requests at once";
  EXPECT_EQ(succeeded.size(), 11u);
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(readFile(dest("moregameName" + std::to_string(i) + ".jpg")), "tile " + std::to_string(i));
  EXPECT_EQ(downloader.inFlight(), 0u);
  EXPECT_TRUE(partFiles(writableDir()).empty());
}

TEST_F(DownloaderTest, TwoJobsForOneDestinationLeaveOneWholeFile) {
  together = 2;
  downloader.download(server.url("/big/a"), dest("shared.jpg"), "a");
  downloader.download(server.url("/big/b"), dest("shared.jpg"), "b");
  ASSERT_TRUE(stepUntil([&] { return finished() == 2; }));
  EXPECT_EQ(succeeded.size(), 2u);
  const std::string file = readFile(dest("shared.jpg"));
  ASSERT_EQ(file.size(), kBigSize);
  EXPECT_TRUE(file == std::string(kBigSize, 'a') || file == std::string(kBigSize, 'b'));
  EXPECT_TRUE(partFiles(writableDir()).empty());
}

// The handlers in the slots when a completion is delivered are the ones
// that run, whichever were set when the job was created.
TEST_F(DownloaderTest, TheLastInstalledHandlersRunForEveryJob) {
  downloader.download(server.url("/pic/1"), dest("one.jpg"), "1");
  downloader.download(server.url("/missing"), dest("two.jpg"), "2");
  std::vector<std::string> lastSuccess, lastError;
  downloader.setOnSuccess([&](const DownloadJob& j) { lastSuccess.push_back(j.identifier); });
  downloader.setOnError([&](const DownloadJob& j, const DownloadError& e) {
    lastError.push_back(j.identifier);
    EXPECT_EQ(e.statusCode, 404);
    // Replacing the slot from inside a handler is safe.
    downloader.setOnError(nullptr);
  });
  downloader.download(server.url("/pic/3"), dest("three.jpg"), "3");
  ASSERT_TRUE(stepUntil([&] { return lastSuccess.size() + lastError.size() == 3; }));
  std::sort(lastSuccess.begin(), lastSuccess.end());
  EXPECT_EQ(lastSuccess, (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(lastError, (std::vector<std::string>{"2"}));
  EXPECT_EQ(finished(), 0u);  // the first handlers never ran
}

TEST_F(DownloaderTest, CompletionsWaitForTheFrameStep) {
  downloader.download(server.url("/pic/5"), dest("five.jpg"), "5");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (readFile(dest("five.jpg")).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(readFile(dest("five.jpg")), "picture 5");  // on disk...
  EXPECT_EQ(finished(), 0u);                           // ...but not reported before a step
  eng::Engine::instance().step(harness::kFrame);
  EXPECT_EQ(succeeded.size(), 1u);
}

// Ending the director mid-transfer stops the job: no handler runs, the old
// destination stays and the temporary file is removed.
TEST_F(DownloaderTest, EndingTheDirectorMidTransferLeavesNoPartialFile) {
  nettest::writeFile(dest("stall.jpg"), "old");
  downloader.download(server.url("/stall"), dest("stall.jpg"), "stall");
  ASSERT_TRUE(stepUntil([&] { return server.arrived() == 1; }));
  ASSERT_TRUE(stepUntil([&] { return partFiles(writableDir()).size() == 1; }));
  eng::Engine::instance().end();
  eng::Engine::instance().step(harness::kFrame);
  EXPECT_FALSE(eng::networkBusy());
  EXPECT_EQ(downloader.inFlight(), 0u);
  // The worker removes the temporary file as it drops the transfer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!partFiles(writableDir()).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(partFiles(writableDir()).empty());
  EXPECT_EQ(readFile(dest("stall.jpg")), "old");
  eng::Engine::instance().reset();
  stepFor(0.2);
  EXPECT_EQ(finished(), 0u);
}

// A body past the size limit (announced, or streamed without end) and a
// server that stalls mid-body end their jobs with a reason, leaving the old
// destination and no temporary file.
TEST_F(DownloaderTest, LimitsEndOversizedAndStalledJobsWithoutLeftovers) {
  struct Case {
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {"/big/a", "larger than 200000 bytes"},  // announces 256 KiB
      {"/endless", "larger than 200000 bytes"},
      {"/stall", "timed out"},  // sends 16 KiB of 256 KiB, then nothing
  };
  downloader.setTotalTimeout(2);
  downloader.setMaxBodyBytes(200000);
  for (const Case& c : cases) {
    const std::string name = std::string(c.path + 1) == "big/a" ? "big" : c.path + 1;
    nettest::writeFile(dest(name), "old");
    // The stalling server announces 256 KiB too: no size limit for it.
    if (name == "stall") downloader.setMaxBodyBytes(0);
    downloader.download(server.url(c.path), dest(name), c.path);
  }
  ASSERT_TRUE(stepUntil([&] { return finished() == std::size(cases); }, 6));
  EXPECT_TRUE(succeeded.empty());
  for (const auto& [job, error] : failed) {
    SCOPED_TRACE(job.identifier);
    const Case& c = *std::find_if(std::begin(cases), std::end(cases),
                                  [&](const Case& k) { return job.identifier == k.path; });
    EXPECT_NE(error.message.find(c.reason), std::string::npos) << error.message;
    EXPECT_EQ(readFile(job.destination), "old");
  }
  EXPECT_TRUE(partFiles(writableDir()).empty());
}

// A process killed mid-transfer leaves "NAME.part-XXXXXX" beside the
// destination; the next start removes exactly those files.
TEST_F(DownloaderTest, LeftoversOfAKilledProcessAreRemovedAtStart) {
  const std::vector<std::string> leftovers = {"gameName1.jpg.part-a1B2c3", "moregameName10.jpg.part-ZZZZZZ"};
  const std::vector<std::string> kept = {"gameName1.jpg", "notes.part-1", "x.part-abcdefg", ".part-abcdef",
                                         "a.part-ab_def"};
  for (const std::string& name : leftovers) nettest::writeFile(dest(name), "half");
  for (const std::string& name : kept) nettest::writeFile(dest(name), "keep");
  std::filesystem::create_directory(dest("sub"));
  nettest::writeFile(dest("sub/deeper.jpg.part-abcdef"), "not ours");

  EXPECT_EQ(FileDownloader::removeLeftovers(writableDir()), 2);
  for (const std::string& name : leftovers) EXPECT_FALSE(std::filesystem::exists(dest(name))) << name;
  for (const std::string& name : kept) EXPECT_EQ(readFile(dest(name)), "keep") << name;
  EXPECT_TRUE(std::filesystem::exists(dest("sub/deeper.jpg.part-abcdef")));
  EXPECT_TRUE(loggedContaining("removed 2 unfinished downloads"));
  EXPECT_EQ(FileDownloader::removeLeftovers(writableDir() + "missing/"), 0);
}

TEST_F(DownloaderTest, WithoutANetworkJobsFailAtTheNextStepAndWriteNothing) {
  eng::NullTransport offline;
  FileDownloader d(offline);
  int errors = 0;
  d.setOnError([&](const DownloadJob&, const DownloadError& e) {
    ++errors;
    EXPECT_EQ(e.statusCode, 0);
    EXPECT_EQ(e.message, "no network");
  });
  d.download(server.url("/pic/1"), dest("offline.jpg"), "");
  EXPECT_EQ(errors, 0);
  eng::Engine::instance().step(harness::kFrame);
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(std::filesystem::exists(dest("offline.jpg")));
  EXPECT_TRUE(partFiles(writableDir()).empty());
  EXPECT_EQ(server.arrived(), 0);
}

}  // namespace
