/*
 * Turns the text of a scene file into a SceneDoc: one node tree and an optional timeline of
 * animations and tracks. parse hands the text to a Parser, which goes through it line by line,
 * splits each line into words and lets the indentation pick the open node, timeline or track that
 * the line belongs to. nodeLine, timelineLine and keyframeLine then fill that part of the document
 * in place. The first error ends the parse with a message. File names and track paths are kept as
 * text and not looked up.
 */
#include "engine/scenefile/scene_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace eng::scenetext {
namespace {

struct EasingName {
  const char* name;
  Easing easing;
};
constexpr EasingName kEasings[] = {
    {"linear", Easing::Linear},
    {"sineIn", Easing::SineIn}, {"sineOut", Easing::SineOut}, {"sineInOut", Easing::SineInOut},
    {"quadIn", Easing::QuadIn}, {"quadOut", Easing::QuadOut}, {"quadInOut", Easing::QuadInOut},
    {"cubicIn", Easing::CubicIn}, {"cubicOut", Easing::CubicOut}, {"cubicInOut", Easing::CubicInOut},
    {"expoIn", Easing::ExponentialIn}, {"expoOut", Easing::ExponentialOut},
    {"expoInOut", Easing::ExponentialInOut},
    {"backIn", Easing::BackIn}, {"backOut", Easing::BackOut}, {"backInOut", Easing::BackInOut},
    {"elasticIn", Easing::ElasticIn}, {"elasticOut", Easing::ElasticOut},
    {"elasticInOut", Easing::ElasticInOut},
    {"bounceIn", Easing::BounceIn}, {"bounceOut", Easing::BounceOut}, {"bounceInOut", Easing::BounceInOut},
};

struct PropertyName {
  const char* name;
  Property property;
  int numbers;  // values a keyframe carries (picture: one text)
};
// The count drives the plain number loop in keyframeLine, so it must not exceed the slots of
// Keyframe::v.
constexpr PropertyName kProperties[] = {
    {"position", Property::Position, 2}, {"scale", Property::Scale, 2},
    {"rotation", Property::Rotation, 1}, {"opacity", Property::Opacity, 1},
    {"visible", Property::Visible, 1},   {"color", Property::Color, 3},
    {"picture", Property::Picture, 0},
};

// Splits a line into words; a word in double quotes may hold spaces and '#'.
// Everything after an unquoted '#' is a comment.
bool tokenize(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ') { ++i; continue; }
    if (c == '#') break;
    if (c == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) { error = "unterminated quote"; return false; }
      // An empty pair of quotes still adds a word, which is how a node gets an empty name. There
      // is no escape, so a quoted word cannot hold a double quote.
      words.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // A quote inside a word does not end it: a"b is one word, while a#b gives the word a and a
    // comment.
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '#') ++end;
    words.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

// Writes `out` only when the whole word is a number, so a caller can probe
// whether an optional number follows.
bool toFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  // The end check refuses trailing text such as 12px; the finite check refuses inf, nan and
  // numbers too large for a float.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool toInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  // The bounds are tested on the long, before the cast to int. An overflowing word comes back from
  // strtol as the largest or smallest long and fails them too.
  if (end != s.c_str() + s.size() || v < -1000000000L || v > 1000000000L) return false;
  out = int(v);
  return true;
}

bool toBool(const std::string& s, bool& out) {
  if (s == "true") { out = true; return true; }
  if (s == "false") { out = false; return true; }
  return false;
}

bool toByte(const std::string& s, std::uint8_t& out) {
  int v = 0;
  if (!toInt(s, v) || v < 0 || v > 255) return false;
  out = std::uint8_t(v);
  return true;
}

// Reads the lines with a stack of open parents, outermost first, whose indents rise strictly
// towards the top. Each handler returns false through fail, and run stops at once.
class Parser {
 public:
  Parser(SceneDoc& doc, std::string& error) : doc_(doc), error_(error) {}

  bool run(const std::string& text) {
    std::size_t pos = 0;
    std::vector<std::string> words;
    // Using <= lets an empty text or a last line without a newline pass through the same path; pos
    // then ends at size + 1, which stops the loop.
    while (pos <= text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++lineNo_;
      pos = end + 1;
      // Indentation is counted in spaces, so a tab would have no width. The test covers the whole
      // line, quoted words and comments included.
      if (line.find('\t') != std::string_view::npos) return fail("tabs are not allowed; indent with spaces");
      std::size_t indent = 0;
      while (indent < line.size() && line[indent] == ' ') ++indent;
      std::string err;
      if (!tokenize(line.substr(indent), words, err)) return fail(err);
      // Blank and comment lines are skipped before statement sees them, so their indentation
      // closes no open parent.
      if (words.empty()) continue;
      if (!statement(int(indent), words)) return false;
    }
    // Line number 0 makes fail leave out the line prefix, as this error belongs to no single line.
    if (!haveRoot_) { lineNo_ = 0; return fail("the file has no root node"); }
    return finish();
  }

 private:
  enum class Ctx { Node, Timeline, Track };
  // The pointers lead into vectors of the document that can move when they grow. They hold because
  // a child or track is added only when its parent is on top of the stack, after the frames of
  // earlier siblings have been popped.
  struct Frame {
    Ctx ctx;
    int indent;
    NodeDesc* node = nullptr;
    Track* track = nullptr;
  };

  bool fail(const std::string& what) {
    error_ = lineNo_ > 0 ? "line " + std::to_string(lineNo_) + ": " + what : what;
    return false;
  }

  // Pops every frame indented as far as this line or further; what remains on top is the parent.
  // After lines at 0, 2 and 4 spaces, a line at 2 pops two frames and becomes another child of the
  // root. Siblings need not line up: a line at 3 would be a child of the one at 2.
  bool statement(int indent, const std::vector<std::string>& w) {
    while (!stack_.empty() && stack_.back().indent >= indent) stack_.pop_back();
    if (stack_.empty()) {
      if (indent != 0) return fail("unexpected indentation");
      // The timeline stands beside the root at indent 0, so it may come before or after the node
      // tree.
      if (w[0] == "timeline") return timeline(w);
      NodeKind kind;
      if (!nodeKind(w[0], kind)) return fail("expected a node or \"timeline\", found \"" + w[0] + "\"");
      if (haveRoot_) return fail("a second root node; a file holds one node tree");
      if (kind != NodeKind::Plain) return fail("the root must be a plain node");
      haveRoot_ = true;
      if (!nodeLine(kind, w, doc_.root)) return false;
      stack_.push_back({Ctx::Node, indent, &doc_.root});
      return true;
    }
    Frame& top = stack_.back();
    switch (top.ctx) {
      case Ctx::Node: {
        NodeKind kind;
        if (!nodeKind(w[0], kind)) return fail("expected a child node, found \"" + w[0] + "\"");
        top.node->children.emplace_back();
        NodeDesc& child = top.node->children.back();
        if (!nodeLine(kind, w, child)) return false;
        stack_.push_back({Ctx::Node, indent, &child});
        return true;
      }
      case Ctx::Timeline: return timelineLine(indent, w);
      // Keyframes push no frame, so a line indented below a keyframe is read as another keyframe
      // of the same track.
      case Ctx::Track: return keyframeLine(*top.track, w);
    }
    return false;
  }

  static bool nodeKind(const std::string& word, NodeKind& kind) {
    if (word == "node") kind = NodeKind::Plain;
    else if (word == "picture") kind = NodeKind::Picture;
    else if (word == "particles") kind = NodeKind::Particles;
    else if (word == "bone") kind = NodeKind::Bone;
    else return false;
    return true;
  }

  // Takes the second word as the name, whatever it says, then reads attributes in any order; a
  // repeated one overwrites the earlier value. Optional fields that are not mentioned stay unset,
  // which lets build in the loader leave the node's own defaults alone.
  bool nodeLine(NodeKind kind, const std::vector<std::string>& w, NodeDesc& n) {
    n.kind = kind;
    n.line = lineNo_;
    if (w.size() < 2) return fail("a node needs a name (\"\" for none)");
    n.name = w[1];
    std::size_t i = 2;
    // Must be asked before number or w[i++], which index the words without a check of their own.
    auto need = [&](std::size_t count) { return i + count <= w.size(); };
    auto number = [&](float& out) { return toFloat(w[i++], out); };
    while (i < w.size()) {
      const std::string key = w[i++];
      const std::string bad = "bad value for \"" + key + "\"";
      if (key == "file") {
        if (!need(1)) return fail(bad);
        n.file = w[i++];
      } else if (key == "tag") {
        if (!need(1) || !toInt(w[i++], n.tag)) return fail(bad);
      } else if (key == "z") {
        if (!need(1) || !toInt(w[i++], n.z)) return fail(bad);
      } else if (key == "pos" || key == "anchor" || key == "size") {
        float a = 0, b = 0;
        if (!need(2) || !number(a) || !number(b)) return fail(bad);
        if (key == "pos") n.position = Vec2{a, b};
        else if (key == "anchor") n.anchor = Vec2{a, b};
        else if (a < 0 || b < 0) return fail("a size cannot be negative");
        else n.size = Size{a, b};
      } else if (key == "scale") {
        float a = 0, b = 0;
        if (!need(1) || !number(a)) return fail(bad);
        b = a;
        // The second number is optional. In "scale 2 pos 5 5" the probe of "pos" fails and leaves
        // b at 2, and the word is then read as the next key.
        if (i < w.size() && toFloat(w[i], b)) ++i;
        n.scale = Vec2{a, b};
      } else if (key == "rotation") {
        float r = 0;
        if (!need(1) || !number(r)) return fail(bad);
        n.rotation = r;
      } else if (key == "visible") {
        bool v = true;
        if (!need(1) || !toBool(w[i++], v)) return fail(bad);
        n.visible = v;
      } else if (key == "opacity") {
        std::uint8_t o = 0;
        if (!need(1) || !toByte(w[i++], o)) return fail(bad);
        n.opacity = o;
      } else if (key == "color") {
        Color3 c;
        if (!need(3) || !toByte(w[i++], c.r) || !toByte(w[i++], c.g) || !toByte(w[i++], c.b)) return fail(bad);
        n.color = c;
      } else {
        return fail("unknown node attribute \"" + key + "\"");
      }
    }
    // Checked after the loop because the file may come anywhere among the attributes. An empty
    // file name counts as none.
    if ((kind == NodeKind::Picture || kind == NodeKind::Particles) && n.file.empty())
      return fail("node \"" + n.name + "\" needs a file");
    if ((kind == NodeKind::Plain || kind == NodeKind::Bone) && !n.file.empty())
      return fail("only pictures and particle systems take a file");
    return true;
  }

  bool timeline(const std::vector<std::string>& w) {
    if (doc_.hasTimeline) return fail("a second timeline");
    doc_.hasTimeline = true;
    std::size_t i = 1;
    while (i < w.size()) {
      if (w[i] == "fps" && i + 1 < w.size()) {
        if (!toFloat(w[i + 1], doc_.timeline.frameRate) || doc_.timeline.frameRate <= 0)
          return fail("the frame rate must be a positive number");
        i += 2;
      } else {
        return fail("unknown timeline attribute \"" + w[i] + "\"");
      }
    }
    // Indent 0 is right here because statement calls timeline for unindented lines only.
    stack_.push_back({Ctx::Timeline, 0});
    return true;
  }

  bool timelineLine(int indent, const std::vector<std::string>& w) {
    TimelineDesc& t = doc_.timeline;
    if (w[0] == "animation") {
      Animation a;
      if (w.size() != 4 || !toInt(w[2], a.first) || !toInt(w[3], a.last))
        return fail("expected: animation NAME FIRST LAST");
      a.name = w[1];
      // An animation may cover a single frame, with first equal to last.
      if (a.first < 0 || a.last < a.first) return fail("animation \"" + a.name + "\" needs 0 <= first <= last");
      for (const Animation& other : t.animations)
        if (other.name == a.name) return fail("animation \"" + a.name + "\" is defined twice");
      t.animations.push_back(a);
      return true;
    }
    if (w[0] == "track") {
      if (w.size() != 3) return fail("expected: track PATH PROPERTY");
      Track tr;
      tr.path = w[1];
      // Kept so that finish can point to this line if no keyframes follow.
      tr.line = lineNo_;
      bool known = false;
      for (const PropertyName& p : kProperties)
        if (w[2] == p.name) { tr.property = p.property; known = true; }
      if (!known) return fail("unknown property \"" + w[2] + "\"");
      // Refuses paths with an empty name in them, such as "/a", "a/" or "a//b".
      if (tr.path.empty() || tr.path.front() == '/' || tr.path.back() == '/' ||
          tr.path.find("//") != std::string::npos)
        return fail("a track path is \".\" or names joined by '/'");
      t.tracks.push_back(std::move(tr));
      stack_.push_back({Ctx::Track, indent, nullptr, &t.tracks.back()});
      return true;
    }
    return fail("expected \"animation\" or \"track\" in the timeline, found \"" + w[0] + "\"");
  }

  // Reads the frame number, the values the track's property calls for and an optional easing. The
  // key joins the track only after all checks have passed.
  bool keyframeLine(Track& tr, const std::vector<std::string>& w) {
    Keyframe k;
    if (!toFloat(w[0], k.frame) || k.frame < 0) return fail("a keyframe starts with its frame number");
    int numbers = 0;
    for (const PropertyName& p : kProperties)
      if (p.property == tr.property) numbers = p.numbers;
    std::size_t i = 1;
    if (tr.property == Property::Picture) {
      if (w.size() < 2) return fail("a picture keyframe needs a file");
      k.text = w[i++];
    } else if (tr.property == Property::Visible) {
      bool v = true;
      if (w.size() < 2 || !toBool(w[i++], v)) return fail("a visible keyframe needs true or false");
      // Stored as a number so that visibility shares the value array with the other properties.
      k.v[0] = v ? 1.0f : 0.0f;
    } else if (tr.property == Property::Scale) {
      if (w.size() < 2 || !toFloat(w[i++], k.v[0])) return fail("a scale keyframe needs a number");
      k.v[1] = k.v[0];
      // For "10 1.5 ease sineIn" the probe of "ease" fails, so both axes stay 1.5 and i still
      // points at "ease" for the check below.
      if (i < w.size() && toFloat(w[i], k.v[1])) ++i;
    } else {
      for (int n = 0; n < numbers; ++n) {
        if (i >= w.size() || !toFloat(w[i++], k.v[n]))
          return fail(std::string("a ") + propertyName(tr.property) + " keyframe needs " + std::to_string(numbers) +
                      " number(s)");
      }
      if (tr.property == Property::Opacity && (k.v[0] < 0 || k.v[0] > 255)) return fail("opacity is 0 to 255");
      if (tr.property == Property::Color)
        for (float c : k.v)
          if (c < 0 || c > 255) return fail("colour channels are 0 to 255");
    }
    if (i < w.size()) {
      // The easing must be exactly the last two words, so surplus values are refused here as well.
      if (w[i] != "ease" || i + 2 != w.size() || !easingFromName(w[i + 1], k.easing))
        return fail("expected at the end of a keyframe: ease NAME (a known easing)");
    }
    // Equal frames are refused too: after a key at 10, another at 10 fails, while 10.5 is
    // accepted.
    if (!tr.keys.empty() && k.frame <= tr.keys.back().frame)
      return fail("keyframes of a track must be in rising frame order");
    tr.keys.push_back(std::move(k));
    return true;
  }

  bool finish() {
    for (const Track& tr : doc_.timeline.tracks)
      if (tr.keys.empty()) {
        // Whether a track stayed empty is known only at the end of the text, so the line number
        // goes back to the track's own line for the message.
        lineNo_ = tr.line;
        return fail("track \"" + tr.path + "\" has no keyframes");
      }
    return true;
  }

  SceneDoc& doc_;
  std::string& error_;
  std::vector<Frame> stack_;
  bool haveRoot_ = false;
  int lineNo_ = 0;
};

}  // namespace

bool parse(const std::string& text, SceneDoc& out, std::string& error) {
  // Clears what an earlier parse left in out. After a failure out holds whatever was read up to
  // the error, so callers must go by the return value; error is written on failure only.
  out = SceneDoc{};
  Parser p(out, error);
  return p.run(text);
}

const char* propertyName(Property p) {
  for (const PropertyName& n : kProperties)
    if (n.property == p) return n.name;
  return "?";
}

// Names match exactly, including case. An unknown name leaves out untouched.
bool easingFromName(const std::string& name, Easing& out) {
  for (const EasingName& e : kEasings)
    if (name == e.name) {
      out = e.easing;
      return true;
    }
  return false;
}

}  // namespace eng::scenetext
