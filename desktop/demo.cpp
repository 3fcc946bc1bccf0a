/*
 * Runs a small interactive scene that starts itself over. Each screen builds its nodes once in
 * init, attaches its touch and key listeners on entering and drops them on leaving. The touch
 * callbacks share dragging_, which decides whether moves and lifts concern the star. The first
 * back key puts up a panel, and the second replaces the whole stage with a fresh one, so no state
 * has to be reset by hand.
 */
#include "desktop/demo.h"

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/config/launch_config.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/input/input_router.h"
#include "engine/input/listeners.h"
#include "engine/network/http_fetcher.h"
#include "engine/render/canvas.h"
#include "engine/scene/picture.h"

namespace desktop {
namespace {

// A content picture when the generated content has it, else a flat square.
eng::Picture* picture(const char* file, eng::Color4 fallback, float size) {
  // The square takes the file's name as its image name, so the demo runs before any content has
  // been generated.
  if (eng::ContentPaths::instance().exists(file)) return eng::Picture::create(file);
  return eng::Picture::createWithImage(eng::Image::solid(int(size), int(size), fallback, file));
}

class Label : public eng::Node {
 public:
  static Label* create(std::string text, float height) {
    Label* l = new Label();
    l->text_ = std::move(text);
    l->height_ = height;
    // The caller gets no reference of its own to release, so it adds the label to a parent
    // straight away.
    l->autorelease();
    return l;
  }
  void draw(eng::Canvas& canvas, const eng::Affine& toWorld, std::uint8_t opacity) const override {
    // The node's opacity becomes the text's alpha, so labels fade with their parent.
    canvas.drawText(text_.c_str(), {0, 0}, height_, toWorld, {255, 255, 255, opacity});
  }

 private:
  std::string text_;
  float height_ = 14;
};

// Accepts a null node as a miss. The point is compared as given, with no conversion between
// coordinate spaces.
bool hit(const eng::Node* n, eng::Vec2 p) { return n && n->boundingBox().contains(p); }

}  // namespace

DemoScreen* DemoScreen::create() { return eng::makeObject<DemoScreen>(); }

bool DemoScreen::init() {
  if (!eng::Screen::init()) return false;
  eng::Picture* sea = eng::Picture::createWithImage(eng::Image::solid(960, 640, {18, 70, 130, 255}, "sea"));
  sea->setPosition(480, 320);
  addChild(sea, -10, "sea");

  eng::Picture* sand = eng::Picture::createWithImage(eng::Image::solid(960, 90, {214, 190, 120, 255}, "sand"));
  // Half of 960 by 90, so the strip spans the full width and its lower edge lies at 0.
  sand->setPosition(480, 45);
  addChild(sand, -5, "sand");

  fish_ = picture("next.png", {250, 140, 40, 255}, 90);
  fish_->setPosition(200, 360);
  addChild(fish_, 1, "fish");
  // One round takes 3 + 0.2 + 3 + 0.2 = 6.4 s. The negative x scale mirrors the fish for the way
  // back, and the last two steps restore the starting place and scale, so the repeat joins without
  // a jump.
  fish_->runAction(eng::act::forever(eng::act::sequence({
      eng::act::moveTo(3.0f, {760, 380}),
      eng::act::scaleTo(0.2f, -1.0f, 1.0f),
      eng::act::moveTo(3.0f, {200, 360}),
      eng::act::scaleTo(0.2f, 1.0f, 1.0f),
  })));

  star_ = picture("camera.png", {250, 230, 60, 255}, 70);
  star_->setPosition(820, 150);
  star_->setRotation(15);
  addChild(star_, 2, "star");

  eng::Picture* home = picture("home.png", {90, 200, 120, 255}, 70);
  home->setPosition(70, 570);
  addChild(home, 2, "home");

  Label* title = Label::create("CORAL CARE - ENGINE DEMO", 21);
  title->setPosition(300, 590);
  addChild(title, 3, "title");
  Label* hint = Label::create("TAP THE FISH, DRAG THE STAR, PRESS ESCAPE", 14);
  hint->setPosition(250, 110);
  addChild(hint, 3, "hint");
  return true;
}

void DemoScreen::onEnter() {
  eng::Screen::onEnter();
  auto* touch = eng::TouchOneByOneListener::create();
  touch->setSwallowTouches(true);
  touch->onBegan = [this](const eng::Touch& t) {
    // The star is tested first because it is drawn above the fish (order 2 against 1), so it wins
    // where they overlap.
    if (hit(star_, t.location())) {
      dragging_ = true;
      return true;
    }
    if (hit(fish_, t.location())) {
      eng::log("demo: fish tapped");
      // Up 60 and down 60 over 0.3 s, a net move of zero, started beside the endless swim.
      fish_->runAction(eng::act::sequence({eng::act::moveBy(0.15f, {0, 60}), eng::act::moveBy(0.15f, {0, -60})}));
      return true;
    }
    return false;
  };
  touch->onMoved = [this](const eng::Touch& t) {
    // Adding the delta keeps the star's offset from the finger; its centre doesn't leap to the
    // touch point.
    if (dragging_) star_->setPosition(star_->position() + t.delta());
  };
  touch->onEnded = [this](const eng::Touch&) {
    // A tap on the fish also ends here, with nothing to drop.
    if (!dragging_) return;
    dragging_ = false;
    eng::log("demo: star dropped at (%.0f, %.0f)", star_->position().x, star_->position().y);
  };
  eng::InputRouter::instance().addForNode(touch, this);

  auto* keys = eng::KeyListener::create();
  keys->onReleased = [this](eng::KeyCode code) {
    if (code == eng::KeyCode::Back || code == eng::KeyCode::Backspace) onBack();
  };
  eng::InputRouter::instance().addForNode(keys, this);

  // With a promotion server, ask it for its feed as the game does at start,
  // so headless pacing can be seen: the answer arrives after as much game
  // time as it took in real time.
  const std::string& server = eng::launchConfig().promotionUrl;
  // asked_ limits this to one request per screen, even if the screen is entered again; a fresh
  // stage asks anew.
  if (!server.empty() && !asked_) {
    asked_ = true;
    eng::HttpFetcher& http = eng::HttpFetcher::shared();
    http.setConnectTimeout(4);
    const double asked = eng::Engine::instance().time();
    // Captures the start time by value and not the screen, so the answer may come after the screen
    // is gone. Asked at 1.50 and answered at 2.25, it logs 0.75 s.
    http.fetch({server + "/mobileGameAd.xml", "demo", [asked](eng::HttpFetcher&, const eng::FetchResult& r) {
                  eng::log("demo: feed answered after %.2f s of game time (status %d)",
                           eng::Engine::instance().time() - asked, r.statusCode);
                }});
  }
}

void DemoScreen::onExit() {
  // Undoes both addForNode calls of onEnter, so entering again doesn't double the listeners.
  eng::InputRouter::instance().removeForNode(this);
  eng::Screen::onExit();
}

void DemoScreen::onBack() {
  eng::log("demo: back key");
  // The panel has no listeners, so the next back key still comes to this screen and finds panel_
  // set.
  if (!panel_) {
    panel_ = DemoPanel::create();
    addChild(panel_, 20, "panel");
    return;
  }
  // Input stops before the half-second fade; otherwise another back key during it would start a
  // second replacement.
  eng::InputRouter::instance().removeForNode(this);
  eng::Engine::instance().replaceStage(makeDemoStage(), 0.5f);
}

DemoPanel* DemoPanel::create() { return eng::makeObject<DemoPanel>(); }

bool DemoPanel::init() {
  if (!eng::Screen::init()) return false;
  eng::Picture* dim = eng::Picture::createWithImage(eng::Image::solid(960, 640, {0, 0, 0, 255}, "dim"));
  dim->setPosition(480, 320);
  // 140 of 255 is about 55 % black, so the scene stays visible beneath.
  dim->setOpacity(140);
  addChild(dim, 0, "dim");
  Label* text = Label::create("BACK AGAIN: A NEW DEMO STAGE", 21);
  text->setPosition(260, 310);
  addChild(text, 1, "text");
  return true;
}

eng::Stage* makeDemoStage() {
  eng::Stage* stage = eng::Stage::create();
  stage->addChild(DemoScreen::create());
  return stage;
}

}  // namespace desktop
