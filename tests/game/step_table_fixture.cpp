/*
 * Plays a table of steps against the running scene and checks, row by row, the sounds and timeline
 * calls each one causes, the hand hint, and that the next step does not answer too early. An
 * observer turns timeline calls into text lines while sounds are read from the audio recording;
 * mark() empties both records and since() reads what has gathered. playRows() performs a row's
 * gestures, probes the next row's gesture shortly before it is due, then compares the record with
 * the row. The first difference ends the run.
 */
#include "tests/game/step_table_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/node.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/timeline.h"
#include "engine/script/node_path.h"

namespace steptable {
namespace {

// The probe touches down this long before the next step is due, and the
// next step is tried this long after.
constexpr double kBefore = 0.15;
// Recording for a row also runs on this long past its due time, so a call that lands a frame or so
// late still counts for that row.
constexpr double kAfter = 0.1;

// One line per call, used both for what was recorded and for what a row wants, so the two compare
// as plain strings. A looped play reads "file animation looped", a go-to "file paused at 0", a
// plain pause "file paused".
std::string animText(const eng::TimelineCall& c) {
  char frame[32];
  switch (c.kind) {
    case eng::TimelineCall::Kind::Play: return c.file + " " + c.animation + (c.loop ? " looped" : "");
    case eng::TimelineCall::Kind::GotoAndPause:
      std::snprintf(frame, sizeof frame, " paused at %g", double(c.frame));
      return c.file + frame;
    case eng::TimelineCall::Kind::Pause: return c.file + " paused";
  }
  return "";
}

// A trailing '*' in the wanted name matches any ending: "sounds/a*" accepts "sounds/a1.mp3".
// Without it the names must be equal.
bool fileMatches(const std::string& want, const std::string& got) {
  if (!want.empty() && want.back() == '*') return got.compare(0, want.size() - 1, want, 0, want.size() - 1) == 0;
  return want == got;
}

// A timeline sent to the same frame twice in a row shows the same pose: the
// second go-to is not a difference the child could see.
std::vector<std::string> samePoses(std::vector<std::string> lines) {
  // Only go-to lines carry " paused at ", so a repeated play or plain pause still counts twice.
  // Lines must be neighbours to collapse: 0, 0, 5, 0 becomes 0, 5, 0.
  auto repeated = [](const std::string& a, const std::string& b) {
    return a == b && a.find(" paused at ") != std::string::npos;
  };
  lines.erase(std::unique(lines.begin(), lines.end(), repeated), lines.end());
  return lines;
}

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "\n    " + l;
  return s.empty() ? "\n    (nothing)" : s;
}

}  // namespace

// From here each timeline call is appended to anims_ as it happens, including those made while a
// test builds its scene; mark() drops them.
void StepTable::SetUp() {
  GameTest::SetUp();
  eng::Timeline::setObserver([this](const eng::TimelineCall& c) { anims_.push_back(animText(c)); });
}

// The observer holds this fixture's pointer and must be gone before the fixture is.
void StepTable::TearDown() {
  eng::Timeline::setObserver(nullptr);
  GameTest::TearDown();
}

double StepTable::now() const { return eng::Engine::instance().time(); }

// Steps whole frames, so it can stop up to a frame late. The small margin keeps rounding in the
// clock from costing an extra frame; a time already past does nothing.
void StepTable::advanceTo(double time) {
  while (now() + 1e-6 < time) frames(1);
}

// bannerSounds_ holds indexes into the audio call list, so it has to be emptied together with that
// list.
void StepTable::mark() {
  anims_.clear();
  audio().clear();
  bannerSounds_.clear();
}

void StepTable::touchDown(eng::Vec2 at) {
  // Only calls added by this touch are searched, and the search ends at the first selection sound.
  // A second one in the same frame therefore still counts as the screen's.
  const std::size_t before = audio().calls().size();
  eng::InputRouter::instance().injectTouchDown(0, at);
  frames(1);
  // The big banner stays in the scene after it is closed and plays the
  // selection sound for every touch that begins: that one is not the
  // screen's.
  if (!harness::findNode(eng::Engine::instance().runningStage(), "BigBannerPromotion")) return;
  const auto& calls = audio().calls();
  for (std::size_t i = before; i < calls.size(); ++i) {
    if (calls[i].kind == eng::AudioCall::Kind::PlayEffect && calls[i].file == "sounds/selection.mp3") {
      bannerSounds_.insert(i);
      return;
    }
  }
}

// Reads without clearing, so it can be called repeatedly. Effects and music are kept in the order
// they were played; other audio calls are skipped.
Recorded StepTable::since() const {
  Recorded r;
  const auto& calls = eng::RecordingAudio::shared()->calls();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const eng::AudioCall& c = calls[i];
    if (bannerSounds_.count(i)) continue;
    if (c.kind == eng::AudioCall::Kind::PlayEffect || c.kind == eng::AudioCall::Kind::PlayMusic)
      r.sounds.push_back(text(Sound{c.file, c.loop}));
  }
  r.anims = anims_;
  return r;
}

std::string StepTable::text(const Sound& s) { return s.file + (s.loop ? " looped" : ""); }

// The kind follows from the fields: a named animation means play, otherwise a negative frame means
// pause and a frame of 0 or more means go to it and pause.
std::string StepTable::text(const Anim& a) {
  eng::TimelineCall c;
  c.kind = !a.animation.empty() ? eng::TimelineCall::Kind::Play
           : a.frame < 0        ? eng::TimelineCall::Kind::Pause
                                : eng::TimelineCall::Kind::GotoAndPause;
  c.file = a.file;
  c.animation = a.animation;
  c.loop = a.loop;
  c.frame = a.frame;
  return animText(c);
}

// Sounds must agree in number, order and looping, with '*' allowed in the wanted file. Timeline
// calls are compared as exact text after samePoses(), so '*' has no special meaning there. why is
// written only on a mismatch.
bool StepTable::matches(const Recorded& got, const std::vector<Sound>& sounds, const std::vector<Anim>& anims,
                        std::string* why) {
  bool ok = got.sounds.size() == sounds.size();
  for (std::size_t i = 0; ok && i < sounds.size(); ++i) {
    const std::string& line = got.sounds[i];
    const bool loop = line.size() > 7 && line.compare(line.size() - 7, 7, " looped") == 0;
    ok = loop == sounds[i].loop && fileMatches(sounds[i].file, loop ? line.substr(0, line.size() - 7) : line);
  }
  std::vector<std::string> wantAnims;
  for (const Anim& a : anims) wantAnims.push_back(text(a));
  const bool animsOk = samePoses(got.anims) == samePoses(wantAnims);
  if (why && !(ok && animsOk)) {
    std::vector<std::string> wantSounds;
    for (const Sound& s : sounds) wantSounds.push_back(text(s));
    *why = "";
    if (!ok) *why += "\n  sounds wanted:" + join(wantSounds) + "\n  sounds played:" + join(got.sounds);
    if (!animsOk) *why += "\n  timeline calls wanted:" + join(wantAnims) + "\n  timeline calls made:" + join(got.anims);
  }
  return ok && animsOk;
}

// Returns the time from which the row's ready delay counts: after the touch-down frame for a tap,
// after the last move for a drag or rub. The finger lifts after that moment, and one more frame
// runs before returning.
double StepTable::perform(const Gesture& g, const std::function<void()>& afterDown) {
  eng::InputRouter& input = eng::InputRouter::instance();
  const eng::Vec2 from = g.kind == Gesture::Kind::TapAt ? g.at : eng::touchPointOf(*node(g.node));
  touchDown(from);
  double decisive = now();
  if (afterDown) afterDown();
  if (g.kind == Gesture::Kind::Drag) {
    const eng::Vec2 to = eng::touchPointOf(*node(g.target));
    input.injectTouchMove(0, to);
    frames(1);
    decisive = now();
    input.injectTouchUp(0, to);
  } else if (g.kind == Gesture::Kind::Rub) {
    const eng::Rect box = node(g.target)->worldBoundingBox();
    const eng::Vec2 c = box.center();
    const float dx = box.size.width / 4;
    eng::Vec2 p = c;
    // The first move goes to the centre, later ones swing a quarter of the width to either side.
    // With centre x 100 and width 80, four moves visit 100, 120, 80, 120.
    for (int i = 0; i < g.moves; ++i) {
      p = {i == 0 ? c.x : c.x + (i % 2 ? dx : -dx), c.y};
      input.injectTouchMove(0, p);
      frames(1);
    }
    decisive = now();
    input.injectTouchUp(0, p);
  } else {
    input.injectTouchUp(0, from);
  }
  frames(1);
  return decisive;
}

// Taps where the gesture would begin, without any drag or rub moves, and runs two frames. It calls
// mark(), so a caller that still needs the record must take since() first. The hint is compared
// while the finger is down and again after it lifts.
bool StepTable::startsNothing(const Gesture& g, std::string* what) {
  eng::Node* hand = harness::findNode(eng::Engine::instance().runningStage(), "handHint");
  auto handState = [hand] {
    if (!hand || !hand->visibleInTree()) return std::string("hidden");
    std::ostringstream s;
    s << hand->position().x << "," << hand->position().y;
    return s.str();
  };
  const std::string handBefore = handState();
  mark();
  eng::InputRouter& input = eng::InputRouter::instance();
  const eng::Vec2 at = g.kind == Gesture::Kind::TapAt ? g.at : eng::touchPointOf(*node(g.node));
  touchDown(at);
  const std::string handDown = handState();
  input.injectTouchUp(0, at);
  frames(1);
  const Recorded r = since();
  const bool nothing = r.sounds.empty() && r.anims.empty() && handDown == handBefore && handState() == handBefore;
  if (!nothing && what)
    *what = "sounds:" + join(r.sounds) + "\n  timeline calls:" + join(r.anims) + "\n  hand hint " + handBefore +
            " -> " + handDown + " -> " + handState();
  return nothing;
}

bool StepTable::playRows(const std::vector<Row>& rows, const std::optional<Gesture>& after,
                         const std::vector<SecondTap>& secondTaps) {
  // When the last row ended, in table time; a row without gestures counts its delay from here.
  double readyAt = now();
  std::vector<const SecondTap*> used;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE("step " + row.step);
    // Only before a trigger of the child's: a row without one runs on from
    // the row before.
    for (const SecondTap* again : row.acts.empty() ? std::vector<const SecondTap*>{} : used) {
      std::string what;
      if (!startsNothing(again->tap, &what)) {
        ADD_FAILURE() << "before step " << row.step << ", a second tap on " << again->tap.node << " (used at step "
                      << again->after << ") started:\n  " << what;
        return false;
      }
    }
    mark();
    std::string handSeen = "unchecked";
    double t0 = readyAt;
    for (std::size_t k = 0; k < row.acts.size(); ++k) {
      // Runs only for the row's first gesture, while the finger is still down.
      auto checkHand = [&] {
        eng::Node* hand = harness::findNode(eng::Engine::instance().runningStage(), "handHint");
        if (row.hand.kind == Hand::Kind::Unchecked) return;
        const bool shown = hand && hand->visibleInTree();
        if (row.hand.kind == Hand::Kind::Hidden) {
          handSeen = shown ? "shown" : "hidden";
          if (shown) handSeen += " at " + std::to_string(hand->position().x) + "," + std::to_string(hand->position().y);
        } else if (!shown) {
          handSeen = "hidden";
        } else {
          const eng::Vec2 p = hand->position();
          const bool there = std::fabs(p.x - row.hand.at.x) < 0.01f && std::fabs(p.y - row.hand.at.y) < 0.01f;
          handSeen = there ? "right" : "at " + std::to_string(p.x) + "," + std::to_string(p.y);
        }
      };
      t0 = perform(row.acts[k], k == 0 ? std::function<void()>(checkHand) : std::function<void()>());
    }
    // A row without gestures never runs the check and leaves "unchecked", so such a row must not
    // ask for a hand state.
    const bool handOk = row.hand.kind == Hand::Kind::Unchecked ||
                        (row.hand.kind == Hand::Kind::Hidden ? handSeen == "hidden" : handSeen == "right");
    if (!handOk) {
      ADD_FAILURE() << "first row that differs: step " << row.step << ": the hand hint is " << handSeen;
      return false;
    }
    // The gesture to probe with: the next row's first one, or after behind the last row. If the
    // next row has no gestures there is nothing to probe.
    const Gesture* next = i + 1 < rows.size() && !rows[i + 1].acts.empty() ? &rows[i + 1].acts.front()
                          : i + 1 == rows.size() && after                  ? &*after
                                                                           : nullptr;
    const double due = t0 + row.ready;
    // With t0 at 10 and ready 1, the probe touches down at about 10.85 and recording ends at about
    // 11.1, plus any linger. A delay of 0.2 s or less leaves no room for a probe after the gesture
    // itself.
    if (next && !row.readyAtOnce && row.ready > kBefore + 0.05) {
      advanceTo(due - kBefore);
      const Recorded soFar = since();
      std::string what;
      if (!startsNothing(*next, &what)) {
        ADD_FAILURE() << "first row that differs: step " << row.step << ": the next step is ready before "
                      << row.ready << " s:\n  " << what;
        return false;
      }
      // Put back what the row had recorded before the probe.
      mark();
      // Timeline lines can be put back, so new ones append behind them. The audio list cannot be
      // refilled, so the sounds from before and after the probe are joined in merged instead.
      anims_ = soFar.anims;
      Recorded merged = soFar;
      advanceTo(due + kAfter + row.linger);
      const Recorded rest = since();
      merged.anims = anims_;
      merged.sounds.insert(merged.sounds.end(), rest.sounds.begin(), rest.sounds.end());
      std::string why;
      if (!matches(merged, row.sounds, row.anims, &why)) {
        ADD_FAILURE() << "first row that differs: step " << row.step << why;
        return false;
      }
    } else {
      advanceTo(due + kAfter + row.linger);
      std::string why;
      if (!matches(since(), row.sounds, row.anims, &why)) {
        ADD_FAILURE() << "first row that differs: step " << row.step << why;
        return false;
      }
    }
    // The clock already stands kAfter later, but that margin is left out so it does not add up
    // over rows without gestures.
    readyAt = due + row.linger;
    // Added once the row has passed, so the tap is first repeated before the next row with
    // gestures, and then before each later one.
    for (const SecondTap& t : secondTaps)
      if (t.after == row.step) used.push_back(&t);
  }
  return true;
}

// The tap beside the menu serves twice: as the probe that must start nothing before the last row
// is due, then as a real tap that must give exactly one selection sound and no timeline call.
void StepTable::playToTheLevelUpMenu(const std::vector<Row>& rows) {
  const Gesture beside = tapAt({480, 630});
  ASSERT_TRUE(playRows(rows, beside));
  mark();
  perform(beside);
  std::string why;
  EXPECT_TRUE(matches(since(), {once("sounds/selection.mp3")}, {}, &why)) << "the level-up menu is not ready" << why;
}

}  // namespace steptable
