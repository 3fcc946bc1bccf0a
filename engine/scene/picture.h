// A node that shows a picture. Its content size is the picture's size; the
// default anchor is the centre.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/draw_order.h"
#include "engine/scene/node.h"

namespace eng {

class Image;

class Picture : public Node {
 public:
  // A content fault when the file is missing or cannot be decoded.
  static Picture* create(const std::string& file);
  // A picture node around an already decoded image.
  static Picture* createWithImage(std::shared_ptr<Image> image);
  // A node for a picture decoded only later, for a part of a scene that
  // stays out of sight at first: its content size is `size` (the size its
  // file will have) and it draws nothing until setDecodedImage or setImage
  // gives it a picture.
  static Picture* createUndecoded(const std::string& file, Size size);
  // Nodes for content pictures that stay out of sight at first (a hidden
  // tray), one per file in order, each given its node name: sized from its
  // file's header (the files read together on a few threads) and decoded
  // when it first comes into sight, as a scene file's hidden pictures are.
  // A cached picture is shown at once; a file whose header gives no size is
  // decoded now, and one that cannot be is a content fault naming the file
  // and the node.
  struct Named {
    std::string file;
    std::string name;
  };
  static std::vector<Picture*> createOutOfSight(const std::vector<Named>& pictures);
  bool init(const std::string& file);
  bool init(std::shared_ptr<Image> image);
  bool init(const std::string& file, Size size);

  ~Picture() override;

  // Made by createUndecoded and not given its picture yet.
  bool undecoded() const { return undecoded_; }
  // Gives an undecoded node the picture of its file; the content size stays.
  void setDecodedImage(std::shared_ptr<Image> image);
  // Undecoded picture nodes that exist (none: no frame need look for them).
  static std::size_t undecodedCount();
  // Lets go of the decoded picture of its content file, keeping the content
  // size: the node is undecoded again and decoded when it next comes into
  // sight. Pictures that are not a content file's as it stands (a download,
  // a capture, one fitted in a box) are kept. True when it let go.
  bool releaseDecoded();

  // Shows another picture; the content size follows it.
  void setPicture(const std::string& file);
  void setImage(std::shared_ptr<Image> image);
  // Shows a picture inside the node's present box: the content size stays,
  // and the picture is drawn as large as fits the box, keeping its aspect,
  // centred in it.
  void setImageInBox(std::shared_ptr<Image> image);
  const std::shared_ptr<Image>& image() const { return image_; }
  const std::string& file() const { return file_; }

  // Mirrored drawing.
  void setFlippedX(bool f) { flipX_ = f; }
  bool flippedX() const { return flipX_; }

  void draw(Canvas& canvas, const Affine& toWorld, std::uint8_t opacity) const override;

 private:
  std::shared_ptr<Image> image_;
  std::string file_;
  bool flipX_ = false;
  bool inBox_ = false;
  bool undecoded_ = false;
  void markDecoded();
};

// The undecoded pictures among these items that a frame of `screen` (the
// design size) would show: some of the box in it and not fully transparent.
std::vector<Picture*> undecodedInSight(const std::vector<DrawItem>& items, Size screen);

// Lets go of the decoded pictures in the hidden parts of a tree (a node or
// an ancestor not visible), as releaseDecoded does: a closed popup stays in
// its scene until the scene is left, but its pictures need not. Returns how
// many it let go.
std::size_t releaseHiddenPictures(Node* root);

}  // namespace eng
