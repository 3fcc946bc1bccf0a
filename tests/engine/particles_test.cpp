// Particle emitters: loading property lists, emission over time, stop and
// reset, stepping only while running, and drawing.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/base/fault.h"
#include "engine/core/engine.h"
#include "engine/core/window.h"
#include "engine/image/image.h"
#include "engine/files/content_paths.h"
#include "engine/particles/emitter.h"
#include "engine/render/canvas.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

using eng::Emitter;

// Builds small property lists as text, makes emitters from them, lets simulated time pass and
// checks the particles, the draw calls or the pixels that result. The fixture's emitter() merges
// default keys with a test's own, plistOf turns them into XML, writeFile saves that and
// Emitter::create loads it; other tests use parse and createWithConfig and need no file. An
// emitter gets time only while it is on the running stage and not paused, which is why the tests
// add it before calling advance or frames. plistOf pastes keys and values in unescaped, so callers
// must pass ready XML.
std::string plistOf(const std::map<std::string, std::string>& entries) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [k, v] : entries) s += "  <key>" + k + "</key>" + v + "\n";
  return s + "</dict>\n</plist>\n";
}

// std::to_string writes six digits after the point, so real(0.25) gives <real>0.250000</real> and
// a value smaller than half a millionth comes out as zero.
std::string real(double v) { return "<real>" + std::to_string(v) + "</real>"; }

class Particles : public harness::EngineTest {
 protected:
  void SetUp() override {
    harness::EngineTest::SetUp();
    stage_ = eng::Stage::create();
    run(stage_);
  }

  std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = writableDir() + name;
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the path is returned. An existing file of that name is overwritten.
    std::ofstream(path) << text;
    return path;
  }

  // A texture-less emitter: 30 particles a second living `life` seconds.
  Emitter* emitter(double duration, double life = 0.5, std::map<std::string, std::string> extra = {}) {
    std::map<std::string, std::string> keys = {{"maxParticles", "<integer>100</integer>"},
                                               {"emissionRate", real(30)},
                                               {"particleLifespan", real(life)},
                                               {"duration", real(duration)},
                                               {"speed", real(100)}};
    // A test's own keys replace the defaults: passing a speed of 0 overrides the 100 above instead
    // of adding the key twice, which the parser refuses.
    for (auto& [k, v] : extra) keys[k] = v;
    // The counter gives each emitter its own file (fx1.plist, fx2.plist and so on), so several in
    // one test do not overwrite each other's list.
    Emitter* e = Emitter::create(writeFile("fx" + std::to_string(++files_) + ".plist", plistOf(keys)));
    // The stage now holds the emitter. The pointer returned is not an owning one, so a test that
    // removes the emitter and goes on using it must retain it first.
    stage_->addChild(e);
    return e;
  }

  eng::Stage* stage_ = nullptr;
  int files_ = 0;
};

TEST_F(Particles, EndlessEmitterKeepsEmittingTimedOneStopsByItself) {
  Emitter* endless = emitter(-1);
  Emitter* timed = emitter(0.5);
  // The clock stands at 0.3 s here, then 0.7 s, then 1.7 s. The timed emitter stops at 0.5 s and
  // its last particles live until about 1.0 s, so at 0.7 s it is inactive but not yet empty.
  advance(0.3);
  EXPECT_TRUE(endless->active());
  EXPECT_TRUE(timed->active());
  advance(0.4);
  EXPECT_TRUE(endless->active());
  EXPECT_FALSE(timed->active()) << "a 0.5 s emitter is done after 0.7 s";
  EXPECT_GT(timed->particleCount(), 0u) << "its last particles are still alive";
  advance(1.0);
  EXPECT_EQ(timed->particleCount(), 0u);
  // 30 a second for half a second each: about 15 alive at any time.
  EXPECT_NEAR(double(endless->particleCount()), 15, 2);
  // Ten more seconds are twenty lifetimes, enough for a slow drift in the count to show.
  advance(10);
  EXPECT_TRUE(endless->active());
  EXPECT_NEAR(double(endless->particleCount()), 15, 2);
}

TEST_F(Particles, StopLetsLiveParticlesFinish) {
  Emitter* e = emitter(-1, 1.0);
  // At 30 a second and one second of life about 30 are alive by now, which leaves room above the
  // 20 asked for below.
  advance(2);
  const std::size_t before = e->particleCount();
  ASSERT_GT(before, 20u);
  e->stop();
  EXPECT_FALSE(e->active());
  advance(0.5);
  EXPECT_GT(e->particleCount(), 0u);
  EXPECT_LT(e->particleCount(), before);
  // This makes 1.1 s since the stop, just past the life of the youngest particle.
  advance(0.6);
  EXPECT_EQ(e->particleCount(), 0u);
  advance(1);
  EXPECT_EQ(e->particleCount(), 0u) << "nothing new after stop";
}

TEST_F(Particles, ResetRestartsAFinishedBurstAndDropsLiveParticles) {
  Emitter* burst = emitter(0.2, 1.0);
  // The burst emits for 0.2 s and its last particle dies at about 1.2 s, so after 2 s it is both
  // inactive and empty.
  advance(2);
  ASSERT_FALSE(burst->active());
  ASSERT_EQ(burst->particleCount(), 0u);
  burst->reset();
  EXPECT_TRUE(burst->active());
  advance(0.1);
  const std::size_t born = burst->particleCount();
  EXPECT_GT(born, 0u);
  // This reset comes while the burst is still emitting, unlike the first, which found it finished
  // and empty.
  burst->reset();
  EXPECT_EQ(burst->particleCount(), 0u) << "reset drops the live particles";
  advance(1);
  EXPECT_FALSE(burst->active()) << "the restarted burst ends after its duration again";
}

TEST_F(Particles, StepsOnlyWhileRunningAndNotPaused) {
  // This emitter never joins a stage, so the test must hold it itself to keep it alive. It counts
  // as not running, and no particle may appear.
  eng::Retained<Emitter> loose = Emitter::create(writeFile("loose.plist", plistOf({{"emissionRate", real(30)}})));
  Emitter* paused = emitter(-1);
  paused->pause();
  advance(1);
  EXPECT_EQ(loose->particleCount(), 0u);
  EXPECT_EQ(paused->particleCount(), 0u);
  paused->resume();
  advance(0.2);
  EXPECT_GT(paused->particleCount(), 0u);
  // Removed from the stage: frozen, and safe to free while others step.
  Emitter* removed = emitter(-1);
  advance(0.2);
  const std::size_t n = removed->particleCount();
  // Without this the removal could free the emitter before its count is read again.
  removed->retain();
  removed->removeFromParent();
  advance(0.5);
  EXPECT_EQ(removed->particleCount(), n);
  // The test's hold ends here, and the advance that follows steps the remaining emitters with this
  // one gone.
  removed->release();
  advance(0.2);
}

TEST_F(Particles, SeededRunsAreIdentical) {
  auto positions = [&] {
    // Seeding again before each run restarts the drand48 sequence. The runs can match only if the
    // emitter takes its random numbers from there.
    srand48(7);
    // The variances give the random numbers something to change; without them two runs could agree
    // whatever the seed.
    Emitter* e = emitter(-1, 1, {{"angleVariance", real(180)}, {"speedVariance", real(50)},
                                 {"sourcePositionVariancex", real(20)}});
    advance(0.5);
    std::vector<float> out;
    for (const auto& p : e->particles()) out.insert(out.end(), {p.pos.x, p.pos.y});
    // Left on the stage, the first emitter would draw from the same random sequence during the
    // second run and shift its numbers.
    e->removeFromParent();
    return out;
  };
  const auto a = positions();
  const auto b = positions();
  // Two empty lists would be equal too, so the comparison needs at least one particle.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

TEST_F(Particles, ParticlesAreBornAtThePositionAndStayBehindWhenItMoves) {
  // With no speed a particle stays at its birthplace, so its position later tells where the
  // emitter stood at that moment.
  Emitter* trail = emitter(-1, 2.0, {{"speed", real(0)}});
  trail->setPosition(100, 200);
  frames(1);
  ASSERT_EQ(trail->particleCount(), 1u);
  // Particles are listed oldest first: index 0 keeps the first birthplace, and the one born after
  // the move is appended at index 1.
  EXPECT_EQ(trail->particles()[0].pos, (eng::Vec2{100, 200}));
  trail->setPosition(300, 200);
  frames(1);
  ASSERT_EQ(trail->particleCount(), 2u);
  EXPECT_EQ(trail->particles()[0].pos, (eng::Vec2{100, 200})) << "the older particle stays where it was born";
  EXPECT_EQ(trail->particles()[1].pos, (eng::Vec2{300, 200}));

  // With positionType 1 the stored position is relative to the emitter, so a particle born while
  // it stands at (100, 200) reads (0, 0).
  Emitter* follower = emitter(-1, 2.0, {{"speed", real(0)}, {"positionType", "<integer>1</integer>"}});
  follower->setPosition(100, 200);
  frames(1);
  ASSERT_EQ(follower->particleCount(), 1u);
  EXPECT_EQ(follower->particles()[0].pos, (eng::Vec2{0, 0})) << "kept in the emitter's own space";
}

TEST_F(Particles, ReadsTheDocumentedKeys) {
  // Besides plain numbers, the list has a number written as a string, an escaped ampersand and an
  // unknown key with a nested array. The unknown key must be stepped over without an error.
  const std::string text = plistOf({{"maxParticles", "<integer>42</integer>"},
                                    {"duration", "<string>2.5</string>"},
                                    {"emissionRate", real(12)},
                                    {"particleLifespan", real(1.5)},
                                    {"particleLifespanVariance", real(0.25)},
                                    {"speed", real(80)},
                                    {"speedVariance", real(8)},
                                    {"angle", real(45)},
                                    {"angleVariance", real(10)},
                                    {"gravityx", real(1)},
                                    {"gravityy", real(-98)},
                                    {"startParticleSize", real(30)},
                                    {"finishParticleSize", real(-1)},
                                    {"startColorRed", real(0.5)},
                                    {"finishColorAlpha", real(0.25)},
                                    {"sourcePositionVariancex", real(7)},
                                    {"textureFileName", "<string>a &amp; b.png</string>"},
                                    {"unknownKey", "<array><string>x</string></array>"}});
  eng::EmitterConfig c;
  std::string error;
  ASSERT_TRUE(Emitter::parse(text, c, error)) << error;
  EXPECT_EQ(c.maxParticles, 42);
  EXPECT_FLOAT_EQ(c.duration, 2.5f);
  EXPECT_FLOAT_EQ(c.emissionRate, 12);
  EXPECT_FLOAT_EQ(c.life, 1.5f);
  EXPECT_FLOAT_EQ(c.lifeVariance, 0.25f);
  EXPECT_FLOAT_EQ(c.speed, 80);
  EXPECT_FLOAT_EQ(c.speedVariance, 8);
  EXPECT_FLOAT_EQ(c.angle, 45);
  EXPECT_FLOAT_EQ(c.angleVariance, 10);
  EXPECT_EQ(c.gravity, (eng::Vec2{1, -98}));
  EXPECT_FLOAT_EQ(c.startSize, 30);
  // A negative finish size comes through as written; it is not raised to zero.
  EXPECT_FLOAT_EQ(c.endSize, -1);
  // Colours are stored as red, green, blue, alpha, so index 0 is red and index 3 below is alpha.
  EXPECT_FLOAT_EQ(c.startColor[0], 0.5f);
  EXPECT_FLOAT_EQ(c.endColor[3], 0.25f);
  EXPECT_FLOAT_EQ(c.sourceVariance.x, 7);
  EXPECT_EQ(c.textureFile, "a & b.png");
}

TEST_F(Particles, MalformedOrMissingFileIsAContentFaultNamingIt) {
  const std::string good = plistOf({{"duration", real(1)}});
  struct Case {
    const char* what;
    std::string text;
    // A word the message must contain besides the file's name, so that each case fails for its own
    // reason and not for some other one.
    const char* mentions;
  };
  // The two depth cases differ. A run of 200 "<" signs is no nesting at all and must fail as a bad
  // element, while 40 arrays inside each other are well formed until they pass the parser's depth
  // limit.
  const Case cases[] = {
      {"cut off", good.substr(0, good.size() / 2), "particle file"},
      {"mismatched close", "<plist><dict><key>a</key><real>1</integer></dict></plist>", "</real>"},
      {"key without value", "<plist><dict><key>speed</key></dict></plist>", "speed"},
      {"value without key", "<plist><dict><real>1</real></dict></plist>", "<key>"},
      {"not a dict", "<plist><array/></plist>", "<dict>"},
      {"wrong root", "<html><dict/></html>", "<plist>"},
      {"bad number", "<plist><dict><key>speed</key><real>fast</real></dict></plist>", "fast"},
      {"string where a number belongs", "<plist><dict><key>speed</key><string>fast</string></dict></plist>", "speed"},
      {"duplicate key", "<plist><dict><key>a</key><true/><key>a</key><false/></dict></plist>", "twice"},
      {"unknown entity", "<plist><dict><key>a&nbsp;</key><true/></dict></plist>", "entity"},
      {"text after the end", good + "junk", "after"},
      {"too deep", "<plist>" + std::string(200, '<') + "</plist>", "element"},
      {"nested too deeply", "<plist>" + [] { std::string s; for (int i = 0; i < 40; ++i) s += "<array>"; return s; }() + "</plist>", "deep"},
      {"empty", "", "expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case writes over the same file name, so create has to read the file afresh every time.
    const std::string path = writeFile("bad.plist", c.text);
    try {
      Emitter::create(path);
      // Reached only when create did not throw. It records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << "no content fault";
    } catch (const eng::ContentFaultError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("bad.plist"), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.mentions), std::string::npos) << msg;
    }
  }
  EXPECT_THROW(Emitter::create("particles/none.plist"), eng::ContentFaultError);
  // The list itself is well formed here; the texture it names cannot be found, and that must be a
  // content fault as well.
  EXPECT_THROW(Emitter::create(writeFile("tex.plist", plistOf({{"textureFileName", "<string>no.png</string>"}}))),
               eng::ContentFaultError);
}

TEST_F(Particles, OutOfRangeValuesAreBroughtIntoRange) {
  eng::EmitterConfig c;
  std::string error;
  ASSERT_TRUE(Emitter::parse(plistOf({{"maxParticles", "<integer>999999999</integer>"},
                                      {"duration", real(-7)},
                                      {"particleLifespan", real(-1)},
                                      {"emissionRate", real(-5)}}),
                             c, error));
  EXPECT_EQ(c.maxParticles, Emitter::kParticleCap);
  EXPECT_EQ(c.duration, -1) << "any negative duration is endless";
  EXPECT_EQ(c.life, 0);
  // Going through createWithConfig shows that the values as parse corrected them can be run, with
  // no file involved.
  Emitter* e = Emitter::createWithConfig(c);
  stage_->addChild(e);
  advance(1);
  EXPECT_EQ(e->particleCount(), 0u) << "particles with no life are never born";
}

// One recorded draw call. dest is the rectangle before the transform and worldCentre is its centre
// after it, so size and place can be checked separately.
struct Quad {
  eng::Rect dest;
  eng::Vec2 worldCentre;
  eng::Color3 tint;
  std::uint8_t opacity;
};

// Keeps textured and plain draws in one list and one form, so a test reads the particles the same
// way whether or not the emitter has a texture.
class QuadCanvas : public eng::Canvas {
 public:
  void drawImage(const eng::Image&, const eng::Rect&, const eng::Rect& dest, const eng::Affine& toWorld,
                 eng::Color3 tint, std::uint8_t opacity) override {
    quads.push_back({dest, toWorld.apply(dest.center()), tint, opacity});
  }
  void fillRect(const eng::Rect& r, const eng::Affine& toWorld, eng::Color4 c) override {
    // The fill's single colour is split into tint and opacity to match what drawImage is given.
    quads.push_back({r, toWorld.apply(r.center()), {c.r, c.g, c.b}, c.a});
  }
  void drawText(const char*, eng::Vec2, float, const eng::Affine&, eng::Color4) override {}
  std::vector<Quad> quads;
};

// Particle sizes are held to a cap as their count is: 10,000 particles of
// size 4096 would take a quarter of a second a frame. What was capped is
// noted for the content check; a size within the cap is left alone.
TEST_F(Particles, ParticleSizesPastTheCapAreBroughtDownAndNoted) {
  struct Case {
    float start, startVariance, finish;
    std::vector<std::string> notes;
  };
  // The cap applies to size plus variance: 200 + 100 = 300 is past 256 and is noted, while 200 +
  // 56 = 256 lies exactly on the cap and is not. The notes come with the start size before the
  // finish size.
  const Case cases[] = {
      {4096, 0, -1, {"startParticleSize 4096 (with its variance) is past the cap of 256"}},
      {200, 100, 5000,
       {"startParticleSize 300 (with its variance) is past the cap of 256",
        "finishParticleSize 5000 (with its variance) is past the cap of 256"}},
      {200, 56, 30, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.start);
    eng::EmitterConfig c;
    std::string error;
    ASSERT_TRUE(Emitter::parse(plistOf({{"maxParticles", "<integer>10000</integer>"},
                                        {"particleLifespan", real(2)},
                                        {"startParticleSize", real(k.start)},
                                        {"startParticleSizeVariance", real(k.startVariance)},
                                        {"finishParticleSize", real(k.finish)}}),
                               c, error))
        << error;
    EXPECT_EQ(c.capped, k.notes);
    Emitter* e = Emitter::createWithConfig(c);
    stage_->addChild(e);
    advance(1.5);
    // Among this many random sizes a particle over the cap would be likely to turn up, so the
    // check on the largest means something.
    ASSERT_GT(e->particleCount(), 1000u);
    QuadCanvas canvas;
    e->draw(canvas, eng::Affine::identity(), 255);
    float largest = 0;
    for (const Quad& q : canvas.quads) largest = std::max(largest, q.dest.size.width);
    EXPECT_LE(largest, Emitter::kParticleSizeCap);
    // Particles start between 144 and 256 here and shrink towards 30. The youngest should still
    // include one above 150, unless sizes within the cap were reduced too.
    if (k.notes.empty()) {
      EXPECT_GT(largest, 150);
    }
    // Taken off the stage so that the next case does not also step these thousands of particles.
    e->removeFromParent();
  }
}

TEST_F(Particles, DrawsOneTintedQuadPerParticleWhereItLives) {
  Emitter* e = emitter(-1, 2.0, {{"speed", real(0)}, {"startParticleSize", real(10)},
                                 {"startColorRed", real(1)}, {"startColorGreen", real(0.5)},
                                 {"startColorBlue", real(0)}, {"startColorAlpha", real(1)},
                                 {"finishColorAlpha", real(1)}});
  eng::Node* holder = eng::Node::create();
  holder->setPosition(50, 0);
  // The stage's hold ends with the removal; this one bridges the gap until the holder has taken
  // the emitter over.
  e->retain();
  e->removeFromParent();
  holder->addChild(e);
  e->release();
  stage_->addChild(holder);
  e->setPosition(100, 100);
  e->setScale(3);  // the emitter's own scale does not move free particles
  frames(1);
  ASSERT_EQ(e->particleCount(), 1u);
  QuadCanvas canvas;
  // Passing half opacity with a particle alpha of 1 shows that the two are multiplied: 1 x 128 =
  // 128.
  e->draw(canvas, e->nodeToWorld(), 128);
  ASSERT_EQ(canvas.quads.size(), 1u);
  const Quad& q = canvas.quads[0];
  // The holder's 50 plus the emitter's 100 give 150. The width below stays 10 rather than 30,
  // because the emitter's scale of 3 leaves free particles alone.
  EXPECT_NEAR(q.worldCentre.x, 150, 1e-3);
  EXPECT_NEAR(q.worldCentre.y, 100, 1e-3);
  EXPECT_FLOAT_EQ(q.dest.size.width, 10);
  // 0.5 x 255 = 127.5, which rounds up to 128.
  EXPECT_EQ(q.tint, (eng::Color3{255, 128, 0}));
  EXPECT_EQ(q.opacity, 128);
}

TEST_F(Particles, TheRendererShowsTintedTexturedParticles) {
  auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
  ASSERT_NE(device, nullptr);
  eng::Engine::instance().setWindow(std::make_unique<eng::PlainWindow>("test", eng::Size{960, 640}));
  // The renderer works on a reference to the device, so the device must outlive it.
  auto renderer = std::make_unique<eng::FrameRenderer>(*device);
  renderer->install();
  // A pure white texture leaves the tint unchanged, so the pixel read back is the particle's own
  // colour.
  eng::ImageCache::instance().put("white.png", eng::Image::solid(8, 8, {255, 255, 255, 255}, "white.png"));
  // Green and blue finish at the values they start with, so the expected colour does not depend on
  // the particle's age.
  Emitter* e = emitter(-1, 5, {{"speed", real(0)}, {"startParticleSize", real(40)},
                               {"startColorGreen", real(0.5)}, {"startColorBlue", real(0)},
                               {"finishColorGreen", real(0.5)}, {"finishColorBlue", real(0)},
                               {"finishColorAlpha", real(1)}, {"textureFileName", "<string>white.png</string>"}});
  e->setPosition(300, 200);
  frames(2);
  auto img = device->readFrame();
  ASSERT_NE(img, nullptr);
  // Reads one pixel at a design position: converts it to view coordinates, goes down by whole rows
  // of `pitch` bytes, then across at four bytes a pixel with red first. Nothing checks the bounds,
  // so the point must lie within the frame.
  auto at = [&](eng::Vec2 design) {
    const eng::Vec2 v = eng::Engine::instance().designToView(design);
    const SDL_Surface* s = img->surface();
    const auto* px = static_cast<const unsigned char*>(s->pixels) + int(v.y) * s->pitch + int(v.x) * 4;
    return eng::Color3{px[0], px[1], px[2]};
  };
  // A 40-unit particle reaches 20 units from its centre, so the second point, 60 units away, must
  // show the bare background.
  const eng::Color3 inside = at({300, 200}), outside = at({300, 260});
  EXPECT_GE(inside.r, 250);
  EXPECT_NEAR(inside.g, 128, 3);
  EXPECT_LE(inside.b, 3);
  EXPECT_EQ(outside, (eng::Color3{0, 0, 0}));
  // Lets go of the renderer while the device it draws with still exists.
  renderer.reset();
}

TEST_F(Particles, ShippedFilesLoadAsBurstsOrTrails) {
  // True marks a trail that never ends by itself, which the loaded config shows as a negative
  // duration; false marks a burst.
  const std::map<std::string, bool> endless = {
      {"explosion", false},     {"DressUpEnd", false},    {"tinyExp", false},       {"levelUpHeart0", false},
      {"levelUpHeart1", false}, {"moveParticle", true},   {"playHeart", true},      {"levelUpStar", true},
  };
  for (const auto& [name, isEndless] : endless) {
    SCOPED_TRACE(name);
    // Through the content root, textures and all, as the screens load them.
    Emitter* e = Emitter::create("particles/" + name + ".plist");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->config().duration < 0, isEndless);
    EXPECT_GT(e->config().maxParticles, 0);
    // A life of zero would load without complaint, yet such an emitter would never show a
    // particle.
    EXPECT_GT(e->config().life, 0);
  }
}

TEST_F(Particles, AHugeRateOfStillbornParticlesEndsTheFrame) {
  // Particles with no life are never born, so they never fill the emitter;
  // a rate far beyond what a frame can hold must still end the frame (in
  // float, a carry past 2^24 minus one is itself).
  for (const char* rate : {"1e9", "1e30"}) {
    SCOPED_TRACE(rate);
    // The rate is written in exponent form, so the number parser has to accept that as well.
    Emitter* e = emitter(-1, 0, {{"emissionRate", std::string("<real>") + rate + "</real>"}});
    // A fault would show as a test that never returns. The live count stays at zero and cannot
    // stop the births, so the work in a frame needs some other bound.
    advance(harness::kFrame * 3);
    EXPECT_EQ(e->particleCount(), 0u);
    EXPECT_TRUE(e->active());
    e->removeFromParent();
  }
}

}  // namespace
