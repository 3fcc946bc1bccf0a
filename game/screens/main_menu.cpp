/*
 * Builds the main menu, plays its entrance and routes touches to its buttons. init makes the touch
 * listener and loads the scene file, onEnter adds sound, particles and the exit menu, and the
 * choreography starts when the transition has finished. A touch is tested against one button after
 * another; the ready flags say which of them answer, and busy_ shuts out new touches while a popup
 * or a dialog animation runs. Popups report their closing through stored flags, which waitForPopup
 * reads until it can make the menu live again.
 */
#include "game/screens/main_menu.h"

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/particles/emitter.h"
#include "engine/platform/url_opener.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "engine/storage/settings.h"
#include "game/ads/root.h"
#include "game/app/stored_keys.h"
#include "game/app/touch_hold.h"
#include "game/promotion/exit_menu.h"
#include "game/promotion/game_play.h"
#include "game/promotion/nixie_policy.h"
#include "game/promotion/promotion.h"
#include "game/screens/selection_scene.h"

namespace act = eng::act;
using eng::SceneFile;

namespace {
eng::Settings& store() { return eng::Settings::instance(); }

constexpr int kBanner = 1;
constexpr float kRecheckSeconds = 2.0f;
constexpr const char* kSelection = "sounds/selection.mp3";

// How a child's own timeline stands once the menu is built.
enum class Start { Paused, Looping, Idle };
}  // namespace

eng::Stage* MainMenu::createScene() {
  eng::Stage* scene = eng::Stage::create();
  scene->addChild(MainMenu::create());
  return scene;
}

MainMenu* MainMenu::create() { return eng::makeObject<MainMenu>(); }

bool MainMenu::init() {
  if (!Screen::init()) return false;
  eng::Engine::instance().purgeImageCache();

  // Only the first visit of a launch asks for the more-apps feed again.
  if (!store().getBool(keys::dDone, false)) {
    // Set before the request goes out, so a later visit does not ask again even if this request
    // fails.
    store().setBool(keys::dDone, true);
    Promotion::instance()->callforMoreApps();
  }
  Root::getInstance()->showAds(kBanner);
  eng::InputRouter::instance().setAccelerometerEnabled(true);

  auto* listener = eng::TouchOneByOneListener::create();
  listener->setSwallowTouches(true);
  listener->onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
  listener->onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
  listener->onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
  // A cancelled touch ends like a lifted one; otherwise the trail would keep running and the pupil
  // would stay turned.
  listener->onCancelled = [this](const eng::Touch& t) { onTouchEnded(t); };
  eng::InputRouter::instance().addForNode(listener, this);

  // These three flags gate the buttons that lead away from the menu. Opening a popup clears them
  // and waitForPopup sets them again.
  playReady_ = moreGamesReady_ = policyReady_ = true;

  if (!store().getBool(keys::cookiesShow, false)) {
    cookieNotice_ = eng::Picture::create("privecypolicy/cookiesBg.png");
    cookieNotice_->setPosition(480, 39.4f);
    addChild(cookieNotice_, 2, "cookiesBg");
    cookieOk_ = eng::Picture::create("privecypolicy/okbtn.png");
    cookieOk_->setPosition(902.34f, 74.94f);
    cookieOk_->setScale(0.72f);
    addChild(cookieOk_, 3, "cookieOk");
    // Guards cookieOk_, which is created only in this branch: onTouchBegan tests this flag before
    // it uses the pointer.
    cookieReady_ = true;
  }

  // Hung from the top-left corner above the whole menu; its picture leaves
  // the menu visible.
  eng::Picture* black = eng::Picture::create("black.png");
  black->setAnchor({0, 1});
  black->setPosition(0, 640);
  black->setScale(1);
  addChild(black, 20, "black");

  busy_ = false;
  titleReady_ = false;
  store().setBool(keys::internetoff, false);

  // Both emitters are only prepared here; onEnter adds them to the menu.
  trail_ = eng::Emitter::create("particles/moveParticle.plist");
  trail_->setName("trail");
  trail_->setPosition(480, 320);
  trail_->stop();
  playHeart_ = eng::Emitter::create("particles/playHeart.plist");
  playHeart_->setName("playHeart");

  loadScene();
  return true;
}

void MainMenu::loadScene() {
  scene_ = SceneFile::loadNode("MainScene.csb");
  addChild(scene_, 0);
  mainTimeline_ = SceneFile::loadTimeline("MainScene.csb");
  scene_->runAction(mainTimeline_);

  // The children of "MainScene.csb", each with the timeline file run on it.
  struct Child {
    const char* name;
    // Pointers to members let the loop fill each row's node and timeline fields, so a new child
    // needs a field and a row but no further code.
    eng::Node* MainMenu::*node;
    const char* file;  // null: no timeline of its own
    eng::Timeline* MainMenu::*timeline;
    Start start;
    const char* loop;  // the animation of a looping start
  };
  static const Child kChildren[] = {
      {"policy", &MainMenu::policy_, nullptr, nullptr, Start::Idle, nullptr},
      {"play", &MainMenu::play_, "Play.csb", &MainMenu::playTimeline_, Start::Paused, nullptr},
      {"moreGame", &MainMenu::moreGame_, "moreGames.csb", &MainMenu::moreGameTimeline_, Start::Paused, nullptr},
      {"fishes", &MainMenu::fishes_, "mainFish.csb", &MainMenu::fishesTimeline_, Start::Looping, "fishAni"},
      {"mermaid", &MainMenu::mermaid_, "MerMaid.csb", &MainMenu::mermaidTimeline_, Start::Paused, nullptr},
      {"title", &MainMenu::title_, "title.csb", &MainMenu::titleTimeline_, Start::Paused, nullptr},
      {"rateUs", &MainMenu::rateUs_, nullptr, nullptr, Start::Idle, nullptr},
      {"fishMain", &MainMenu::fishMain_, "Fish1_B.csb", &MainMenu::fishMainTimeline_, Start::Paused, nullptr},
      {"octupus", &MainMenu::octupus_, "Fish4.csb", &MainMenu::octupusTimeline_, Start::Looping, "Breathing"},
      {"waterAni", &MainMenu::waterAni_, "mainWater.csb", &MainMenu::waterTimeline_, Start::Idle, nullptr},
      {"seaHorse", &MainMenu::seaHorse_, "Fish2.csb", &MainMenu::seaHorseTimeline_, Start::Paused, nullptr},
  };
  for (const Child& c : kChildren) {
    eng::Node* node = SceneFile::child(scene_, c.name);
    this->*c.node = node;
    // Rows without a file have a null timeline member pointer too, so going on would write through
    // it.
    if (!c.file) continue;
    eng::Timeline* timeline = SceneFile::loadTimeline(c.file);
    this->*c.timeline = timeline;
    node->runAction(timeline);
    // Held on the first frame until startChoreography plays the animation.
    if (c.start == Start::Paused) timeline->gotoFrameAndPause(0);
    if (c.start == Start::Looping) timeline->play(c.loop, true);
  }
  mainTimeline_->gotoFrameAndPause(0);

  pupil_ = SceneFile::childAt(mermaid_, {"centerBone", "faceBone", "lensBone", "lens"});
  // Read before a touch can move the pupil; onTouchEnded puts it back here.
  pupilRest_ = pupil_->position();

  rateDialog_ = SceneFile::loadNode("rateusland.csb");
  rateDialog_->setPosition(480, 320);
  rateDialog_->setAnchor({0.5f, 0.5f});
  addChild(rateDialog_, 2);
  rateTimeline_ = SceneFile::loadTimeline("rateusland.csb");
  rateDialog_->runAction(rateTimeline_);
  // The dialog waits on its first frame until a touch on rateUs plays "rateusShow".
  rateTimeline_->gotoFrameAndPause(0);
  rateYes_ = SceneFile::child(rateDialog_, "yes");
  rateNo_ = SceneFile::child(rateDialog_, "no");
}

void MainMenu::onEnter() {
  playbackGroundMusic("bg.mp3");
  addSoundButton(480, 50, this);
  for (eng::Emitter* particles : {trail_, playHeart_}) {
    particles->setPosition(480, 320);
    addChild(particles, 6);
    particles->stop();
  }
  exitMenu_ = exitMenu::createExitMenu(nullptr, this);
  exitMenu_->setGlobalZOrder(10);
  addChild(exitMenu_, 30, "exitMenu");
  Screen::onEnter();
}

void MainMenu::onEnterTransitionFinished() {
  Screen::onEnterTransitionFinished();
  busy_ = false;
  startChoreography();
}

// Two actions run side by side on the menu. The fish loop repeats every 7.433 s (0.1 + 3.333 +
// 4.0). The entrance runs once: the title at 1 s, the play button at 2 s, the looping animations
// at 5 s and the rest at 5.5 s. Its last step starts the mermaid's own loop of 10.1 s (0.1 + 7.0 +
// 3.0).
void MainMenu::startChoreography() {
  // The big fish breathes and turns, over and over.
  runAction(act::forever(act::sequence({
      act::delay(0.1f),
      act::call([this] { fishMainTimeline_->play("Breathing", false); }),
      act::delay(3.333f),
      act::call([this] { fishMainTimeline_->play("ani1", false); }),
      act::delay(4.0f),
  })));

  // Title, fishes and the mermaid come in; the buttons follow.
  runAction(act::sequence({
      act::delay(1.0f),
      act::call([this] {
        titleTimeline_->play("titleIn", false);
        mainTimeline_->play("fishes", false);
        mermaidTimeline_->play("swim", true);
        playEffect("sounds/welcome.mp3");
      }),
      act::delay(1.0f),
      act::call([this] {
        playTimeline_->play("playIn", false);
        waterTimeline_->play("ani", true);
      }),
      act::delay(3.0f),
      act::call([this] {
        playTimeline_->play("play", true);
        moreGameTimeline_->play("moreGames", true);
        titleTimeline_->play("title", true);
      }),
      act::delay(0.5f),
      act::call([this] {
        // Until now a touch on the title is ignored, so its touch animation cannot cut into the
        // entrance.
        titleReady_ = true;
        mainTimeline_->play("fishMove", true);
        seaHorseTimeline_->play("Ani1", true);
        // Ends the looping swim before the talk and breathing loop takes over the same timeline.
        mermaidTimeline_->gotoFrameAndPause(0);
        // The mermaid settles and then talks and breathes, over and over.
        runAction(act::forever(act::sequence({
            act::delay(0.1f),
            act::call([this] { mermaidTimeline_->play("talk", false); }),
            act::delay(7.0f),
            act::call([this] { mermaidTimeline_->play("Breathing", false); }),
            act::delay(3.0f),
        })));
      }),
  }));
}

// Every hit test compares the point with the node's box in its parent's
// space: the scene file's and the dialog's roots coincide with the layer.
bool MainMenu::onTouchBegan(const eng::Touch& touch) {
  eng::logDetail(" __ %d  __ e = %d", isSceneTouchEnable() ? 1 : 0, busy_ ? 1 : 0);
  // The exit popup or the grown-up check over the menu hears the touch alone.
  if (busy_ || touchhold::heldByOther(this)) return false;
  const eng::Vec2 p = touch.locationIn(*this);
  iMover(6, pupil_, pupilRest_, p);
  trail_->setPosition(p);
  trail_->reset();

  // The tests from here on are separate ifs, not a chain, so one touch can pass several of them
  // where boxes overlap. Flags cleared in one branch therefore matter to the tests below it.
  if (cookieReady_ && cookieOk_->boundingBox().contains(p)) {
    cookieNotice_->setVisible(false);
    cookieOk_->setVisible(false);
    store().setBool(keys::cookiesShow, true);
    cookieReady_ = false;
  }

  if (policyReady_ && policy_->boundingBox().contains(p)) {
    stopAllEffect();
    busy_ = true;
    disableSceneTouch();
    // Cleared now because the more-games and play tests still run for this same touch.
    moreGamesReady_ = false;
    playReady_ = false;
    playEffect(kSelection);
    // Written before the popup is built and the wait begins; a true left from an earlier visit
    // would end the wait at its first look.
    store().setBool(keys::privacyload, false);
    nixiePolicy* popup = nixiePolicy::createnixiePolicy(nullptr, this);
    addChild(popup, 3, "nixiePolicy");
    popup->showpolicyBg();
    policyReady_ = false;
    privacyload();
  }

  if (moreGamesReady_ && moreGame_->boundingBox().contains(p)) {
    stopAllEffect();
    playEffect(kSelection);
    policyReady_ = moreGamesReady_ = playReady_ = false;
    busy_ = true;
    stopAllEffect();
    playEffect(kSelection);
    // Has to come before morefunload, which takes a true here as the sign that the more-apps
    // screen has closed.
    store().setBool(keys::MoreAppClick, false);
    addChild(GamePlay::scene(1, 2), 31, "GamePlay");
    morefunload();
  }

  if (playReady_ && play_->boundingBox().contains(p)) {
    stopAllEffect();
    playEffect(kSelection);
    busy_ = true;
    playTimeline_->play("outGoing", false);
    store().setBool(keys::firstLoad, false);
    // Nothing (touch, key, sound button) reaches the menu during the wait.
    eng::InputRouter::instance().removeAll();
    // Ends the choreography and any pending wait on the menu. It has to stand before the runAction
    // below, which it would otherwise stop as well, and the selection screen would never come.
    stopAllActions();
    stopAllEffect();
    runAction(act::sequence({
        act::delay(0.5f),
        act::call([this] {
          playEffect(kSelection);
          // The half second before this leaves time for the play button's "outGoing" animation to
          // show.
          runScene(GamePlaySceneSelection::createScene());
        }),
    }));
    return false;
  }

  if (title_->boundingBox().contains(p) && titleReady_) {
    titleReady_ = false;
    playEffect("welcome.mp3");
    titleTimeline_->play("touchani", false);
    // The title ignores touches for these 2 s, so its animation is not restarted midway. The wait
    // runs on the title's node, not on the menu.
    title_->runAction(act::sequence({act::delay(2.0f), act::call([this] { titleReady_ = true; })}));
  }

  if (rateUs_->boundingBox().contains(p)) {
    rateTimeline_->play("rateusShow", false);
    // Shuts out new touches for 0.5 s while the dialog comes in; the delayed call then arms yes
    // and no together and frees the menu.
    busy_ = true;
    runAction(act::sequence({act::delay(0.5f), act::call([this] {
                               rateNoReady_ = rateYesReady_ = true;
                               busy_ = false;
                             })}));
  }

  // Each of yes and no leaves the other's ready flag as it is.
  if (rateYesReady_ && rateYes_->boundingBox().contains(p)) {
    // When the check in parental_gate.h is on, it comes up before the link opens. The dialog plays
    // out in either case, whether or not the check is passed.
    eng::UrlOpener::shared().open(std::string(kStoreLink) + kPackage);
    rateDialogPlays("rateusout");
    rateYesReady_ = false;
  }
  if (rateNoReady_ && rateNo_->boundingBox().contains(p)) {
    rateDialogPlays("rateusout");
    rateNoReady_ = false;
  }
  return true;
}

void MainMenu::rateDialogPlays(const char* animation) {
  rateTimeline_->play(animation, false);
  // Keeps new touches off the menu for the 0.5 s given to the dialog's animation.
  busy_ = true;
  runAction(act::sequence({act::delay(0.5f), act::call([this] { busy_ = false; })}));
}

void MainMenu::onTouchMoved(const eng::Touch& touch) {
  const eng::Vec2 p = touch.locationIn(*this);
  trail_->setPosition(p);
  iMover(6, pupil_, pupilRest_, p);
}

void MainMenu::onTouchEnded(const eng::Touch&) {
  trail_->stop();
  // Undoes the shift iMover made during the touch, so the next touch starts from the rest
  // position.
  pupil_->setPosition(pupilRest_);
}

void MainMenu::privacyload() { waitForPopup(keys::privacyload); }
void MainMenu::morefunload() { waitForPopup(keys::MoreAppClick); }

// Looks at once, then every 2 s, until the popup's flag is true: a popup closed after 3 s frees
// the menu at 4 s. The caller must have written false to the key beforehand.
void MainMenu::waitForPopup(const char* key) {
  busy_ = true;
  if (store().getBool(key, false)) {
    busy_ = false;
    // Undoes the disableSceneTouch call of the policy branch; the more-apps branch makes no such
    // call but shares this ending.
    enableSceneTouch();
    policyReady_ = moreGamesReady_ = playReady_ = true;
    return;
  }
  // The lambda keeps the pointer, not a copy of the text, so key must outlive the wait, as a
  // string constant does. The action belongs to the menu, so stopAllActions in the play branch
  // ends the wait too.
  runAction(act::sequence({act::delay(kRecheckSeconds), act::call([this, key] { waitForPopup(key); })}));
}
