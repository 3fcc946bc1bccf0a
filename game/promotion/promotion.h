// The promotion feed client: fetches the big-banner and the more-apps feeds
// from the promotion server, stores their names, links and picture paths in
// the stored settings and downloads the pictures into the writable
// directory. The screens only read what it stores. Everything is best
// effort: a failure leaves the stored values as they were (apart from the
// error rule of the download handlers) and is logged, never shown.
//
// One instance per process (`instance`), never destroyed. Tests build their
// own clients so that each starts with a fresh task count.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {
class FileDownloader;
class HttpFetcher;
struct FetchResult;
struct DownloadJob;
struct DownloadError;
}  // namespace eng

class Promotion {
 public:
  static Promotion* instance();

  // Clears download leftovers of an earlier process from the writable
  // directory; the downloader has the engine's default limits.
  Promotion();
  ~Promotion();
  Promotion(const Promotion&) = delete;
  Promotion& operator=(const Promotion&) = delete;

  // Each sends one feed request unless this launch's pictures of that feed
  // are already on disk. There is no guard against a request still on its
  // way: every call sends one, and every answer is handled in full.
  void callForLinks();
  void callforMoreApps();

  void onHttpRequestCompletedBigBanner(eng::HttpFetcher& client, const eng::FetchResult& response);
  void onHttpRequestCompletedMoreApps(eng::HttpFetcher& client, const eng::FetchResult& response);

  // The values of `tag` in `text`, in document order, taken byte for byte.
  static std::vector<std::string> getData(const std::string& text, const std::string& tag);

  // Download batches: picture i from urls[i] into the writable directory as
  // fileNames[i]. The two lists have the same length.
  void downloadImageFromUrlForNewClient(const std::vector<std::string>& urls,
                                        const std::vector<std::string>& fileNames);
  void downloadImageMoreAppFromUrl(const std::vector<std::string>& urls, const std::vector<std::string>& fileNames);

  static constexpr const char* kBigBannerFeed = "/mobileGameAd.xml";
  static constexpr const char* kMoreAppsFeed = "/mobileGameAd2.xml";
  // Connection time-out of the feed requests, in seconds.
  static constexpr double kConnectSeconds = 4;
  // Tiles of the more-apps screen, and so pictures of the more-apps feed.
  static constexpr int kMoreAppsPictures = 11;

  // Shared by both feeds: each batch installs its own handlers on it,
  // replacing the other feed's.
  std::shared_ptr<eng::FileDownloader> downloader;
  // Every finished picture task of either feed, success or error; never reset.
  int finishedTaskCount = 0;
  std::vector<std::string> bannerNames;
  std::vector<std::string> bannerPortraits;
  std::vector<std::string> bannerLandscapes;
  std::vector<std::string> bannerLinks;
  std::vector<std::string> bannerShowAds;
  std::vector<std::string> moreNames;
  std::vector<std::string> moreImages;
  std::vector<std::string> moreLinks;
  std::vector<std::string> moreShowAds;

 private:
  void request(const char* path, void (Promotion::*handler)(eng::HttpFetcher&, const eng::FetchResult&));
  void onBigBannerPicture(const eng::DownloadJob& job);
  void onMoreAppsPicture(const eng::DownloadJob& job);
  void onPictureError(const eng::DownloadJob& job, const eng::DownloadError& error);
};
