/*
 * Asks the promotion server for two feeds, turns each answer into lists of names, picture
 * addresses and links, and keeps the results in the stored settings. Control runs from a call
 * method through request to the feed's response handler, which starts a batch of picture
 * downloads; the picture handlers then write the completion flags. Those flags also decide whether
 * a later call sends a request at all. Both feeds share one downloader and one count of finished
 * tasks, so the order in which batches start and tasks finish affects what is stored.
 */
#include "game/promotion/promotion.h"

#include <algorithm>
#include <cstring>

#include "engine/base/log.h"
#include "engine/files/content_paths.h"
#include "engine/network/file_downloader.h"
#include "engine/network/http_fetcher.h"
#include "engine/storage/settings.h"
#include "game/app/game_config.h"
#include "game/app/stored_keys.h"

namespace {

eng::Settings& store() { return eng::Settings::instance(); }

// Entry i of a feed list, or an empty text when the feed has fewer entries.
const std::string& entry(const std::vector<std::string>& list, std::size_t i) {
  // Static because the function returns a reference: a local string would be gone by the time the
  // caller read it.
  static const std::string none;
  return i < list.size() ? list[i] : none;
}

// The body as text up to its first zero byte.
std::string bodyText(const eng::FetchResult& response) {
  const std::vector<char>& body = response.body;
  // Without a zero byte std::find returns end() and the whole body is taken. An empty body gives
  // an empty string, which feedFailure reports.
  return std::string(body.begin(), std::find(body.begin(), body.end(), '\0'));
}

// Why a feed request brought nothing to read, for the log; empty when it did.
std::string feedFailure(const eng::FetchResult& response, const std::string& text) {
  // The order picks the most specific reason: a transport error first, then the HTTP status, then
  // a successful answer with no text. Callers take an empty result as success.
  if (!response.error.empty()) return response.error;
  if (!response.succeeded) return "HTTP status " + std::to_string(response.statusCode);
  if (text.empty()) return "empty response";
  return {};
}

}  // namespace

Promotion* Promotion::instance() {
  // Allocated once and not deleted, so the `this` held by the request and download callbacks stays
  // valid for the life of the process.
  static Promotion* client = new Promotion();
  return client;
}

Promotion::Promotion() : downloader(std::make_shared<eng::FileDownloader>()) {
  eng::FileDownloader::removeLeftovers(eng::ContentPaths::instance().writableDir());
}

Promotion::~Promotion() = default;

// --- feed requests -----------------------------------------------------------

void Promotion::callForLinks() {
  // onBigBannerPicture sets this flag; a new complete feed clears it, and so does a failure that
  // is the first finished task.
  if (store().getBool(keys::downloadBigBanner, false)) return;
  request(kBigBannerFeed, &Promotion::onHttpRequestCompletedBigBanner);
}

void Promotion::callforMoreApps() {
  if (store().getBool(keys::downloadmoreapps, false)) return;
  request(kMoreAppsFeed, &Promotion::onHttpRequestCompletedMoreApps);
}

// The member pointer lets both feeds share one request path. The path is appended to the base
// address as it stands, so it brings its own leading slash. The lambda holds `this`, so the client
// has to outlive the answer.
void Promotion::request(const char* path,
                        void (Promotion::*handler)(eng::HttpFetcher&, const eng::FetchResult&)) {
  eng::HttpFetcher& http = eng::HttpFetcher::shared();
  http.fetch({gameconfig::promotionBaseUrl() + path, "Get Response",
              [this, handler](eng::HttpFetcher& client, const eng::FetchResult& r) { (this->*handler)(client, r); }});
  http.setConnectTimeout(kConnectSeconds);
}

// --- feed responses ----------------------------------------------------------

void Promotion::onHttpRequestCompletedBigBanner(eng::HttpFetcher&, const eng::FetchResult& response) {
  const std::string text = bodyText(response);
  // Leaving here, before the first write, keeps the text, names and links of the last feed that
  // arrived.
  if (const std::string why = feedFailure(response, text); !why.empty()) {
    eng::log("big-banner feed: failed: %s", why.c_str());
    return;
  }
  store().setString(keys::rulesloadBiggerBannerResponce, text);
  const std::string stored = store().getString(keys::rulesloadBiggerBannerResponce);
  bannerNames = getData(stored, "name");
  bannerPortraits = getData(stored, "portrait");
  bannerLandscapes = getData(stored, "landscape");
  bannerLinks = getData(stored, "link");
  bannerShowAds = getData(stored, "showAd");
  // showAd is not tested, so a feed without that tag still counts as complete. The [0] accesses
  // below rely on this test. When it fails, the raw text and the member lists are already the new
  // ones, while the stored names, link and picture paths stay as they were.
  if (bannerNames.empty() || bannerPortraits.empty() || bannerLandscapes.empty() || bannerLinks.empty()) {
    eng::log("big-banner feed: incomplete (names %zu, portraits %zu, landscapes %zu, links %zu)", bannerNames.size(),
             bannerPortraits.size(), bannerLandscapes.size(), bannerLinks.size());
    return;
  }
  eng::log("big-banner feed: received (%zu bytes)", text.size());
  // A feed with a single name leaves the second one empty.
  store().setString(keys::gameName(0), bannerNames[0]);
  store().setString(keys::gameName(1), entry(bannerNames, 1));
  store().setString(keys::BiggBannerlinkget0, bannerLinks[0]);
  // From here until a picture of the new batch arrives, callForLinks sends a request again.
  store().setBool(keys::downloadBigBanner, false);
  // Both pictures come from the feed's first entry, portrait then landscape. The file names are
  // built from the settings keys, not from the names in the feed, so a new feed writes to the same
  // two files.
  downloadImageFromUrlForNewClient({bannerPortraits[0], bannerLandscapes[0]},
                                   {keys::gameName(0) + ".jpg", keys::gameName(1) + ".jpg"});
}

void Promotion::onHttpRequestCompletedMoreApps(eng::HttpFetcher&, const eng::FetchResult& response) {
  const std::string text = bodyText(response);
  if (const std::string why = feedFailure(response, text); !why.empty()) {
    eng::log("more-apps feed: failed: %s", why.c_str());
    return;
  }
  store().setString(keys::rulesloadMoreAppResponce, text);
  const std::string stored = store().getString(keys::rulesloadMoreAppResponce);
  moreNames = getData(stored, "name");
  moreImages = getData(stored, "image");
  moreLinks = getData(stored, "link");
  moreShowAds = getData(stored, "showAd");
  if (moreNames.empty() || moreImages.empty() || moreLinks.empty()) {
    eng::log("more-apps feed: incomplete (names %zu, images %zu, links %zu)", moreNames.size(), moreImages.size(),
             moreLinks.size());
    return;
  }
  eng::log("more-apps feed: received (%zu bytes)", text.size());
  // Every name is stored with its link; a name without one gets an empty link.
  for (std::size_t i = 0; i < moreNames.size(); ++i) {
    // With three names and two links, indexes 0 and 1 get their own links and index 2 gets an
    // empty text, which replaces a link left by an earlier feed.
    store().setString(keys::moregameName(int(i)), moreNames[i]);
    store().setString(keys::moregamelinkget(int(i)), entry(moreLinks, i));
  }
  // Only the pictures the feed has, at most one per tile.
  const std::size_t pictures = std::min<std::size_t>(moreImages.size(), kMoreAppsPictures);
  // The count is already capped by the list's size, so the end iterator stays inside it: 14 images
  // give 11 addresses, 5 images give 5.
  std::vector<std::string> urls(moreImages.begin(), moreImages.begin() + std::ptrdiff_t(pictures));
  std::vector<std::string> fileNames;
  for (std::size_t i = 0; i < pictures; ++i) fileNames.push_back(keys::moregameName(int(i)) + ".jpg");
  store().setBool(keys::downloadmoreapps, false);
  downloadImageMoreAppFromUrl(urls, fileNames);
}

// --- download batches ----------------------------------------------------------

void Promotion::downloadImageFromUrlForNewClient(const std::vector<std::string>& urls,
                                                 const std::vector<std::string>& fileNames) {
  store().setBool(keys::laodingImages, true);
  const std::string dir = eng::ContentPaths::instance().writableDir();
  // The loop stops at the shorter list, so neither index can run past its end.
  for (std::size_t i = 0; i < urls.size() && i < fileNames.size(); ++i) {
    // Cleared before the download is handed over, so a true value from an earlier batch does not
    // stand for the new picture.
    store().setBool(keys::downloadCompleteBanner(int(i)), false);
    // Directory and file name are joined without a separator, so the directory text has to end
    // with one.
    store().setString(keys::ImagePathgameName(int(i)), dir + fileNames[i]);
    downloader->download(urls[i], dir + fileNames[i], "");
  }
  downloader->setOnSuccess([this](const eng::DownloadJob& job) { onBigBannerPicture(job); });
  downloader->setOnError([this](const eng::DownloadJob& job, const eng::DownloadError& e) { onPictureError(job, e); });
}

void Promotion::downloadImageMoreAppFromUrl(const std::vector<std::string>& urls,
                                            const std::vector<std::string>& fileNames) {
  // Same steps as the big-banner batch, written under the more-apps keys and with the other
  // success handler.
  store().setBool(keys::laodingImages, true);
  const std::string dir = eng::ContentPaths::instance().writableDir();
  for (std::size_t i = 0; i < urls.size() && i < fileNames.size(); ++i) {
    store().setBool(keys::downloadCompleteMore(int(i)), false);
    store().setString(keys::ImagePathmoregameName(int(i)), dir + fileNames[i]);
    downloader->download(urls[i], dir + fileNames[i], "");
  }
  downloader->setOnSuccess([this](const eng::DownloadJob& job) { onMoreAppsPicture(job); });
  downloader->setOnError([this](const eng::DownloadJob& job, const eng::DownloadError& e) { onPictureError(job, e); });
}

// --- picture tasks -------------------------------------------------------------
// The downloader's handlers are those of the batch started last, whichever
// feed a finished task belongs to, and one finished task marks the whole feed.

void Promotion::onBigBannerPicture(const eng::DownloadJob&) {
  ++finishedTaskCount;
  store().setBool(keys::downloadCompleteBanner(0), true);
  store().setBool(keys::downloadCompleteBanner(1), true);
  // MainMenu::init sets this false, so it turns true again when a picture arrives after the menu
  // was built.
  store().setBool(keys::internetoff, true);
  store().setBool(keys::downloadBigBanner, true);
}

void Promotion::onMoreAppsPicture(const eng::DownloadJob&) {
  ++finishedTaskCount;
  store().setBool(keys::downloadmoreapps, true);
  for (int i = 0; i < kMoreAppsPictures; ++i) store().setBool(keys::downloadCompleteMore(i), true);
  store().setBool(keys::internetoff, true);
}

// The first finished task of the launch, if it fails, clears the big-banner
// feed; the second clears the more-apps feed; later failures change nothing.
void Promotion::onPictureError(const eng::DownloadJob& job, const eng::DownloadError& error) {
  // Counted before the tests, so the first finished task sees 1. Successes count too: after one
  // success, a failure sees 2, skips the big-banner block and clears the more-apps feed.
  ++finishedTaskCount;
  eng::log("Error !!");
  // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole destination
  // is logged.
  const std::string file = job.destination.substr(job.destination.find_last_of('/') + 1);
  eng::log("promotion picture %s: %s", file.c_str(), error.message.c_str());
  if (finishedTaskCount == 1) {
    store().setString(keys::rulesloadBiggerBannerResponce, keys::kNone);
    store().setBool(keys::downloadBigBanner, false);
  }
  if (finishedTaskCount == 2) {
    store().setString(keys::rulesloadMoreAppResponce, keys::kNone);
    store().setBool(keys::downloadmoreapps, false);
  }
}
