// The four activities' scenes by number (index 0 is activity 1), where the
// selection buttons and the level-up menu's replay and next lead.
#pragma once

#include "engine/scene/stage.h"
#include "game/activities/dressup/dress_up_scene.h"
#include "game/activities/freeze/freeze_scene.h"
#include "game/activities/octopus/octopus_scene.h"
#include "game/activities/ship/ship_scene.h"

using SceneFactory = eng::Stage* (*)();
inline constexpr int kActivityCount = 4;
inline constexpr SceneFactory kActivityScenes[kActivityCount] = {
    &GamePlaySceneFreeze::createScene,
    &GamePlaySceneOctupusStuck::createScene,
    &GamePlaySceneLevel3::createScene,
    &GamePlayScenceDressUp::createScene,
};
