// Random play over every screen: 20 seeds of ten minutes of game time each
// (and the same 20 with the grown-up check before links switched on),
// one short run that confirms "yes" in the exit popup, and a replay of any
// seed from the environment.
//
// Each run starts from the launch; once the main menu is up the run's screen
// (chosen by its seed from the table below) is put up, and from there the
// run goes wherever its touches lead. A new screen joins random play with
// one line in kStartScreens.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/input/listeners.h"
#include "engine/scene/stage.h"
#include "engine/storage/memory/memory_settings.h"
#include "engine/storage/settings.h"
#include "game/activities/dressup/dress_up_scene.h"
#include "game/activities/freeze/freeze_scene.h"
#include "game/activities/octopus/octopus_scene.h"
#include "game/activities/ship/ship_scene.h"
#include "game/completion/level_up.h"
#include "game/screens/selection_scene.h"
#include "tests/game/promotion_fixture.h"
#include "tests/play/random_play_fixture.h"

namespace {

using randomplay::StartScreen;

// An activity's scene with its level-up menu up, as at the activity's end.
eng::Stage* withLevelUp(eng::Stage* stage, int activity) {
  eng::Node* layer = stage->children().front();
  LevelUp* levelUp = LevelUp::createLevelUp(nullptr, layer, activity);
  layer->addChild(levelUp, 20);
  levelUp->showLevel();
  if (activity == 4) levelUp->removenextbutton();
  return stage;
}

const std::vector<StartScreen> kStartScreens = {
    {"the main menu", nullptr},
    {"GamePlaySceneSelection", [] { return GamePlaySceneSelection::createScene(); }},
    {"GamePlaySceneFreeze", [] { return GamePlaySceneFreeze::createScene(); }},
    {"GamePlaySceneOctupusStuck", [] { return GamePlaySceneOctupusStuck::createScene(); }},
    {"GamePlaySceneLevel3", [] { return GamePlaySceneLevel3::createScene(); }},
    {"GamePlayScenceDressUp", [] { return GamePlayScenceDressUp::createScene(); }},
    {"LevelUp over activity 1", [] { return withLevelUp(GamePlaySceneFreeze::createScene(), 1); }},
    {"LevelUp over activity 2", [] { return withLevelUp(GamePlaySceneOctupusStuck::createScene(), 2); }},
    {"LevelUp over activity 3", [] { return withLevelUp(GamePlaySceneLevel3::createScene(), 3); }},
    {"LevelUp over activity 4", [] { return withLevelUp(GamePlayScenceDressUp::createScene(), 4); }},
    // The promotion tests' scene, which puts every overlay over itself.
    {"PromotedScene", [] { return promotiontest::PromotedScene::createScene(); }},
};

constexpr double kSecondsPerSeed = 600;

const StartScreen& startFor(std::uint64_t seed) { return kStartScreens[seed % kStartScreens.size()]; }

class Seeds : public randomplay::RandomPlay, public ::testing::WithParamInterface<int> {};

TEST_P(Seeds, PlayTenMinutesWithoutAFault) {
  const auto seed = static_cast<std::uint64_t>(GetParam());
  play(seed, startFor(seed), kSecondsPerSeed);
}

INSTANTIATE_TEST_SUITE_P(RandomPlay, Seeds, ::testing::Range(1, 21));

// The same twenty seeds with the grown-up check on: no link ever opens.
class SeedsWithTheParentalGate : public Seeds {};

TEST_P(SeedsWithTheParentalGate, PlayTenMinutesWithoutALinkOpening) {
  const auto seed = static_cast<std::uint64_t>(GetParam());
  setParentalGate(true);
  play(seed, startFor(seed), kSecondsPerSeed);
}

INSTANTIATE_TEST_SUITE_P(RandomPlay, SeedsWithTheParentalGate, ::testing::Range(1, 21));

class RandomPlayRun : public randomplay::RandomPlay {};

TEST_F(RandomPlayRun, YesInTheExitPopupEndsTheGameOnce) { playAndQuit(4242, kStartScreens.front(), 60); }

// A seed is a replay: the test program plays one seed twice, in two
// processes, and both print the same summary (platform calls and stored
// values included). The program is named by the path /proc/self/exe leads
// to, read here: under an emulator that is the test program, where
// /proc/<pid>/exe names the emulator.
TEST_F(RandomPlayRun, ASeedPlaysTheSameTwice) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto once = [&self] {
    const std::string command = "CORAL_PLAY_SEED=2 CORAL_PLAY_SECONDS=120 '" + self +
                                "' --gtest_filter=RandomPlayRun.FromTheEnvironment 2>/dev/null"
                                " | grep '^random play: seed 2:'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  };
  const std::string first = once();
  EXPECT_NE(first.find("digest"), std::string::npos) << first;
  EXPECT_EQ(once(), first);
}

// The checks after a run catch what they are there for: an action and a
// listener left on a node that is off the stage, and a store file that no
// longer holds what the game does.
RandomPlayRun* checked = nullptr;

TEST_F(RandomPlayRun, TheChecksAfterARunCatchWhatIsLeftBehind) {
  checked = this;
  play(5, kStartScreens.front(), 20);
  eng::Retained<eng::Node> loose(eng::Node::create());
  loose->setName("loose");
  loose->runAction(eng::act::delay(100));
  EXPECT_NONFATAL_FAILURE(checked->checkAfterRun(), "an action is left on \"loose\"");
  loose->stopAllActions();

  eng::Stage* stage = eng::Engine::instance().runningStage();
  eng::Retained<eng::Node> detached(eng::Node::create());
  detached->setName("detached");
  stage->addChild(detached.get());
  eng::InputRouter::instance().addForNode(eng::TouchOneByOneListener::create(), detached.get());
  detached->removeFromParent(false);  // kept, with its listener
  EXPECT_NONFATAL_FAILURE(checked->checkAfterRun(), "a listener is left on \"detached\"");
  eng::InputRouter::instance().removeForNode(detached.get());

  // A write the file did not keep.
  eng::Settings::instance().useBackend(std::make_unique<eng::MemorySettings>());
  eng::Settings::instance().setBool("only in memory", true);
  EXPECT_NONFATAL_FAILURE(checked->checkAfterRun(), "the stored settings did not come back from their file");
}

// CORAL_PLAY_SEED=N [CORAL_PLAY_SECONDS=S] replays one seed (S defaults to
// ten minutes); CORAL_PLAY_TRACES=1 also prints the game's platform calls.
TEST_F(RandomPlayRun, FromTheEnvironment) {
  const char* seed = std::getenv("CORAL_PLAY_SEED");
  if (!seed) GTEST_SKIP() << "set CORAL_PLAY_SEED to replay a seed";
  const char* seconds = std::getenv("CORAL_PLAY_SECONDS");
  const auto n = std::strtoull(seed, nullptr, 10);
  play(n, startFor(n), seconds ? std::strtod(seconds, nullptr) : kSecondsPerSeed);
}

}  // namespace
