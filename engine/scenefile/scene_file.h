// Loading scene files by name: node trees and their timelines.
//
//   Node* root = SceneFile::loadNode("exitMenu.csb");
//   Node* yes = SceneFile::child(SceneFile::child(root, "text"), "yes");
//   Node* lens = SceneFile::childAt(fish, {"centerBone", "faceBone", "lensBone", "lens"});
//   Timeline* t = SceneFile::loadTimeline("exitMenu.csb");
//   root->runAction(t);
//   t->play("exitIn", false);
//
// Files are found through ContentPaths (the content root and its search
// paths). Every load builds new nodes and a new timeline, so two loads of one
// file are independent; the parsed text is kept per resolved path and shared.
// Loading a node tree decodes the pictures in sight as the file places them
// (on the design screen, visible, not fully transparent) together, on a few
// threads (ImageCache::prefetch); each of the others gets the size its PNG
// header gives and is decoded when the renderer first finds it in sight, in
// time for the frame that shows it.
// A missing or malformed file, a missing picture or particle file, a missing
// node and a missing animation are content faults with one line naming the
// file and the name (a picture whose data is damaged, when it is decoded).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/timeline.h"

namespace eng {

// The root node of a loaded scene file; remembers the file for fault
// messages about nodes looked up inside it.
class SceneRoot : public Node {
 public:
  static SceneRoot* create(std::string file);
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// A skeleton bone: a plain node that a chain of names passes through
// ("centerBone" / "faceBone" / "lensBone"). Bones are ordinary children, so
// a bone chain is found like any other path of child names.
class Bone : public Node {
 public:
  static Bone* create();
};

class SceneFile {
 public:
  // The root of the file's node tree (not yet in any parent).
  static Node* loadNode(const std::string& file);
  // Decodes these undecoded pictures together, on a few threads (the
  // renderer calls it for those that come into sight); one that cannot be
  // decoded is a content fault naming the scene file and the node.
  static void decodePictures(const std::vector<Picture*>& pictures);
  // The file's timeline; a file without one gives a timeline without tracks
  // or animations.
  static Timeline* loadTimeline(const std::string& file);

  // The direct child with this name; a content fault naming the scene file
  // the parent came from when there is none.
  static Node* child(Node* parent, std::string_view name);
  // Follows a chain of child names (a bone chain); a content fault naming
  // the first missing link.
  static Node* childAt(Node* parent, std::initializer_list<std::string_view> chain);
  // The scene file a node was loaded from ("" when it was not).
  static std::string fileOf(const Node* node);

  // Drops the kept parses (tests that rewrite a file).
  static void forgetParsedFiles();
};

}  // namespace eng
