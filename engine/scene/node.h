// The scene graph's node: a transform, a place in the tree, and the hooks a
// screen overrides when it enters and leaves the running stage.
//
// Children are kept ordered by local z-order, then by insertion. A parent
// owns (retains) its children; everyone else keeps plain pointers.
//
// Transform: a node's position is where its anchor point lands in the
// parent's space. Node space spans (0, 0)-(width, height) of the content
// size; the anchor is a fraction of it. Rotation is in degrees, clockwise.
//
// Global z-order: drawing (and so touch order) sorts nodes by their
// effective global z-order first, then by tree order. A node's effective
// global z-order is its own when one was set, otherwise its parent's, so
// raising a container raises everything inside it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace eng {

class Action;
class Canvas;
class PhysicsBody;

class Node : public Object {
 public:
  static Node* create();
  Node();
  ~Node() override;
  virtual bool init() { return true; }

  // --- tree ---------------------------------------------------------------
  void addChild(Node* child);
  void addChild(Node* child, int localZ);
  void addChild(Node* child, int localZ, const std::string& name);
  // Removes the child; with `cleanup` its actions (and its subtree's) stop.
  void removeChild(Node* child, bool cleanup = true);
  void removeFromParent(bool cleanup = true);
  void removeAllChildren(bool cleanup = true);

  Node* parent() const { return parent_; }
  const std::vector<Node*>& children() const { return children_; }
  // First direct child with this name / tag, or null.
  Node* child(std::string_view name) const;
  Node* childByTag(int tag) const;
  // Follows a chain of direct-child names ("skeleton", "body", "eye"), or null.
  Node* childAt(std::initializer_list<std::string_view> chain) const;
  Node* childAt(const std::vector<std::string>& chain) const;
  // The stage this node is in, or null.
  Node* root();
  // Counts every child added to or removed from any node (main thread), so
  // a watcher of the tree can tell that nothing moved since it last looked.
  static std::uint64_t treeRevision();

  // --- identity -----------------------------------------------------------
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // The dynamic class name without namespaces ("MainMenu", "Node").
  std::string className() const;

  // --- ordering -----------------------------------------------------------
  int localZOrder() const { return localZ_; }
  void setLocalZOrder(int z);
  float globalZOrder() const { return globalZ_; }
  void setGlobalZOrder(float z) { globalZ_ = z; hasGlobalZ_ = true; }
  // Own global z-order if set, otherwise the nearest ancestor's (0 at the top).
  float effectiveGlobalZOrder() const;
  // Whether setGlobalZOrder was called.
  bool hasGlobalZOrder() const { return hasGlobalZ_; }

  // --- geometry -----------------------------------------------------------
  Vec2 position() const { return position_; }
  void setPosition(Vec2 p) { position_ = p; }
  void setPosition(float x, float y) { position_ = {x, y}; }
  Vec2 anchor() const { return anchor_; }
  void setAnchor(Vec2 a) { anchor_ = a; }
  Size contentSize() const { return size_; }
  virtual void setContentSize(Size s) { size_ = s; }
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  // The uniform scale (x's; callers that set x and y apart read them apart).
  float scale() const { return scaleX_; }
  void setScale(float s) { scaleX_ = scaleY_ = s; }
  void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
  void setScaleX(float s) { scaleX_ = s; }
  void setScaleY(float s) { scaleY_ = s; }
  float rotation() const { return rotation_; }
  void setRotation(float degrees) { rotation_ = degrees; }

  bool visible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }
  // True when this node and all its ancestors are visible.
  bool visibleInTree() const;
  std::uint8_t opacity() const { return opacity_; }
  void setOpacity(std::uint8_t o) { opacity_ = o; }
  // Opacity after cascading: own x parent's displayed / 255.
  std::uint8_t displayedOpacity() const;
  Color3 color() const { return color_; }
  void setColor(Color3 c) { color_ = c; }

  // --- transforms ---------------------------------------------------------
  Affine nodeToParent() const;
  Affine nodeToWorld() const;
  Affine worldToNode() const { return nodeToWorld().inverse(); }
  Vec2 toWorld(Vec2 nodePoint) const { return nodeToWorld().apply(nodePoint); }
  Vec2 toNode(Vec2 worldPoint) const { return worldToNode().apply(worldPoint); }
  // The content rectangle in the parent's space (axis-aligned bounds).
  Rect boundingBox() const { return nodeToParent().apply(Rect{0, 0, size_.width, size_.height}); }
  // The same in world (design) space.
  Rect worldBoundingBox() const { return nodeToWorld().apply(Rect{0, 0, size_.width, size_.height}); }

  // --- actions ------------------------------------------------------------
  // Runs the action on this node; returns it. Actions of a node that is not
  // in the running stage wait until it enters.
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionsByTag(int tag);
  std::size_t runningActionCount() const;
  // A paused node's actions and listeners wait until it is resumed.
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool paused() const { return paused_; }

  // --- physics ------------------------------------------------------------
  // The node retains its body; a body is on one node at a time (setting it
  // on another node takes it off this one). Null removes it.
  void setPhysicsBody(PhysicsBody* body);
  PhysicsBody* physicsBody() const { return body_; }

  // --- lifecycle ----------------------------------------------------------
  // Overrides call the base version (which passes the event to the children).
  virtual void onEnter();
  virtual void onEnterTransitionFinished();
  virtual void onExitTransitionStart();
  virtual void onExit();
  // Stops this node's and its subtree's actions (and drops their listeners).
  virtual void cleanup();
  // True between onEnter and onExit: the node is in the running stage.
  bool running() const { return running_; }

  // --- drawing ------------------------------------------------------------
  // Draws this node alone (not its children). `toWorld` is nodeToWorld().
  virtual void draw(Canvas& canvas, const Affine& toWorld, std::uint8_t opacity) const;

  // Internal bookkeeping for the action runner.
  std::uint32_t& actionCountSlot() { return actionCount_; }

 private:
  void insertChild(Node* child, int localZ);
  void sortIntoPlace(Node* child);

  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  std::string name_;
  int tag_ = -1;
  int localZ_ = 0;
  std::uint64_t arrival_ = 0;
  float globalZ_ = 0;
  bool hasGlobalZ_ = false;

  Vec2 position_;
  Vec2 anchor_;
  Size size_;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  bool visible_ = true;
  std::uint8_t opacity_ = 255;
  Color3 color_;

  PhysicsBody* body_ = nullptr;  // retained

  bool running_ = false;
  bool paused_ = false;
  std::uint32_t actionCount_ = 0;
};

}  // namespace eng
