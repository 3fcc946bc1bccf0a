#include "game/promotion/promotion.h"

#include "engine/base/log.h"
#include "engine/network/http_fetcher.h"
#include "engine/storage/settings.h"
#include "game/app/game_config.h"
#include "game/app/stored_keys.h"

Promotion* Promotion::instance() {
  static Promotion* client = new Promotion();
  return client;
}

void Promotion::callForLinks() {
  if (eng::Settings::instance().getBool(keys::downloadBigBanner, false)) return;
  request(kBigBannerFeed, &Promotion::onHttpRequestCompletedBigBanner);
}

void Promotion::callforMoreApps() {
  if (eng::Settings::instance().getBool(keys::downloadmoreapps, false)) return;
  request(kMoreAppsFeed, &Promotion::onHttpRequestCompletedMoreApps);
}

void Promotion::request(const char* path,
                        void (Promotion::*handler)(eng::HttpFetcher&, const eng::FetchResult&)) {
  eng::HttpFetcher& http = eng::HttpFetcher::shared();
  http.fetch({gameconfig::promotionBaseUrl() + path, "Get Response",
              [this, handler](eng::HttpFetcher& client, const eng::FetchResult& r) { (this->*handler)(client, r); }});
  http.setConnectTimeout(4);
}

void Promotion::onHttpRequestCompletedBigBanner(eng::HttpFetcher&, const eng::FetchResult& response) {
  eng::log("big-banner feed: %s (status %d, %zu bytes)", response.succeeded ? "received" : "failed",
           response.statusCode, response.body.size());
}

void Promotion::onHttpRequestCompletedMoreApps(eng::HttpFetcher&, const eng::FetchResult& response) {
  eng::log("more-apps feed: %s (status %d, %zu bytes)", response.succeeded ? "received" : "failed",
           response.statusCode, response.body.size());
}
