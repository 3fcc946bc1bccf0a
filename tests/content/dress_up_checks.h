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
#include "game/activities/dressup/dress_up_tables.h"

namespace dressup {

// The worn part of each category, below "Fish1" or "Fish2", and the eight
// tail pieces below "Fish1" / "centerBone" / "bodyBone" / "lowerDressBone":
// the scene's own tables.
inline const std::vector<std::vector<std::string>>& wornChains() {
  static const std::vector<std::vector<std::string>> chains = [] {
    std::vector<std::vector<std::string>> out;
    for (const WornPart& part : kWornParts) {
      out.push_back({part.fish == 0 ? "Fish1" : "Fish2"});
      out.back().insert(out.back().end(), part.chain.begin(), part.chain.end());
    }
    return out;
  }();
  return chains;
}

inline const std::vector<std::vector<std::string>>& tailChains() {
  static const std::vector<std::vector<std::string>> chains = [] {
    std::vector<std::vector<std::string>> out;
    for (const auto& chain : kTailChains) out.emplace_back(chain.begin(), chain.end());
    return out;
  }();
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
