// The promotion feed client against a real HTTP server on loopback: what it
// stores from good, short and broken feeds, the pictures it downloads, the
// error rule of the picture tasks, two requests in flight at once, and
// servers that stall, never answer or send too much.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/config/launch_config.h"
#include "engine/network/file_downloader.h"
#include "engine/network/http_fetcher.h"
#include "engine/storage/settings.h"
#include "game/app/stored_keys.h"
#include "game/promotion/promotion.h"
#include "tests/network/loopback_server.h"

namespace {

using nettest::partFiles;
using nettest::readFile;
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

eng::Settings& store() { return eng::Settings::instance(); }

// The texts go into the feed exactly as given, with no XML escaping, so a value holding '<' or '&'
// has to be written the way the feed should carry it.
struct BannerGame {
  std::string name, portrait, landscape, link;
};

// A big-banner feed in the shape the promotion server sends.
std::string bannerFeed(const std::vector<BannerGame>& games) {
  std::string feed = "<?xml version=\"1.0\"?>\n<promotion>\n";
  for (const BannerGame& g : games)
    feed += "  <game>\n    <name>" + g.name + "</name>\n    <portrait>" + g.portrait + "</portrait>\n    <landscape>" +
            g.landscape + "</landscape>\n    <link>" + g.link + "</link>\n    <showAd>true</showAd>\n  </game>\n";
  return feed + "</promotion>\n";
}

// A more-apps feed: `names` games, the first `images` with a picture and the
// first `links` with a link.
std::string moreFeed(const std::string& base, int names, int images, int links) {
  // The loop runs to the largest of the three counts, so the tags can be uneven. With 5 names, 3
  // images and 2 links, games 0 and 1 carry all three, game 2 has a name and a picture, and games
  // 3 and 4 have just a name.
  std::string feed = "<promotion>\n";
  for (int i = 0; i < std::max({names, images, links}); ++i) {
    feed += "  <game>";
    if (i < names) feed += "<name>game " + std::to_string(i) + "</name>";
    if (i < images) feed += "<image>" + base + "/pic/tile" + std::to_string(i) + "</image>";
    if (i < links) feed += "<link>https://example.org/" + std::to_string(i) + "</link>";
    feed += "<showAd>no</showAd></game>\n";
  }
  return feed + "</promotion>\n";
}

// Two sides work here at once: the server's threads run the handlers, while the test's own thread
// steps the engine and looks at the client. What both touch, the routes and the request counts,
// goes through mutex_.
class FeedClientTest : public nettest::NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    // Every request goes to the handler the test set for its path; pictures
    // under /pic/NAME answer "picture NAME" unless the test says otherwise.
    server.http().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler is copied out under the lock and called after it is released. Several handlers
      // block on purpose, and with the lock still held they would stall every other request as
      // well as hits() and route().
      Handler handler;
      {
        std::lock_guard lock(mutex_);
        // Counted before any answer is made, so a request shows up in hits() even while its
        // handler is still blocked, and also when it ends in a 404.
        ++hits_[req.path];
        if (auto it = routes_.find(req.path); it != routes_.end()) handler = it->second;
      }
      if (handler) handler(req, res);
      else if (req.path.rfind("/pic/", 0) == 0) res.set_content("picture " + req.path.substr(5), "image/jpeg");
      else res.status = 404;
    });
    server.start();
    eng::launchConfig().promotionUrl = server.url("");
    client = std::make_unique<Promotion>();
  }

  void TearDown() override {
    // The base class's part comes first here, the reverse of a usual teardown order, because a
    // transfer that is still running may report back to the client.
    NetworkTest::TearDown();  // ends every transfer before the client goes
    client.reset();
    eng::launchConfig().promotionUrl.clear();
    // The shared fetcher outlives each test. Its limits are changed both by tests and by the
    // client (the connect limit), so they go back to their defaults here and the next test does
    // not inherit them.
    eng::HttpFetcher& http = eng::HttpFetcher::shared();
    http.setConnectTimeout(eng::HttpFetcher::kDefaultConnectSeconds);
    http.setLowSpeedTimeout(eng::HttpFetcher::kDefaultLowSpeedSeconds);
    http.setTotalTimeout(eng::HttpFetcher::kDefaultTotalSeconds);
    http.setMaxBodyBytes(eng::HttpFetcher::kDefaultMaxBodyBytes);
  }

  // Replaces any earlier handler for the path. The handler runs later on a server thread, so
  // whatever it captures by reference has to live until its requests are over.
  void route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
  }
  // The body and status are captured by value, so the caller's strings may go away before the
  // request comes. A status such as 404 is still sent with the full body, which lets a test show
  // that the status alone rejects a good feed.
  void serve(const std::string& path, const std::string& body, int status = 200) {
    route(path, [body, status](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "text/xml");
    });
  }
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Indexing adds a zero entry for a path nobody has asked for, so the answer is then 0. Such an
    // entry adds nothing to the sum in pictureHits().
    return hits_[path];
  }
  // Adds up requests, not distinct pictures: a feed naming /pic/x as both portrait and landscape
  // counts as 2. The rfind with position 0 is a test for the prefix.
  int pictureHits() {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [path, count] : hits_) n += path.rfind("/pic/", 0) == 0 ? count : 0;
    return n;
  }
  // A fresh store, client and request count, as at a new launch.
  void relaunch() {
    // The new client starts with finishedTaskCount at 0, which the error rule counts from. Since
    // the routes and the stored values are emptied too, a test sets its routes and presets after
    // this call, not before it.
    eng::Engine::instance().reset();
    client = std::make_unique<Promotion>();
    store().useMemory();
    clearLog();
    std::lock_guard lock(mutex_);
    hits_.clear();
    routes_.clear();
  }

  // Steps until the feed's handler has logged its outcome and every picture
  // task it started has finished.
  bool settle(const std::string& feed, double seconds = 5) {
    // Both halves are needed. Before the answer arrives nothing is in flight either, so the second
    // half alone would be true at once; the log line shows that the feed was handled. It matches
    // "failed" as well as "received", so rejected feeds settle too. A line left from an earlier
    // request would also match, which is why the looping tests clear the log through relaunch().
    return stepUntil([&] { return loggedContaining(feed + " feed: ") && client->downloader->inFlight() == 0; }, seconds);
  }

  // The name is appended directly, so the directory text has to end with its separator.
  std::string file(const std::string& name) const { return writableDir() + name; }
  bool onDisk(const std::string& name) const { return std::filesystem::exists(file(name)); }
  // Keeps a missing key apart from one stored with empty text, which getString alone would not
  // show. The short-feed cases depend on this: "" means the client wrote an empty value, nullopt
  // that it wrote nothing.
  std::optional<std::string> stored(const std::string& key) const {
    if (!store().has(key)) return std::nullopt;
    return store().getString(key);
  }

  std::unique_ptr<Promotion> client;

 private:
  // Guards routes_ and hits_. It is held for map work alone, not while a handler runs.
  std::mutex mutex_;
  std::map<std::string, Handler> routes_;
  std::map<std::string, int> hits_;
};

// Holds picture answers back until the test opens it, so the state while a
// batch runs can be seen.
class Gate {
 public:
  // The limit of five seconds lets the server's threads end even if the test stops before it calls
  // open(). Waiting on isOpen_ covers a gate that was opened before the wait began and a wake-up
  // without a cause.
  void wait() {
    std::unique_lock lock(mutex_);
    open_.wait_for(lock, std::chrono::seconds(5), [&] { return isOpen_; });
  }
  // The flag is set under the lock, so a waiter cannot check it, miss the change and then sleep
  // through the notification. All waiters are woken because both picture handlers can be waiting.
  // The gate does not close again.
  void open() {
    std::lock_guard lock(mutex_);
    isOpen_ = true;
    open_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  bool isOpen_ = false;
};

TEST_F(FeedClientTest, OfflineBothFeedsFailQuietlyAndALaterCallSendsAgain) {
  // The client already exists at this point, so the test also relies on it reading the address at
  // each call and not when it is built.
  eng::launchConfig().promotionUrl = "http://127.0.0.1:" + std::to_string(nettest::closedPort());
  client->callforMoreApps();
  client->callForLinks();
  ASSERT_TRUE(stepUntil([&] { return loggedContaining("big-banner feed: failed: ") && loggedContaining("more-apps feed: failed: "); }));
  // The first letter is left out so that both "Connect" and "connect" match.
  EXPECT_TRUE(loggedContaining("onnect")) << "the log line says why";
  EXPECT_FALSE(store().getBool(keys::downloadBigBanner, false));
  EXPECT_FALSE(store().getBool(keys::downloadmoreapps, false));
  // The two flag checks above read an absent key as false; the empty dump is what proves that no
  // key was written at all.
  EXPECT_TRUE(store().dump().empty()) << "nothing is stored";
  EXPECT_EQ(eng::HttpFetcher::shared().connectTimeout(), Promotion::kConnectSeconds);

  // The big banner or the more-apps screen asks again later: new requests.
  eng::launchConfig().promotionUrl = server.url("");
  // No route is set, so both requests get a 404. Their arrival is all that counts: a failed
  // request must not block the next one.
  client->callForLinks();
  client->callforMoreApps();
  ASSERT_TRUE(stepUntil([&] { return hits(Promotion::kBigBannerFeed) == 1 && hits(Promotion::kMoreAppsFeed) == 1; }));
}

TEST_F(FeedClientTest, GoodBigBannerFeedStoresItsValuesAndDownloadsBothPictures) {
  // Two entries, because the client treats them differently: both names are stored, but the link
  // and both pictures come from the first entry alone. Its portrait goes to gameName0.jpg and its
  // landscape to gameName1.jpg.
  const std::string feed = bannerFeed({{"Reef Painter", server.url("/pic/portrait"), server.url("/pic/landscape"),
                                        "https://example.org/reef"},
                                       {"Kelp Maze", server.url("/pic/p1"), server.url("/pic/l1"), "https://example.org/kelp"}});
  serve(Promotion::kBigBannerFeed, feed);
  // While the gate is shut neither picture can finish, so the count of two in flight and the
  // stored values checked below hold still.
  Gate gate;
  route("/pic/landscape", [&](const httplib::Request&, httplib::Response& res) {
    gate.wait();
    res.set_content("the landscape picture", "image/jpeg");
  });
  route("/pic/portrait", [&](const httplib::Request&, httplib::Response& res) {
    gate.wait();
    res.set_content("the portrait picture", "image/jpeg");
  });
  client->callForLinks();
  ASSERT_TRUE(stepUntil([&] { return client->downloader->inFlight() == 2; }));

  // While the batch runs.
  EXPECT_EQ(store().getString(keys::rulesloadBiggerBannerResponce), feed);
  EXPECT_EQ(store().getString(keys::gameName(0)), "Reef Painter");
  EXPECT_EQ(store().getString(keys::gameName(1)), "Kelp Maze");
  EXPECT_EQ(store().getString(keys::BiggBannerlinkget0), "https://example.org/reef");
  // The key ends in .png although the path stored under it ends in .jpg. Whoever reads the picture
  // has to use the key in this exact form.
  EXPECT_EQ(store().getString("ImagePathgameName0.png"), file("gameName0.jpg"));
  EXPECT_EQ(store().getString("ImagePathgameName1.png"), file("gameName1.jpg"));
  // The default here is the opposite of the expected value. With true as default, an absent key
  // would fail the check, so passing proves that false was really stored. The checks that expect
  // true use false in the same way.
  EXPECT_FALSE(store().getBool(keys::downloadBigBanner, true));
  EXPECT_FALSE(store().getBool("downloadComplete1gameName0", true));
  EXPECT_FALSE(store().getBool("downloadComplete1gameName1", true));
  EXPECT_TRUE(store().getBool(keys::laodingImages, false));
  EXPECT_EQ(client->bannerNames, (std::vector<std::string>{"Reef Painter", "Kelp Maze"}));
  EXPECT_EQ(client->bannerShowAds, (std::vector<std::string>{"true", "true"}));

  gate.open();
  // One finished picture is enough to set the flags of the whole batch, both downloadComplete1
  // keys included. The files themselves are read only after the second task has finished.
  ASSERT_TRUE(stepUntil([&] { return client->finishedTaskCount >= 1; }));
  EXPECT_TRUE(store().getBool(keys::downloadBigBanner, false));
  EXPECT_TRUE(store().getBool(keys::internetoff, false));
  EXPECT_TRUE(store().getBool("downloadComplete1gameName0", false));
  EXPECT_TRUE(store().getBool("downloadComplete1gameName1", false));
  ASSERT_TRUE(stepUntil([&] { return client->finishedTaskCount == 2; }));
  EXPECT_EQ(readFile(file("gameName1.jpg")), "the landscape picture");
  EXPECT_EQ(readFile(file("gameName0.jpg")), "the portrait picture");
  EXPECT_EQ(hits("/pic/p1") + hits("/pic/l1"), 0) << "only the first entry's pictures";

  // Once this launch's pictures are on disk, asking again sends nothing.
  client->callForLinks();
  // Time for an unwanted request to reach the server and be counted; checking at once would pass
  // even if one had been sent.
  stepFor(0.2);
  EXPECT_EQ(hits(Promotion::kBigBannerFeed), 1);
}

TEST_F(FeedClientTest, MoreAppsFeedStoresEveryNameAndLinkButDownloadsElevenPictures) {
  // Thirteen entries are two more than the eleven pictures the client fetches, so indexes 11 and
  // 12 show what happens past that limit.
  serve(Promotion::kMoreAppsFeed, moreFeed(server.url(""), 13, 13, 13));
  client->callforMoreApps();
  ASSERT_TRUE(stepUntil([&] { return client->finishedTaskCount >= 1; }));
  // One finished task marks the whole feed, others still on their way.
  EXPECT_TRUE(store().getBool(keys::downloadmoreapps, false));
  // All eleven keys are set as soon as the first task finishes, so a key being true does not mean
  // that its own picture is on disk yet. The files are checked after settle().
  for (int i = 0; i < 11; ++i) EXPECT_TRUE(store().getBool(keys::downloadCompleteMore(i), false)) << i;
  EXPECT_TRUE(store().getBool(keys::internetoff, false));

  ASSERT_TRUE(settle("more-apps"));
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(store().getString("moregameName" + std::to_string(i)), "game " + std::to_string(i));
    EXPECT_EQ(store().getString("moregamelinkget" + std::to_string(i)), "https://example.org/" + std::to_string(i));
    const std::string name = "moregameName" + std::to_string(i) + ".jpg";
    // Entries 11 and 12 keep their name and link but get neither a file nor an ImagePath key.
    EXPECT_EQ(onDisk(name), i < 11);
    if (i < 11) {
      EXPECT_EQ(store().getString("ImagePathmoregameName" + std::to_string(i) + ".jpg"), file(name));
      EXPECT_EQ(readFile(file(name)), "picture tile" + std::to_string(i));
    } else {
      EXPECT_FALSE(store().has("ImagePathmoregameName" + std::to_string(i) + ".jpg"));
    }
  }
  EXPECT_EQ(pictureHits(), 11);
  EXPECT_EQ(client->finishedTaskCount, 11);
  EXPECT_FALSE(store().has("downloadCompletemoregameName11"));
}

TEST_F(FeedClientTest, GetDataTakesValuesByteForByteInDocumentOrder) {
  struct Case {
    const char* what;
    std::string text, tag;
    std::vector<std::string> values;
  };
  // The values come from a plain text scan, not an XML parser. "<name" also matches the start of
  // "<names>", and the opening tag ends at the next '>', wherever that is: in "<name x
  // <name>b</name>" it is the one after the second "<name", which leaves "b". Entities such as
  // &amp; stay as they are written.
  const Case cases[] = {
      {"blanks, line breaks and entities kept", "<name>  Reef &amp; Kelp\n </name><name></name>", "name",
       {"  Reef &amp; Kelp\n ", ""}},
      {"attributes on the opening tag", "<link rel=\"x\" id='2'>http://a/b</link>", "link", {"http://a/b"}},
      {"an element whose name begins with the tag", "<names>all</names><name>one</name>", "name", {"all", "one"}},
      {"wrapping and order of other tags ignored", "<g><image>i0</image><name>n0</name></g><g><name>n1</name></g>",
       "name", {"n0", "n1"}},
      {"an unclosed last value dropped", "<name>a</name><name>b", "name", {"a"}},
      {"an opening tag without '>' ends the list", "<name>a</name><name attr", "name", {"a"}},
      {"a '>' further on closes the broken tag", "<name x <name>b</name>", "name", {"b"}},
      {"nothing to find", "<portrait>p</portrait>", "name", {}},
      {"empty text", "", "name", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Promotion::getData(c.text, c.tag), c.values) << c.what;
}

// The feeds the client must survive without reading past a list: short
// feeds, missing tags, error statuses, empty bodies, a zero byte.
TEST_F(FeedClientTest, ShortAndBrokenFeedsStoreOnlyWhatTheyHold) {
  using Stored = std::map<std::string, std::optional<std::string>>;
  // No route is set for this path, so the default answer "picture x" serves it.
  const std::string pic = server.url("/pic/x");
  struct Case {
    const char* what;
    const char* path;
    std::string body;
    int status;
    Stored after;  // keys with their text, or absent
    int pictures;  // picture requests
    bool flag;     // the feed's download flag afterwards
  };
  // The portrait is a working address, yet no picture is requested: with one of the four lists
  // empty, the client stores the raw feed text and goes no further.
  const std::string noLandscape = "<name>a</name><portrait>" + pic + "</portrait><link>l</link>";
  const std::string beforeZero = "<name>a</name><portrait>p</portrait><link>l</link>";
  // The zero is appended as a char because a string literal would end at it. The landscape behind
  // it is lost when the client cuts the body, so this case ends like the one without a landscape.
  const std::string withZero = beforeZero + '\0' + "<landscape>" + pic + "</landscape>";
  // A list that is short differs from one that is empty. With 5 names, 3 images and 2 links, all
  // five names are stored, links 2 to 4 become "", and three pictures are fetched. With no link at
  // all, not even the first name is stored. In the same way a banner feed with one name stores ""
  // as the second.
  const Case cases[] = {
      {"a big-banner feed with one name", Promotion::kBigBannerFeed, bannerFeed({{"solo", pic, pic, "link"}}), 200,
       {{"gameName0", "solo"}, {"gameName1", ""}, {"BiggBannerlinkget0", "link"}}, 2, true},
      {"a big-banner feed with no landscape", Promotion::kBigBannerFeed, noLandscape, 200,
       {{"rulesloadBiggerBannerResponce", noLandscape}, {"gameName0", std::nullopt}}, 0, false},
      {"a body cut at its first zero byte", Promotion::kBigBannerFeed, withZero, 200,
       {{"rulesloadBiggerBannerResponce", beforeZero}, {"gameName0", std::nullopt}}, 0, false},
      {"an error status", Promotion::kBigBannerFeed, bannerFeed({{"x", pic, pic, "l"}}), 404,
       {{"rulesloadBiggerBannerResponce", std::nullopt}, {"gameName0", std::nullopt}}, 0, false},
      {"an empty body", Promotion::kMoreAppsFeed, "", 200, {{"rulesloadMoreAppResponce", std::nullopt}}, 0, false},
      {"more names than pictures and links", Promotion::kMoreAppsFeed, moreFeed(server.url(""), 5, 3, 2), 200,
       {{"moregameName4", "game 4"},
        {"moregamelinkget1", "https://example.org/1"},
        {"moregamelinkget2", ""},
        {"moregamelinkget4", ""},
        {"moregamelinkget5", std::nullopt},
        {"ImagePathmoregameName2.jpg", file("moregameName2.jpg")},
        {"ImagePathmoregameName3.jpg", std::nullopt}},
       3, true},
      {"a more-apps feed without links", Promotion::kMoreAppsFeed, moreFeed(server.url(""), 3, 3, 0), 200,
       {{"moregameName0", std::nullopt}}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    relaunch();
    serve(c.path, c.body, c.status);
    // Compared as text: two char pointers would be compared by address.
    const bool banner = c.path == std::string(Promotion::kBigBannerFeed);
    if (banner) client->callForLinks();
    else client->callforMoreApps();
    ASSERT_TRUE(settle(banner ? "big-banner" : "more-apps"));
    for (const auto& [key, value] : c.after) EXPECT_EQ(stored(key), value) << key;
    EXPECT_EQ(pictureHits(), c.pictures);
    EXPECT_EQ(store().getBool(banner ? keys::downloadBigBanner : keys::downloadmoreapps, false), c.flag);
  }
}

// The n-th finished picture task of the launch counts, whichever feed it
// belongs to: a failure as the first clears the big-banner feed, as the
// second the more-apps feed, and changes nothing later.
TEST_F(FeedClientTest, PictureFailuresFollowTheErrorRule) {
  struct Case {
    // Listed in the order in which they finish, since the test starts each one after the one
    // before it has ended.
    std::vector<std::string> tasks;  // "banner:ok", "more:fail", ...
    bool bannerCleared, moreCleared;
  };
  // The position decides, not the feed. In the first case a more-apps picture fails as task 1 and
  // clears the big-banner feed; in the third it fails as task 2 and clears its own. In the last
  // case the failures are tasks 3 and 4, so both feeds stay.
  const Case cases[] = {
      {{"more:fail"}, true, false},
      {{"banner:fail", "more:fail"}, true, true},
      {{"banner:ok", "more:fail"}, false, true},
      {{"more:ok", "more:ok", "banner:fail", "more:fail"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tasks));
    relaunch();
    // Both feeds start as fully downloaded, so a clearing shows as a change in the text and in the
    // flag.
    store().setString(keys::rulesloadBiggerBannerResponce, "banner feed");
    store().setString(keys::rulesloadMoreAppResponce, "more feed");
    store().setBool(keys::downloadBigBanner, true);
    store().setBool(keys::downloadmoreapps, true);
    int fails = 0;
    for (const std::string& task : c.tasks) {
      const bool ok = task.ends_with(":ok");
      fails += !ok;
      // "/missing" has no route and is not under /pic/, so it gets a 404.
      const std::string url = server.url(ok ? "/pic/fine" : "/missing");
      const int before = client->finishedTaskCount;
      if (task.starts_with("banner")) client->downloadImageFromUrlForNewClient({url}, {"gameName1.jpg"});
      else client->downloadImageMoreAppFromUrl({url}, {"moregameName0.jpg"});
      // Waiting for each task fixes its number in the launch. Tasks started together could finish
      // in either order, and the expected result would change with it.
      ASSERT_TRUE(stepUntil([&] { return client->finishedTaskCount == before + 1; }));
    }
    // Cleared means the text "NULL" together with a false flag; the key is not removed.
    EXPECT_EQ(store().getString(keys::rulesloadBiggerBannerResponce), c.bannerCleared ? "NULL" : "banner feed");
    EXPECT_EQ(store().getBool(keys::downloadBigBanner, false), !c.bannerCleared);
    EXPECT_EQ(store().getString(keys::rulesloadMoreAppResponce), c.moreCleared ? "NULL" : "more feed");
    EXPECT_EQ(store().getBool(keys::downloadmoreapps, false), !c.moreCleared);
    // Each failure writes this line, also the third and later ones that clear nothing.
    EXPECT_EQ(std::count(logLines().begin(), logLines().end(), "Error !!"), fails);
    EXPECT_EQ(loggedContaining("promotion picture "), fails > 0);
  }
}

// Two requests before the first answer: both are sent and both answers are
// handled in full, so two batches write the same two files; each file ends
// whole, from one of them, with no temporary file left.
TEST_F(FeedClientTest, TwoRequestsInFlightAreBothHandledAndLeaveWholePictures) {
  // At 16 KiB a write with a pause of 1 ms, each picture takes 19 writes, the last one of 12 KiB.
  // That gives the downloads of the same file time to overlap.
  static constexpr std::size_t kSize = 300 * 1024;
  const std::string feed = bannerFeed({{"twice", server.url("/pic/p"), server.url("/pic/l"), "link"}});
  route(Promotion::kBigBannerFeed, [&](const httplib::Request&, httplib::Response& res) {
    // If the first request were answered before the second came in, this would test one request
    // after another.
    server.gather(2);  // both requests are in before either is answered
    res.set_content(feed, "text/xml");
  });
  std::atomic<int> served{0};
  Handler slowPicture = [&](const httplib::Request&, httplib::Response& res) {
    // Each picture request gets its own letter, 'a' to 'd' for the four, so a file's bytes tell
    // which body they came from. The counter is atomic because the handlers run on several
    // threads, and fill is copied because the provider runs after this handler has returned.
    const char fill = char('a' + served++);
    res.set_content_provider(kSize, "image/jpeg", [fill](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      const std::string chunk(std::min<std::size_t>(16 * 1024, kSize - offset), fill);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return sink.write(chunk.data(), chunk.size());
    });
  };
  route("/pic/p", slowPicture);
  route("/pic/l", slowPicture);
  client->callForLinks();
  client->callForLinks();
  // Two feed answers with two pictures each make four tasks.
  ASSERT_TRUE(stepUntil([&] { return client->finishedTaskCount == 4; }));
  EXPECT_EQ(hits(Promotion::kBigBannerFeed), 2);
  const std::string received = "big-banner feed: received (" + std::to_string(feed.size()) + " bytes)";
  EXPECT_EQ(std::count(logLines().begin(), logLines().end(), received), 2);
  for (const char* name : {"gameName0.jpg", "gameName1.jpg"}) {
    SCOPED_TRACE(name);
    const std::string data = readFile(file(name));
    ASSERT_EQ(data.size(), kSize);
    // Every byte has to equal the first one. A file mixed from two bodies would hold two letters
    // and give a smaller count, even with the right size.
    EXPECT_EQ(std::count(data.begin(), data.end(), data[0]), std::ptrdiff_t(kSize)) << "one body, whole";
  }
  EXPECT_TRUE(store().getBool(keys::downloadBigBanner, false));
  EXPECT_TRUE(partFiles(writableDir()).empty());
}

// A feed server that never answers, stalls mid-body, or sends a body too
// large (announced or endless) ends the request within the limits, with the
// reason in the log, and changes nothing already stored.
TEST_F(FeedClientTest, HostileFeedServersChangeNothingStored) {
  eng::HttpFetcher& http = eng::HttpFetcher::shared();
  // The low-speed limit is the shorter one, so a silent or stalled server ends with "too slow"
  // before the total limit of 3 seconds is reached.
  http.setLowSpeedTimeout(1);
  http.setTotalTimeout(3);
  struct Case {
    const char* what;
    Handler handler;
    const char* reason;
  };
  const Case cases[] = {
      {"never answers", [&](const httplib::Request&, httplib::Response&) { server.hold(); }, "too slow"},
      {"stalls mid-body",
       [&](const httplib::Request&, httplib::Response& res) {
         // The first call sends a single byte and the next one blocks, so the transfer has begun
         // when it stalls. Returning false then breaks it off.
         res.set_chunked_content_provider("text/xml", [&](std::size_t offset, httplib::DataSink& sink) {
           if (offset > 0) {
             server.hold();
             return false;
           }
           return sink.write("<", 1);
         });
       },
       "too slow"},
      {"2 MiB announced",
       [](const httplib::Request&, httplib::Response& res) {
         // The response carries its length, 2097152 bytes, which is twice the limit.
         res.set_content(std::string(2 << 20, 'x'), "text/xml");
       },
       "larger than 1048576 bytes"},
      {"an endless body",
       [](const httplib::Request&, httplib::Response& res) {
         // A chunked answer gives no length in advance and this one does not end, so the limit has
         // to act on the bytes as they come in.
         res.set_chunked_content_provider("text/xml", [](std::size_t, httplib::DataSink& sink) {
           const std::string chunk = "<name>again and again</name>";
           return sink.write(chunk.data(), chunk.size());
         });
       },
       "larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    relaunch();
    store().setString(keys::rulesloadBiggerBannerResponce, "the old feed");
    store().setString(keys::gameName(0), "kept");
    // Taken after the two presets, so the comparison at the end catches a changed value and also a
    // key added by the failed request.
    const auto before = store().dump();
    route(Promotion::kBigBannerFeed, c.handler);
    const auto start = std::chrono::steady_clock::now();
    client->callForLinks();
    // The wait is longer than the 5 seconds allowed below, so an end that comes slightly late is
    // reported as a time that is too long.
    ASSERT_TRUE(stepUntil([&] { return loggedContaining("big-banner feed: failed: "); }, 6));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5);
    EXPECT_TRUE(loggedContaining(c.reason));
    EXPECT_EQ(store().dump(), before);
  }
}

// Pictures from a server that stalls, never answers, or sends too much, and
// sources that are not http or https: the task fails within the limits and
// takes the error rule; the old picture file stays, no temporary file is left.
TEST_F(FeedClientTest, HostilePictureSourcesEndInTheErrorRuleAndLeaveOldFiles) {
  struct Case {
    const char* what;
    std::string source;
    Handler handler;
    const char* reason;
  };
  // The reason for a silent server is "timed out" here, unlike the feed test's "too slow", because
  // the loop shortens just the total limit of the picture downloader.
  const Case cases[] = {
      {"never answers", server.url("/pic/silent"), [&](const httplib::Request&, httplib::Response&) { server.hold(); },
       "timed out"},
      {"stalls mid-body", server.url("/pic/stall"),
       [&](const httplib::Request&, httplib::Response& res) {
         // The announced 50000 bytes are under the limit of 100000, so the stall and not the size
         // ends this download.
         res.set_content_provider(50000, "image/jpeg", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
           if (offset > 0) {
             server.hold();
             return false;
           }
           return sink.write("JFIF", 4);
         });
       },
       "timed out"},
      {"too large", server.url("/pic/large"),
       [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(200000, 'x'), "image/jpeg"); },
       "larger than 100000 bytes"},
      {"endless", server.url("/pic/endless"),
       [](const httplib::Request&, httplib::Response& res) {
         res.set_chunked_content_provider("image/jpeg", [](std::size_t, httplib::DataSink& sink) {
           const std::string chunk(8192, 'e');
           return sink.write(chunk.data(), chunk.size());
         });
       },
       "larger than 100000 bytes"},
      {"a file source", "file:///etc/hostname", nullptr, "\"file\""},
      {"an ftp source", "ftp://127.0.0.1/tile", nullptr, "\"ftp\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    relaunch();
    // These limits belong to the client's own downloader. relaunch() makes a new client, so they
    // are set again for each case.
    client->downloader->setTotalTimeout(2);
    client->downloader->setMaxBodyBytes(100000);
    // Cuts the server's address off to leave the path used as the route. The file and ftp sources
    // have no "/pic/" in them and no handler, so they skip this.
    if (c.handler) route(c.source.substr(c.source.find("/pic/")), c.handler);
    serve(Promotion::kMoreAppsFeed, "<name>n</name><image>" + c.source + "</image><link>l</link>");
    // Put under the final name before the request, to show that a failed download does not replace
    // or shorten what is there.
    nettest::writeFile(file("moregameName0.jpg"), "old picture");
    const auto start = std::chrono::steady_clock::now();
    client->callforMoreApps();
    ASSERT_TRUE(settle("more-apps", 6));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5);
    // A source refused for its scheme counts as a finished task like the others, and so takes part
    // in the error rule.
    EXPECT_EQ(client->finishedTaskCount, 1);
    EXPECT_TRUE(logged("Error !!"));
    EXPECT_TRUE(loggedContaining(c.reason));
    // The first finished task of the launch failed: the big-banner feed is cleared.
    EXPECT_EQ(store().getString(keys::rulesloadBiggerBannerResponce), "NULL");
    EXPECT_FALSE(store().getBool(keys::downloadmoreapps, false));
    EXPECT_EQ(readFile(file("moregameName0.jpg")), "old picture");
    EXPECT_TRUE(partFiles(writableDir()).empty());
  }
}

TEST_F(FeedClientTest, StartingClearsUnfinishedDownloadsOfAnEarlierProcess) {
  // The name is the final file name followed by ".part-" and a suffix, the form in which an
  // unfinished download lies on disk.
  nettest::writeFile(file("gameName1.jpg.part-Ab12Cd"), "half a picture");
  nettest::writeFile(file("gameName1.jpg"), "a whole picture");
  // Building the client is what clears the leftovers. The fixture's client was built before the
  // file existed, so a second one is needed here.
  Promotion fresh;
  EXPECT_TRUE(partFiles(writableDir()).empty());
  EXPECT_EQ(readFile(file("gameName1.jpg")), "a whole picture");
}

}  // namespace
