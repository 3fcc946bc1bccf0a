/*
 * Loads the node tree and the timeline from the same file and joins them by running the timeline
 * as an action on the root, then returns pointers to both.
 */
#include "game/promotion/overlay_scene.h"

#include "engine/scenefile/scene_file.h"

OverlayScene addOverlayScene(eng::Node* layer, const char* file, const char* firstAnimation) {
  OverlayScene overlay;
  overlay.root = eng::SceneFile::loadNode(file);
  overlay.root->setPosition(480, 320);
  overlay.root->setAnchor({0.5f, 0.5f});
  overlay.root->setGlobalZOrder(3);
  layer->addChild(overlay.root, 0);

  overlay.timeline = eng::SceneFile::loadTimeline(file);
  overlay.root->runAction(overlay.timeline);
  overlay.timeline->gotoFrameAndPause(0);
  overlay.timeline->play(firstAnimation, false);
  return overlay;
}
