// The promotion feed client: fetches the big-banner and the more-apps feeds
// from the promotion server. One instance per process, never destroyed.
//
// This first version starts the two requests and logs how they end; reading
// the feeds and downloading their pictures comes with the promotion screens.
#pragma once

#include <string>
#include <vector>

namespace eng {
class HttpFetcher;
struct FetchResult;
}  // namespace eng

class Promotion {
 public:
  static Promotion* instance();

  // Each starts one feed request unless this launch's pictures of that feed
  // are already on disk. Both return at once.
  void callForLinks();
  void callforMoreApps();

  void onHttpRequestCompletedBigBanner(eng::HttpFetcher& client, const eng::FetchResult& response);
  void onHttpRequestCompletedMoreApps(eng::HttpFetcher& client, const eng::FetchResult& response);

  // The values of `tag` in `text`, in document order, taken byte for byte.
  static std::vector<std::string> getData(const std::string& text, const std::string& tag);

  static constexpr const char* kBigBannerFeed = "/mobileGameAd.xml";
  static constexpr const char* kMoreAppsFeed = "/mobileGameAd2.xml";

 private:
  Promotion() = default;
  void request(const char* path, void (Promotion::*handler)(eng::HttpFetcher&, const eng::FetchResult&));
};
