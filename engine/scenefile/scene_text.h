// The parsed form of a scene file and the parser of its text.
//
// A scene file is readable text (the format is described in
// content/README.md): one node tree, nested by indentation, and an optional
// timeline of keyframe tracks and named animations. The loader (scene_file.h)
// builds nodes and timelines from this form; nothing here touches the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/geometry.h"

namespace eng::scenetext {

enum class NodeKind { Plain, Picture, Particles, Bone };

struct NodeDesc {
  NodeKind kind = NodeKind::Plain;
  std::string name;
  std::string file;  // picture or particle file
  int line = 0;      // where it stands in the text, for fault messages
  int tag = -1;
  int z = 0;
  std::optional<Vec2> position;
  std::optional<Vec2> anchor;
  std::optional<Size> size;
  std::optional<Vec2> scale;
  std::optional<float> rotation;
  std::optional<bool> visible;
  std::optional<std::uint8_t> opacity;
  std::optional<Color3> color;
  std::vector<NodeDesc> children;
};

enum class Property { Position, Scale, Rotation, Opacity, Visible, Color, Picture };

// One keyframe. Numbers go into `v` (position x y, scale x y, rotation,
// opacity, colour r g b, visible 0/1); a picture keyframe uses `text`. The
// easing shapes the way from this keyframe to the next.
struct Keyframe {
  float frame = 0;
  float v[3] = {0, 0, 0};
  std::string text;
  Easing easing = Easing::Linear;
};

struct Track {
  std::string path;  // "." for the node the timeline runs on, else "a/b/c"
  Property property = Property::Position;
  std::vector<Keyframe> keys;  // sorted by frame, no two at one frame
  int line = 0;
};

struct Animation {
  std::string name;
  int first = 0;
  int last = 0;
};

struct TimelineDesc {
  float frameRate = 60;
  std::vector<Animation> animations;
  std::vector<Track> tracks;
};

struct SceneDoc {
  NodeDesc root;
  bool hasTimeline = false;
  TimelineDesc timeline;
};

// Parses the text; on a syntax fault returns false and sets `error` to
// "line N: what is wrong".
bool parse(const std::string& text, SceneDoc& out, std::string& error);

// The names used in the text, for messages and for writers.
const char* propertyName(Property p);
bool easingFromName(const std::string& name, Easing& out);

}  // namespace eng::scenetext
