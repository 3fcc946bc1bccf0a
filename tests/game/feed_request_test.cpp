// Building the big banner or the more-apps screen asks for its feed again
// while the pictures of this launch are not in, and never once they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/scene/node.h"
#include "game/app/stored_keys.h"
#include "game/promotion/big_banner_promotion.h"
#include "game/promotion/game_play.h"
#include "game/promotion/promotion.h"
#include "tests/game/promotion_fixture.h"

namespace {

class FeedRequests : public promotiontest::PromotionTest {
 protected:
  int requests(const std::string& feed) const {
    return int(std::count_if(traces().begin(), traces().end(), [&](const std::string& t) {
      return t.rfind("http GET ", 0) == 0 && t.find(feed + " tag") != std::string::npos;
    }));
  }
};

TEST_F(FeedRequests, BuildingAnOverlayAsksForItsFeedOnlyWhileItsPicturesAreNotIn) {
  struct Case {
    const char* overlay;
    const char* downloaded;  // the stored flag of its pictures
    const char* feed;
    std::function<eng::Node*()> build;
  };
  const Case cases[] = {
      {"big banner", keys::downloadBigBanner, Promotion::kBigBannerFeed, [] { return BigBannerPromotion::scene(1, 2); }},
      {"more apps", keys::downloadmoreapps, Promotion::kMoreAppsFeed, [] { return GamePlay::scene(1, 2); }},
  };
  promotiontest::PromotedScene* scene = enterScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overlay);
    for (bool in : {false, true}) {
      store().setBool(c.downloaded, in);
      const int before = requests(c.feed);
      scene->addChild(c.build(), 40);
      frames(1);
      EXPECT_EQ(requests(c.feed), before + (in ? 0 : 1)) << (in ? "pictures in" : "pictures not in");
    }
  }
}

}  // namespace
