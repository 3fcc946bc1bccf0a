// HTTP requests against a real server on loopback: statuses and bodies,
// delivery on the main thread, refused addresses and schemes, the time and
// size limits, and shutting down while requests are in flight.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/base/main_queue.h"
#include "engine/base/trace.h"
#include "engine/network/http_fetcher.h"
#include "engine/network/null/null_transport.h"
#include "tests/network/loopback_server.h"

// One name whose lookup hangs until the test lets it go, as with a DNS
// server that does not answer: getaddrinfo is interposed for that name and
// passes every other one on.
namespace slowdns {
constexpr const char* kName = "lookup-that-hangs.test";
std::mutex mutex;
std::condition_variable changed;
bool started = false, released = false;
}  // namespace slowdns

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  if (node && std::strcmp(node, slowdns::kName) == 0) {
    std::unique_lock lock(slowdns::mutex);
    slowdns::started = true;
    slowdns::changed.notify_all();
    slowdns::changed.wait(lock, [] { return slowdns::released; });
    return EAI_NONAME;
  }
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real(node, service, hints, res);
}

namespace {

using eng::FetchRequest;
using eng::FetchResult;
using eng::HttpFetcher;

std::string text(const std::vector<char>& body) { return std::string(body.begin(), body.end()); }

class FetcherTest : public nettest::NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    auto& http = server.http();
    http.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    http.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("boom", "text/plain");
    });
    http.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    http.Get("/silent", [this](const httplib::Request&, httplib::Response&) {
      server.arrive();
      server.hold();
    });
    http.Get("/late", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      res.set_content("late", "text/plain");
    });
    // N bytes with their length announced.
    http.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1].str()), 'x'), "text/plain");
    });
    // A body without a length that never ends.
    http.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
        const std::string chunk(16 * 1024, 'e');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // One byte of a body, then nothing until the server stops.
    http.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset > 0) {
          server.hold();
          return false;
        }
        return sink.write("p", 1);
      });
    });
    // A byte every 0.2 s for ever: fast enough for the low-speed limit.
    http.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
        // Well above the 1 byte/s low-speed limit of the tests, so only the
        // overall time-out ends it even when a loaded machine delays a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return sink.write("t", 1);
      });
    });
    http.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    http.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    http.Get("/to", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(req.get_param_value("where"));
    });
    server.start();
  }

  // Sends a request that stores its result under its tag.
  void fetch(HttpFetcher& fetcher, const std::string& url, const std::string& tag) {
    fetcher.fetch(FetchRequest{url, tag, [this](HttpFetcher&, const FetchResult& r) { results[r.tag] = r; }});
  }

  std::map<std::string, FetchResult> results;
};

TEST_F(FetcherTest, StatusesAndBodiesArriveAsSent) {
  struct Case {
    const char* path;
    bool succeeded;
    int status;
    const char* body;
  };
  const Case cases[] = {
      {"/hello", true, 200, "hello"},
      {"/missing", false, 404, "not here"},
      {"/fail", false, 500, "boom"},
      {"/empty", true, 200, ""},
      {"/hop", true, 200, "hello"},  // an http redirect is followed
  };
  std::vector<std::string> traced;
  eng::setTraceSink([&](const std::string& line) { traced.push_back(line); });
  HttpFetcher fetcher;
  for (const Case& c : cases) fetch(fetcher, server.url(c.path), c.path);
  ASSERT_TRUE(stepUntil([&] { return results.size() == std::size(cases); }));
  eng::setTraceSink(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FetchResult& r = results[c.path];
    EXPECT_EQ(r.succeeded, c.succeeded);
    EXPECT_EQ(r.statusCode, c.status);
    EXPECT_EQ(text(r.body), c.body);
    EXPECT_EQ(r.error, "");
  }
  EXPECT_EQ(fetcher.inFlight(), 0u);
  EXPECT_FALSE(eng::networkBusy());
  auto tracedContaining = [&](const std::string& part) {
    return std::any_of(traced.begin(), traced.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(tracedContaining("http GET " + server.url("/missing") + " tag \"/missing\""));
  EXPECT_TRUE(tracedContaining("http done tag \"/missing\" status 404 failed, 8 bytes"));
  EXPECT_TRUE(tracedContaining("http done tag \"/empty\" status 200 ok, 0 bytes"));
}

TEST_F(FetcherTest, CompletionRunsInsideTheFrameStepOnTheMainThread) {
  HttpFetcher fetcher;
  int calls = 0;
  std::thread::id ranOn;
  HttpFetcher* handedFetcher = nullptr;
  fetcher.fetch(FetchRequest{server.url("/hello"), "t", [&](HttpFetcher& f, const FetchResult& r) {
                               ++calls;
                               ranOn = std::this_thread::get_id();
                               handedFetcher = &f;
                               EXPECT_TRUE(r.succeeded);
                             }});
  EXPECT_TRUE(eng::networkBusy());
  eng::Engine::instance().step(harness::kFrame);  // hands the request to the worker
  // Wait, without stepping, until the worker has posted the completion.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (eng::MainQueue::instance().pending() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(eng::MainQueue::instance().pending(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(eng::networkBusy());  // finished but not yet delivered
  eng::Engine::instance().step(harness::kFrame);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(handedFetcher, &fetcher);
  EXPECT_FALSE(eng::networkBusy());
}

// A run that waits for the network before each step (the scripts' lockstep)
// gets every result at the step after the request went out, in the order
// the requests were made, however the transfers' ends fell.
TEST_F(FetcherTest, WaitingUntilNothingIsInTransitDeliversEveryResultAtTheNextStepInRequestOrder) {
  HttpFetcher fetcher;
  std::vector<std::string> order;
  for (const char* path : {"/late", "/hello", "/missing"})
    fetcher.fetch(FetchRequest{server.url(path), path, [&](HttpFetcher&, const FetchResult& r) { order.push_back(r.tag); }});
  EXPECT_FALSE(eng::networkInTransit());  // queued, not launched before the step
  eng::Engine::instance().step(harness::kFrame);
  EXPECT_TRUE(eng::networkInTransit());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (eng::networkInTransit() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(eng::networkInTransit());
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(eng::networkBusy());  // handed back, not yet delivered
  eng::Engine::instance().step(harness::kFrame);
  EXPECT_EQ(order, (std::vector<std::string>{"/late", "/hello", "/missing"}));
  EXPECT_FALSE(eng::networkBusy());
}

TEST_F(FetcherTest, UnreachableAddressesOtherSchemesAndRedirectLoopsFail) {
  const std::string port = std::to_string(server.port());
  const std::string closed = "http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/hello";
  const std::vector<std::string> urls = {
      closed,
      "file:///etc/passwd",
      "ftp://127.0.0.1:" + port + "/",
      server.url("/to?where=file:///etc/passwd"),
      server.url("/to?where=ftp://127.0.0.1:" + port + "/"),
      server.url("/to?where=dict://127.0.0.1:" + port + "/x"),
      server.url("/to?where=gopher://127.0.0.1:" + port + "/"),
      server.url("/loop"),  // ends after 10 redirects
  };
  HttpFetcher fetcher;
  fetcher.setConnectTimeout(4);
  for (const std::string& u : urls) fetch(fetcher, u, u);
  ASSERT_TRUE(stepUntil([&] { return results.size() == urls.size(); }));
  for (const std::string& u : urls) {
    SCOPED_TRACE(u);
    const FetchResult& r = results[u];
    EXPECT_FALSE(r.succeeded);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.body.empty());
    // A refused redirect reports the redirect's own status.
    const bool redirected = u.find("/to?") != std::string::npos || u.find("/loop") != std::string::npos;
    EXPECT_EQ(r.statusCode, redirected ? 302 : 0);
  }
}

// Every way a server can keep a request open or its memory growing ends it
// within the limits, with a reason, and without the partial body: a server
// that never answers, one that stalls mid-body, one that trickles for ever,
// and bodies past the size limit whether announced or streamed.
TEST_F(FetcherTest, LimitsEndSilentStalledEndlessAndOversizedResponses) {
  struct Case {
    const char* path;
    const char* reason;  // part of the error; empty: the request succeeds
    // Seconds until the completion: at least this long after the request
    // was sent, and below this long after it reached the server. A loaded
    // machine only delays what follows the request's arrival, so the
    // upper bound counts from there and the lower from the sending.
    double atLeast, below;
  };
  const Case cases[] = {
      {"/silent", "too slow", 0.9, 4.5},
      {"/stall", "too slow", 0.9, 4.5},
      {"/trickle", "timed out", 4.9, 8},
      {"/bytes/1001", "larger than 1000 bytes", 0, 1},
      {"/endless", "larger than 1000 bytes", 0, 1},
      {"/bytes/1000", "", 0, 1},
  };
  using Clock = std::chrono::steady_clock;
  std::mutex arrivalsMutex;
  std::map<std::string, Clock::time_point> arrivals;
  server.http().set_pre_routing_handler([&](const httplib::Request& req, httplib::Response&) {
    std::lock_guard lock(arrivalsMutex);
    arrivals.emplace(req.path, Clock::now());
    return httplib::Server::HandlerResponse::Unhandled;
  });
  HttpFetcher fetcher;
  fetcher.setConnectTimeout(0.2);
  // The low-speed limit needs up to about 2 s after the stall's one byte
  // (its speed must first fall below 1 byte/s, then stay there for 1 s); the
  // overall limit is well past that, so a loaded machine cannot make the
  // stall end as "timed out".
  fetcher.setLowSpeedTimeout(1);
  fetcher.setTotalTimeout(5);
  fetcher.setMaxBodyBytes(1000);
  std::map<std::string, Clock::time_point> ended;
  const auto start = Clock::now();
  for (const Case& c : cases)
    fetcher.fetch(FetchRequest{server.url(c.path), c.path, [&](HttpFetcher&, const FetchResult& r) {
                                 results[r.tag] = r;
                                 ended[r.tag] = Clock::now();
                               }});
  ASSERT_TRUE(stepUntil([&] { return results.size() == std::size(cases); }, 30));
  const auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  std::lock_guard lock(arrivalsMutex);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FetchResult& r = results[c.path];
    EXPECT_EQ(r.succeeded, *c.reason == 0);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    if (*c.reason) {
      EXPECT_TRUE(r.body.empty());
    }
    ASSERT_EQ(arrivals.count(c.path), 1u) << "never reached the server";
    EXPECT_GE(seconds(start, ended[c.path]), c.atLeast);
    EXPECT_LT(seconds(arrivals[c.path], ended[c.path]), c.below);
  }
  EXPECT_EQ(results["/bytes/1000"].body.size(), 1000u);
  EXPECT_FALSE(eng::networkBusy());
}

// With the time limits switched off, only the connection has a time-out: a
// server that has accepted and never answers keeps the request in flight,
// with no completion, until it is cancelled.
TEST_F(FetcherTest, WithoutTimeLimitsASilentServerKeepsTheRequestOpen) {
  HttpFetcher plain;
  plain.setConnectTimeout(0.2);
  plain.setLowSpeedTimeout(0);
  plain.setTotalTimeout(0);
  fetch(plain, server.url("/silent"), "plain");
  stepFor(1.5);  // well past the connection time-out
  EXPECT_EQ(server.arrived(), 1);
  EXPECT_EQ(results.count("plain"), 0u);
  EXPECT_EQ(plain.inFlight(), 1u);
  EXPECT_TRUE(eng::networkBusy());
}

TEST(TransferLimits, SecondsBecomeWholeMillisecondsOrNoLimit) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double seconds;
    long ms;
  } cases[] = {
      {0, 0},          {-1, 0},        {std::nan(""), 0}, {-inf, 0},          {0.0001, 1},
      {4, 4000},       {2.5004, 2500}, {2147483.647, 2147483647},           {2147483.648, 0},
      {1e20, 0},       {inf, 0},       {std::numeric_limits<double>::max(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::timeoutMs(c.seconds), c.ms) << c.seconds;
  // Whole seconds (the low-speed limit) by the same rule, rounded up.
  for (const auto& [seconds, whole] : {std::pair{0.0, 0L}, {0.2, 1L}, {15.0, 15L}, {15.0001, 16L}, {1e20, 0L}, {inf, 0L}})
    EXPECT_EQ(eng::timeoutWholeSeconds(seconds), whole) << seconds;
}

// Limits too large to wait out are no limit, not one that has run out.
TEST_F(FetcherTest, HugeTimeOutsDoNotCutARequestShort) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double limit : {1e20, inf, std::numeric_limits<double>::max()}) {
    HttpFetcher fetcher;
    fetcher.setConnectTimeout(limit);
    fetcher.setTotalTimeout(limit);
    fetcher.setLowSpeedTimeout(limit);
    results.clear();
    fetch(fetcher, server.url("/late"), "late");
    ASSERT_TRUE(stepUntil([&] { return results.count("late") == 1; })) << limit;
    EXPECT_TRUE(results["late"].succeeded) << limit << ": " << results["late"].error;
    EXPECT_EQ(text(results["late"].body), "late");
  }
}

TEST_F(FetcherTest, EndingTheDirectorCancelsRequestsInFlight) {
  HttpFetcher fetcher;
  fetch(fetcher, server.url("/silent"), "silent");
  ASSERT_TRUE(stepUntil([&] { return server.arrived() == 1; }));
  fetch(fetcher, server.url("/hello"), "queued");  // sent in the ending frame: never started
  eng::Engine::instance().end();
  eng::Engine::instance().step(harness::kFrame);
  EXPECT_TRUE(eng::Engine::instance().ended());
  EXPECT_FALSE(eng::networkBusy());
  EXPECT_EQ(fetcher.inFlight(), 0u);
  // A reset afterwards must not bring any of them back either.
  eng::Engine::instance().reset();
  stepFor(0.3);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(server.arrived(), 1);
}

TEST_F(FetcherTest, DestroyingAFetcherDropsItsCompletions) {
  {
    HttpFetcher fetcher;
    fetch(fetcher, server.url("/silent"), "silent");
    ASSERT_TRUE(stepUntil([&] { return server.arrived() == 1; }));
    // This completion is posted but not yet run when the fetcher goes.
    fetch(fetcher, server.url("/hello"), "posted");
    eng::Engine::instance().step(harness::kFrame);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (eng::MainQueue::instance().pending() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(eng::MainQueue::instance().pending(), 0u);
  }
  EXPECT_FALSE(eng::networkBusy());
  stepFor(0.3);
  EXPECT_TRUE(results.empty());
}

// A transport that ends (process exit, for the shared one) while a lookup
// hangs: its worker drops the lookup instead of waiting for its answer.
TEST_F(FetcherTest, ALookupThatHangsDoesNotHoldUpTheEndOfTheTransport) {
  // Lets the lookup go after a while if the transport waits for it.
  bool testDone = false;
  std::thread watchdog([&] {
    std::unique_lock lock(slowdns::mutex);
    slowdns::changed.wait_for(lock, std::chrono::seconds(5), [&] { return testDone; });
    slowdns::released = true;
    slowdns::changed.notify_all();
  });
  {
    std::unique_ptr<eng::Transport> transport = eng::makeTransport(eng::NetworkBackend::Curl);
    HttpFetcher fetcher(*transport);
    fetch(fetcher, std::string("http://") + slowdns::kName + "/feed", "slow");
    eng::Engine::instance().step(harness::kFrame);
    std::unique_lock lock(slowdns::mutex);
    ASSERT_TRUE(slowdns::changed.wait_for(lock, std::chrono::seconds(5), [] { return slowdns::started; }));
  }
  bool waitedForTheLookup = false;
  {
    std::lock_guard lock(slowdns::mutex);
    waitedForTheLookup = slowdns::released;
    testDone = true;
    slowdns::changed.notify_all();
  }
  watchdog.join();
  EXPECT_FALSE(waitedForTheLookup);
  EXPECT_TRUE(results.empty());
}

// Process exit with a request in flight on the shared fetcher: the worker is
// stopped and joined by the static destructors, without hanging or crashing.
TEST_F(FetcherTest, ProcessExitsCleanlyWithARequestInFlight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(10);  // a hang fails the test instead of stalling it
        HttpFetcher::shared().fetch(FetchRequest{server.url("/silent"), "exit", [](HttpFetcher&, const FetchResult&) {
                                                   std::_Exit(3);  // a completion after exit began
                                                 }});
        stepUntil([&] { return server.arrived() == 1; });
        const int code = server.arrived() == 1 ? 0 : 2;
        // This child ran its own set-up, and exits without the tear-down.
        std::error_code ec;
        std::filesystem::remove_all(writableDir(), ec);
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FetcherTest, WithoutANetworkRequestsFailAtTheNextStep) {
  eng::NullTransport offline;
  HttpFetcher fetcher(offline);
  fetch(fetcher, server.url("/hello"), "offline");
  eng::Engine::instance().step(harness::kFrame);  // starts, and the failure is posted at once
  EXPECT_TRUE(results.empty());
  eng::Engine::instance().step(harness::kFrame);
  ASSERT_EQ(results.count("offline"), 1u);
  EXPECT_FALSE(results["offline"].succeeded);
  EXPECT_EQ(results["offline"].statusCode, 0);
  EXPECT_EQ(results["offline"].error, "no network");
  EXPECT_EQ(server.arrived(), 0);
}

}  // namespace
