// What the dress-up scene's touch rules need from its content, for the
// content check's rows: node trees that match between the scene file and
// the files whose timelines run on its nodes, and boxes that touch where a
// child would expect and stay clear where a hit must not land.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scenefile/scene_file.h"

namespace dressup {

// The worn part of each category, below "Fish1" or "Fish2".
inline const std::vector<std::vector<std::string>>& wornChains() {
  static const std::vector<std::vector<std::string>> chains = {
      {"Fish1", "centerBone", "bodyBone", "upperDressBone", "upperDress"},
      {"Fish1", "centerBone", "bodyBone", "lowerDressBone", "lowerDressB1", "lowerDressB2", "lowerDressB3",
       "lowerDressB4", "lowerDressB5", "wingB2", "wing2"},
      {"Fish1", "centerBone", "bodyBone", "upperDressBone", "Neckle"},
      {"Fish1", "centerBone", "faceBone", "hairBone", "crown"},
      {"Fish2", "centerBone", "faceBone", "eyelashes"},
      {"Fish2", "centerBone", "faceBone", "lensBone", "lens"},
      {"Fish2", "centerBone", "faceBone", "lipstick"},
  };
  return chains;
}

// The eight tail pieces below "Fish1" / "centerBone" / "bodyBone" / "lowerDressBone".
inline const std::vector<std::vector<std::string>>& tailChains() {
  static const std::vector<std::vector<std::string>> chains = {
      {"lowerPartBone", "lowerPart"},
      {"lowerdress"},
      {"lowerDressB1", "lowerdress1"},
      {"lowerDressB1", "lowerDressB2", "lowerDress2"},
      {"lowerDressB1", "lowerDressB2", "lowerDressB3", "lowerdress3"},
      {"lowerDressB1", "lowerDressB2", "lowerDressB3", "lowerDressB4", "lowerDress4"},
      {"lowerDressB1", "lowerDressB2", "lowerDressB3", "lowerDressB4", "lowerDressB5", "lowerDress5"},
      {"lowerDressB1", "lowerDressB2", "lowerDressB3", "lowerDressB4", "lowerDressB5", "wingB1", "Wing1"},
  };
  return chains;
}

inline eng::Node* follow(eng::Node* from, const std::vector<std::string>& chain) {
  for (const std::string& name : chain) from = eng::SceneFile::child(from, name);
  return from;
}

// The same names, kinds and placement all the way down.
inline void expectSameTree(const eng::Node* a, const eng::Node* b, const std::string& where) {
  ASSERT_EQ(a->name(), b->name()) << where;
  EXPECT_EQ(a->className() == "SceneRoot" ? "Node" : a->className(),
            b->className() == "SceneRoot" ? "Node" : b->className())
      << where;
  ASSERT_EQ(a->children().size(), b->children().size()) << where << "/" << a->name();
  for (std::size_t i = 0; i < a->children().size(); ++i)
    expectSameTree(a->children()[i], b->children()[i], where + "/" + a->name());
}

// Expects the tree of `file` to be the subtree `name` of "DressUp.csb".
inline void expectTreeOfScene(const std::string& file, const std::string& name) {
  eng::Node* scene = eng::SceneFile::loadNode("DressUp.csb");
  eng::Node* own = eng::SceneFile::loadNode(file);
  scene->retain();
  own->retain();
  eng::Node* inScene = eng::SceneFile::child(scene, name);
  for (std::size_t i = 0; i < own->children().size(); ++i)
    expectSameTree(own->children()[i], inScene->children().at(i), file);
  EXPECT_EQ(own->children().size(), inScene->children().size()) << file;
  scene->release();
  own->release();
}

inline bool apart(const eng::Node* a, const eng::Node* b) {
  return !a->worldBoundingBox().intersects(b->worldBoundingBox());
}

}  // namespace dressup
