// The dress-up scene's bone chains, read by the scene and by the content
// check, so the two cannot drift apart.
#pragma once

#include <vector>

#include "game/activities/dressup/dress_up_scene.h"

namespace dressup {

// The node that shows the worn picture of each category, by its bone chain
// under the fish (0: the mermaid, 1: her friend).
struct WornPart {
  int fish;
  std::vector<const char*> chain;
};
inline const WornPart kWornParts[GamePlayScenceDressUp::kCategories] = {
    {0, {"centerBone", "bodyBone", "upperDressBone", "upperDress"}},                                // top
    {0, {"centerBone", "bodyBone", "lowerDressBone", "lowerDressB1", "lowerDressB2", "lowerDressB3",  // tail fin
         "lowerDressB4", "lowerDressB5", "wingB2", "wing2"}},
    {0, {"centerBone", "bodyBone", "upperDressBone", "Neckle"}},  // necklace
    {0, {"centerBone", "faceBone", "hairBone", "crown"}},         // crown
    {1, {"centerBone", "faceBone", "eyelashes"}},                 // eyelashes
    {1, {"centerBone", "faceBone", "lensBone", "lens"}},          // eyes
    {1, {"centerBone", "faceBone", "lipstick"}},                  // lipstick
};

// The mermaid's eight tail pieces, each below her
// "centerBone" / "bodyBone" / "lowerDressBone" (the mixed spellings are the
// content's node names).
inline const std::vector<const char*> kTailChains[GamePlayScenceDressUp::kTailParts] = {
    {"lowerPartBone", "lowerPart"},
    {"lowerdress"},
    {"lowerDressB1", "lowerdress1"},
    {"lowerDressB1", "lowerDressB2", "lowerDress2"},
    {"lowerDressB1", "lowerDressB2", "lowerDressB3", "lowerdress3"},
    {"lowerDressB1", "lowerDressB2", "lowerDressB3", "lowerDressB4", "lowerDress4"},
    {"lowerDressB1", "lowerDressB2", "lowerDressB3", "lowerDressB4", "lowerDressB5", "lowerDress5"},
    {"lowerDressB1", "lowerDressB2", "lowerDressB3", "lowerDressB4", "lowerDressB5", "wingB1", "Wing1"},
};

}  // namespace dressup
