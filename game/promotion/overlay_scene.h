// The scene file of a full-screen promotion overlay (the big banner, the
// more-apps screen): its root centred on the 960 x 640 design screen, drawn
// above the scene (global z 3), added to the overlay layer, with the file's
// timeline running on it from frame 0 and playing its first animation once.
#pragma once

namespace eng {
class Node;
class Timeline;
}  // namespace eng

struct OverlayScene {
  eng::Node* root = nullptr;          // not owned
  eng::Timeline* timeline = nullptr;  // runs on root; not owned
};

OverlayScene addOverlayScene(eng::Node* layer, const char* file, const char* firstAnimation);
