// The ship-repair scene's constant tables: where things rest and are sent
// back, and the frames the timelines are paused at when a tool is picked.
// The content check reads the same tables, so the scene files and the code
// cannot drift apart.
#pragma once

#include "engine/base/geometry.h"

namespace level3 {

using eng::Vec2;

// The three places of the item tray's pictures, in the tray's space.
inline constexpr Vec2 kTraySlots[3] = {{63.39f, 370.84f}, {63.39f, 246.37f}, {63.39f, 124.02f}};
// Where a dropped picture glides, for category 0 and 1.
inline constexpr Vec2 kDropPositions[2] = {{506, 450}, {501, 220}};

// Working timeline 2: ship parts, nails and the hammer.
inline constexpr Vec2 kShipPartRest[4] = {{601.17f, 19.97f}, {660.99f, 92.39f}, {651.81f, 63.76f}, {649.32f, 36.85f}};
inline constexpr int kShipPartFrames[4] = {185, 295, 410, 525};
inline constexpr Vec2 kNailRest[4] = {{680.31f, 80.95f}, {676.13f, 63.17f}, {670.57f, 42.19f}, {642.14f, 25.79f}};
inline constexpr int kNailFrames[4] = {720, 840, 950, 1075};
inline constexpr Vec2 kHammerRest = {653.09f, 40.7f};
inline constexpr int kHammerFrames[4] = {1275, 1530, 1775, 2020};

// Working timeline 3: three sets of three pieces, each with its node prefix
// and the name of its hint loops.
struct PieceTable {
  const char* prefix;
  const char* hint;
  Vec2 rest[3];
  int frames[3];
};
inline constexpr PieceTable kPieceSets[3] = {
    {"p", "hand", {{295.55f, 383.41f}, {315.82f, 299.37f}, {306.05f, 195.19f}}, {110, 240, 375}},
    {"pp", "handd", {{302.11f, 398.67f}, {260.14f, 288.37f}, {297.45f, 176.87f}}, {545, 655, 785}},
    {"ppp", "handdd", {{328.63f, 416.28f}, {302.2f, 317.27f}, {317.13f, 216.03f}}, {955, 1080, 1205}},
};
inline constexpr int kPiecesOutFrame = 1390;  // working timeline 3 after "out"

// The tools that go back where they were picked when the finger lifts, and
// the frame their timeline is paused at while they are dragged.
inline constexpr Vec2 kKeyHome = {134.2f, 235.31f};
inline constexpr int kKeyFrame = 670;  // working timeline 1
inline constexpr Vec2 kBandageHome = {916.67f, 331.77f};
inline constexpr Vec2 kStethoscopeHome = {673.46f, 210.39f};
inline constexpr int kStethoscopeFrame = 1110;  // working timeline 1
inline constexpr Vec2 kSyringeHome = {672.57f, 257.65f};
inline constexpr int kSyringeFrame = 150;  // main timeline
inline constexpr Vec2 kPaintbrushHome = {771.28f, 239.53f};
inline constexpr int kPaintbrushFrame = 2410;  // working timeline 2

}  // namespace level3
