// Random play over every screen: 20 seeds of ten minutes of game time each,
// one short run that confirms "yes" in the exit popup, and a replay of any
// seed from the environment.
//
// Each run starts from the launch; once the main menu is up the run's screen
// (chosen by its seed from the table below) is put up, and from there the
// run goes wherever its touches lead. A new screen joins random play with
// one line in kStartScreens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/activities/dressup/dress_up_scene.h"
#include "game/activities/freeze/freeze_scene.h"
#include "game/activities/octopus/octopus_scene.h"
#include "game/activities/ship/ship_scene.h"
#include "tests/game/promotion_fixture.h"
#include "tests/play/random_play_fixture.h"

namespace {

using randomplay::StartScreen;

const std::vector<StartScreen> kStartScreens = {
    {"the main menu", nullptr},
    {"GamePlaySceneFreeze", [] { return GamePlaySceneFreeze::createScene(); }},
    {"GamePlaySceneOctupusStuck", [] { return GamePlaySceneOctupusStuck::createScene(); }},
    {"GamePlaySceneLevel3", [] { return GamePlaySceneLevel3::createScene(); }},
    {"GamePlayScenceDressUp", [] { return GamePlayScenceDressUp::createScene(); }},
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

class RandomPlayRun : public randomplay::RandomPlay {};

TEST_F(RandomPlayRun, YesInTheExitPopupEndsTheGameOnce) { playAndQuit(4242, kStartScreens.back(), 60); }

// CORAL_PLAY_SEED=N [CORAL_PLAY_SECONDS=S] replays one seed (S defaults to
// ten minutes).
TEST_F(RandomPlayRun, FromTheEnvironment) {
  const char* seed = std::getenv("CORAL_PLAY_SEED");
  if (!seed) GTEST_SKIP() << "set CORAL_PLAY_SEED to replay a seed";
  const char* seconds = std::getenv("CORAL_PLAY_SECONDS");
  const auto n = std::strtoull(seed, nullptr, 10);
  play(n, startFor(n), seconds ? std::strtod(seconds, nullptr) : kSecondsPerSeed);
}

}  // namespace
