#include "engine/script/script.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/node.h"
#include "engine/scene/stage.h"
#include "engine/script/node_path.h"
#include "engine/storage/settings.h"

namespace eng::script {
namespace {

constexpr float kFrame = 1.0f / 30;
constexpr int kDragMoves = 10;
constexpr int kRubMoves = 300;
constexpr std::size_t kMaxScriptBytes = 4u << 20;
// The longest wait: its frames must fit a 32-bit count (about 2.3 years).
constexpr double kMaxWaitSeconds = 2147483647.0 * kFrame;
// Held fingers are numbered 1 to kHeldFingers.
constexpr int kHeldFingers = 9;

// --- parsing -----------------------------------------------------------------

enum class Op {
  Wait, Tap, Down, Move, Up, Drag, Rub, Key, TouchDown, TouchMove, TouchUp,
  ExpectStore, ExpectVisible, ExpectHidden, ExpectScene, ExpectLayer,
  DumpStore, DumpTree, Screenshot,
};

// A place to touch: a design point or a node path.
struct Place {
  bool isPath = false;
  Vec2 point;
  std::string path;
};

struct Command {
  Op op = Op::Wait;
  int line = 0;
  std::string text;  // the command as written, for messages
  double seconds = 0;
  Place a, b;
  int count = 0;  // drag and rub: moves; touch-*: the held finger
  KeyCode key = KeyCode::Unknown;
  std::string word, value;  // store key and value, class name, file
};

struct Words {
  std::vector<std::string> list;
  std::string text;  // the line without its comment, trimmed
  std::string error;
};

// Splits a line into words; "#" at the start of a word ends the line.
Words wordsOf(std::string_view line) {
  Words w;
  std::size_t i = 0;
  std::size_t first = std::string_view::npos, last = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    if (first == std::string_view::npos) first = i;
    if (c == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        w.error = "a quoted word is not closed";
        return w;
      }
      w.list.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      last = i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    w.list.emplace_back(line.substr(i, end - i));
    i = end;
    last = i;
  }
  if (first != std::string_view::npos) w.text = line.substr(first, last - first);
  return w;
}

std::optional<double> numberOf(const std::string& s) {
  double v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long long> integerOf(const std::string& s) {
  long long v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// Where a line holds a byte that is neither printable text (ASCII or whole
// UTF-8 characters) nor a tab or carriage return; npos when none does.
std::size_t firstUnprintable(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == '\t' || c == '\r' || (c >= 0x20 && c < 0x7F)) {
      ++i;
      continue;
    }
    // A UTF-8 lead byte and its continuation bytes.
    const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > line.size()) return i;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return i;
    i += n;
  }
  return std::string_view::npos;
}

// A line for a message, quoted, every byte but printable ASCII written as
// \xHH (a quote and a backslash escaped too), at most 80 bytes of it.
std::string escaped(std::string_view line) {
  constexpr std::size_t kShown = 80;
  std::string out = "\"";
  for (std::size_t i = 0; i < line.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  out += '"';
  if (line.size() > kShown) out += "...";
  return out;
}

// A relative file name none of whose parts is "..".
bool staysInside(const std::string& file) {
  if (file.front() == '/') return false;
  std::size_t start = 0;
  while (start <= file.size()) {
    std::size_t slash = file.find('/', start);
    if (slash == std::string::npos) slash = file.size();
    if (file.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
    start = slash + 1;
  }
  return true;
}

// A mistake in the text: its line and what is wrong; none when error is empty.
struct Parsed {
  int errorLine = 0;
  std::string error;
};

// Handed each command as it is read; false stops the reading.
using EachCommand = std::function<bool(const Command&)>;

// Reads `X Y` or `@PATH` from args[first...]; returns how many words it took.
int placeOf(const std::vector<std::string>& args, std::size_t first, Place& place, std::string& error) {
  if (first < args.size() && !args[first].empty() && args[first][0] == '@') {
    place.isPath = true;
    place.path = args[first].substr(1);
    if (place.path.empty()) {
      error = "\"@\" needs a node path";
      return 0;
    }
    return 1;
  }
  if (first + 1 < args.size()) {
    auto x = numberOf(args[first]);
    auto y = numberOf(args[first + 1]);
    if (x && y) {
      // Touch points are floats: a coordinate past their range would reach
      // the game as infinity.
      constexpr double kLargest = 1e9;
      if (std::abs(*x) > kLargest || std::abs(*y) > kLargest) {
        error = "X and Y must lie within -1e9 to 1e9";
        return 0;
      }
      place.point = {float(*x), float(*y)};
      return 2;
    }
  }
  error = "expected X Y or @PATH";
  return 0;
}

// Reads the text one line at a time, handing each command to `each` (which
// may be empty) as soon as it is read, so a long script is never held as
// commands all at once; stops at the first mistake.
Parsed parse(std::string_view text, const EachCommand& each) {
  Parsed out;
  int lineNo = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string_view line = text.substr(start, nl - start);
    start = nl + 1;
    ++lineNo;

    auto fail = [&](const std::string& why) {
      out.errorLine = lineNo;
      out.error = why;
      return out;
    };
    if (firstUnprintable(line) != std::string_view::npos)
      return fail("control or binary bytes in the line: " + escaped(line));
    Words words = wordsOf(line);
    if (!words.error.empty()) return fail(words.error);
    if (words.list.empty()) continue;

    Command cmd;
    cmd.line = lineNo;
    cmd.text = words.text;
    const std::string& name = words.list[0];
    const std::vector<std::string> args(words.list.begin() + 1, words.list.end());
    auto argCount = [&](std::size_t n) { return args.size() == n; };
    const std::string usage = name + ": ";

    if (name == "wait") {
      cmd.op = Op::Wait;
      auto s = argCount(1) ? numberOf(args[0]) : std::nullopt;
      if (!s || *s < 0) return fail(usage + "expected a number of seconds, 0 or more");
      if (*s > kMaxWaitSeconds) return fail(usage + "too long (at most 71582791 s)");
      cmd.seconds = *s;
    } else if (name == "tap" || name == "down" || name == "move") {
      cmd.op = name == "tap" ? Op::Tap : name == "down" ? Op::Down : Op::Move;
      std::string error;
      const int used = placeOf(args, 0, cmd.a, error);
      if (used == 0) return fail(usage + error);
      if (args.size() != std::size_t(used)) return fail(usage + "expected X Y or @PATH and nothing more");
    } else if (name == "up") {
      cmd.op = Op::Up;
      if (!argCount(0)) return fail(usage + "takes no arguments");
    } else if (name == "touch-down" || name == "touch-move" || name == "touch-up") {
      cmd.op = name == "touch-down" ? Op::TouchDown : name == "touch-move" ? Op::TouchMove : Op::TouchUp;
      auto n = args.empty() ? std::nullopt : integerOf(args[0]);
      if (!n || *n < 1 || *n > kHeldFingers) return fail(usage + "expected a finger number from 1 to 9");
      cmd.count = int(*n);
      if (cmd.op == Op::TouchUp) {
        if (!argCount(1)) return fail(usage + "expected a finger number and nothing more");
      } else {
        std::string error;
        const int used = placeOf(args, 1, cmd.a, error);
        if (used == 0) return fail(usage + error);
        if (args.size() != std::size_t(used) + 1) return fail(usage + "expected N X Y or N @PATH and nothing more");
      }
    } else if (name == "drag" || name == "rub") {
      cmd.op = name == "drag" ? Op::Drag : Op::Rub;
      cmd.count = name == "drag" ? kDragMoves : kRubMoves;
      if (args.size() < 2 || args.size() > 3 || args[0].size() < 2 || args[0][0] != '@' || args[1].size() < 2 ||
          args[1][0] != '@')
        return fail(usage + "expected @A @B [N]");
      cmd.a = {true, {}, args[0].substr(1)};
      cmd.b = {true, {}, args[1].substr(1)};
      if (args.size() == 3) {
        auto n = integerOf(args[2]);
        if (!n || *n < 1 || *n > 100000) return fail(usage + "N must be a whole number from 1 to 100000");
        cmd.count = int(*n);
      }
    } else if (name == "key") {
      cmd.op = Op::Key;
      if (!argCount(1)) return fail(usage + "expected one key name");
      cmd.key = keyFromName(args[0]);
      if (cmd.key == KeyCode::Unknown) return fail(usage + "unknown key \"" + args[0] + "\"");
    } else if (name == "expect-store") {
      cmd.op = Op::ExpectStore;
      if (!argCount(2)) return fail(usage + "expected KEY VALUE (quote a value with spaces)");
      cmd.word = args[0];
      cmd.value = args[1];
    } else if (name == "expect-visible" || name == "expect-hidden") {
      cmd.op = name == "expect-visible" ? Op::ExpectVisible : Op::ExpectHidden;
      if (!argCount(1) || args[0].size() < 2 || args[0][0] != '@') return fail(usage + "expected @PATH");
      cmd.a = {true, {}, args[0].substr(1)};
    } else if (name == "expect-scene" || name == "expect-layer") {
      cmd.op = name == "expect-scene" ? Op::ExpectScene : Op::ExpectLayer;
      if (!argCount(1)) return fail(usage + "expected a class name");
      cmd.word = args[0];
    } else if (name == "dump-store" || name == "dump-tree") {
      cmd.op = name == "dump-store" ? Op::DumpStore : Op::DumpTree;
      if (!argCount(0)) return fail(usage + "takes no arguments");
    } else if (name == "screenshot") {
      cmd.op = Op::Screenshot;
      if (!argCount(1) || args[0].empty()) return fail(usage + "expected a file name");
      if (!staysInside(args[0]))
        return fail(usage + "\"" + args[0] + "\" is outside the writable directory (give a relative name without \"..\")");
      cmd.word = args[0];
    } else {
      return fail("unknown command \"" + name + "\"");
    }
    if (each && !each(cmd)) return out;
  }
  return out;
}

// --- running -------------------------------------------------------------------

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string format(const char* fmt, double a, double b, double c, double d) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

class Runner {
 public:
  Runner(const Options& options, Result& result) : options_(options), result_(result) {}

  // Runs one command; returns the empty text or why it failed.
  std::string execute(const Command& c);
  // Lifts the fingers left down by a failed script.
  void cleanUp() {
    cancel(finger_);
    for (Finger& f : held_) cancel(f);
  }

 private:
  Engine& engine() { return Engine::instance(); }
  InputRouter& router() { return InputRouter::instance(); }
  void frame() {
    if (options_.hold) options_.hold();
    engine().step(kFrame);
  }
  void print(const std::string& line) {
    if (options_.keepOutput) result_.output.push_back(line);
    if (options_.print) options_.print(line);
  }

  // The design point of a place, or why there is none.
  std::optional<Vec2> pointOf(const Place& p, std::string& error, Rect* box = nullptr);
  std::string needsGame();

  // A finger: the one of tap, down, move, up, drag and rub, or a held one
  // of touch-down, touch-move and touch-up. Each down gets a touch id of
  // its own, so the game sees held fingers and the other finger as
  // separate touches.
  struct Finger {
    bool down = false;
    int id = 0;
    Vec2 at;
  };
  void touchDown(Finger& f, Vec2 p);
  void touchMove(Finger& f, Vec2 p);
  void touchUp(Finger& f);
  void cancel(Finger& f) {
    if (f.down) router().injectTouchCancel(f.id, f.at);
    f.down = false;
  }

  std::string expectStore(const std::string& key, const std::string& value);
  void dumpTree(const Node& n, int depth);

  const Options& options_;
  Result& result_;
  Finger finger_;
  Finger held_[kHeldFingers];  // finger N is held_[N - 1]
  int nextTouchId_ = 1;
  double owed_ = 0;  // seconds of waiting not yet stepped (within half a frame)
};

std::string Runner::needsGame() {
  if (engine().ended()) return "the game has ended";
  return {};
}

std::optional<Vec2> Runner::pointOf(const Place& p, std::string& error, Rect* box) {
  if (!p.isPath) return p.point;
  Node* n = findNodeByPath(engine().runningStage(), p.path, &error);
  if (!n) return std::nullopt;
  if (box) *box = n->worldBoundingBox();
  return touchPointOf(*n);
}

void Runner::touchDown(Finger& f, Vec2 p) {
  f = {true, nextTouchId_++, p};
  router().injectTouchDown(f.id, p);
  frame();
}

void Runner::touchMove(Finger& f, Vec2 p) {
  f.at = p;
  router().injectTouchMove(f.id, p);
  frame();
}

void Runner::touchUp(Finger& f) {
  f.down = false;
  router().injectTouchUp(f.id, f.at);
  frame();
}

std::string Runner::execute(const Command& c) {
  std::string error;
  switch (c.op) {
    case Op::Wait: {
      if (auto e = needsGame(); !e.empty()) return e;
      // Waits add up: what a wait leaves over or takes beyond its whole
      // frames (at most half a frame) is carried into the next one, so ten
      // waits of 0.01 s are three frames, as one wait of 0.1 s is.
      owed_ += c.seconds;
      const auto frames = static_cast<std::int64_t>(std::llround(owed_ / kFrame));
      owed_ -= static_cast<double>(frames) * kFrame;
      for (std::int64_t i = 0; i < frames; ++i) {
        if (engine().ended()) {
          result_.endedEarly = true;
          break;
        }
        frame();
      }
      return {};
    }
    case Op::Tap:
    case Op::Down: {
      if (auto e = needsGame(); !e.empty()) return e;
      if (finger_.down) return "a touch is down already (lift it with up)";
      auto p = pointOf(c.a, error);
      if (!p) return error;
      touchDown(finger_, *p);
      if (c.op == Op::Tap) touchUp(finger_);
      return {};
    }
    case Op::Move: {
      if (auto e = needsGame(); !e.empty()) return e;
      if (!finger_.down) return "no touch is down (start one with down)";
      auto p = pointOf(c.a, error);
      if (!p) return error;
      touchMove(finger_, *p);
      return {};
    }
    case Op::Up:
      if (auto e = needsGame(); !e.empty()) return e;
      if (!finger_.down) return "no touch is down";
      touchUp(finger_);
      return {};
    case Op::Drag:
    case Op::Rub: {
      if (auto e = needsGame(); !e.empty()) return e;
      if (finger_.down) return "a touch is down already (lift it with up)";
      Rect box;
      auto from = pointOf(c.a, error);
      if (!from) return error;
      auto to = pointOf(c.b, error, &box);
      if (!to) return error;
      touchDown(finger_, *from);
      if (c.op == Op::Drag) {
        for (int i = 1; i <= c.count; ++i)
          touchMove(finger_, *from + (*to - *from) * (float(i) / float(c.count)));
      } else {
        // Small circles around B's centre, well inside its box.
        touchMove(finger_, *to);
        const float r = 0.25f * std::min(box.size.width, box.size.height);
        for (int i = 1; i <= c.count; ++i) {
          const float angle = float(i) * 0.5235988f;  // 30 degrees a move
          touchMove(finger_, *to + Vec2{r * std::cos(angle), r * std::sin(angle)});
        }
      }
      touchUp(finger_);
      return {};
    }
    case Op::TouchDown:
    case Op::TouchMove:
    case Op::TouchUp: {
      if (auto e = needsGame(); !e.empty()) return e;
      Finger& f = held_[c.count - 1];
      const std::string which = "finger " + std::to_string(c.count);
      if (c.op == Op::TouchDown && f.down) return which + " is down already (lift it with touch-up)";
      if (c.op != Op::TouchDown && !f.down) return which + " is not down (put it down with touch-down)";
      if (c.op == Op::TouchUp) {
        touchUp(f);
        return {};
      }
      auto p = pointOf(c.a, error);
      if (!p) return error;
      if (c.op == Op::TouchDown) touchDown(f, *p);
      else touchMove(f, *p);
      return {};
    }
    case Op::Key:
      if (auto e = needsGame(); !e.empty()) return e;
      router().injectKeyPress(c.key);
      frame();
      router().injectKeyRelease(c.key);
      frame();
      return {};
    case Op::ExpectStore:
      return expectStore(c.word, c.value);
    case Op::ExpectVisible:
    case Op::ExpectHidden: {
      Node* n = findNodeByPath(engine().runningStage(), c.a.path, &error);
      if (!n) return error;
      const bool shown = n->visibleInTree();
      if (c.op == Op::ExpectVisible && !shown) {
        if (!n->visible()) return quoted(n->name()) + " is hidden";
        const Node* p = n->parent();
        while (p && p->visible()) p = p->parent();
        return quoted(n->name()) + " is hidden: its ancestor " + quoted(p ? p->name() : "") + " is hidden";
      }
      if (c.op == Op::ExpectHidden && shown) return quoted(n->name()) + " is visible";
      return {};
    }
    case Op::ExpectScene: {
      Stage* stage = engine().runningStage();
      if (!stage) return "no scene is running";
      for (Node* child : stage->children())
        if (dynamic_cast<Screen*>(child)) {
          const std::string cls = child->className();
          if (cls == c.word) return {};
          return "the running scene's screen is " + cls;
        }
      return "the running scene has no screen layer";
    }
    case Op::ExpectLayer: {
      Stage* stage = engine().runningStage();
      if (!stage) return "no scene is running";
      std::vector<Node*> todo{stage};
      while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        if (n->className() == c.word) return {};
        todo.insert(todo.end(), n->children().begin(), n->children().end());
      }
      return "no node of class " + c.word + " in the running scene";
    }
    case Op::DumpStore: {
      const auto values = Settings::instance().dump();
      if (values.empty()) print("(no stored settings)");
      for (const auto& [key, value] : values) print(key + " = " + value);
      return {};
    }
    case Op::DumpTree: {
      Stage* stage = engine().runningStage();
      if (!stage) return "no scene is running";
      dumpTree(*stage, 0);
      return {};
    }
    case Op::Screenshot:
      if (!options_.screenshot) return "no renderer is installed to take screenshots";
      if (std::string e = options_.screenshot(c.word); !e.empty()) return e;
      return {};
  }
  return "unknown command";
}

std::string Runner::expectStore(const std::string& key, const std::string& value) {
  Settings& s = Settings::instance();
  if (!s.has(key)) return quoted(key) + " is not stored";
  bool same = false;
  if (value == "true" || value == "false") {
    const bool want = value == "true";
    same = s.getBool(key, !want) == want;
  } else if (auto n = integerOf(value);
             n && *n >= std::numeric_limits<std::int32_t>::min() && *n <= std::numeric_limits<std::int32_t>::max()) {
    const auto want = static_cast<std::int32_t>(*n);
    same = s.getInt(key, want == std::numeric_limits<std::int32_t>::max() ? want - 1 : want + 1) == want;
  }
  // A text that reads like a boolean or a number matches itself too.
  if (!same) same = s.getString(key, value + "?") == value;
  if (same) return {};
  for (const auto& [k, v] : s.dump())
    if (k == key) return quoted(key) + " is " + v;
  return quoted(key) + " differs";
}

void Runner::dumpTree(const Node& n, int depth) {
  const Rect box = n.worldBoundingBox();
  print(std::string(std::size_t(depth) * 2, ' ') + quoted(n.name()) + " " + n.className() +
        (n.visible() ? " shown" : " hidden") +
        format(" box (%.1f, %.1f, %.1f x %.1f)", box.origin.x, box.origin.y, box.size.width, box.size.height));
  for (const Node* child : n.children()) dumpTree(*child, depth + 1);
}

}  // namespace

Result run(std::string_view text, const Options& options) {
  Result result;
  auto failAt = [&](int line, const std::string& what) {
    result.status = 1;
    result.line = line;
    result.message = options.name + ":" + std::to_string(line) + ": " + what;
  };
  // Every line is read once to find mistakes before anything runs, then
  // again to run each command as it is read.
  const Parsed checked = parse(text, nullptr);
  if (!checked.error.empty()) {
    failAt(checked.errorLine, checked.error);
    return result;
  }
  Runner runner(options, result);
  parse(text, [&](const Command& c) {
    if (Engine::instance().ended()) result.endedEarly = true;
    const std::string error = runner.execute(c);
    if (error.empty()) return true;
    failAt(c.line, c.text + ": " + error);
    runner.cleanUp();
    return false;
  });
  return result;
}

Result check(std::string_view text, const Options& options) {
  Result result;
  const Parsed parsed = parse(text, nullptr);
  if (!parsed.error.empty()) {
    result.status = 1;
    result.line = parsed.errorLine;
    result.message = options.name + ":" + std::to_string(parsed.errorLine) + ": " + parsed.error;
  }
  return result;
}

Result runFile(const std::string& path, Options options) {
  if (options.name == Options{}.name) options.name = path;
  auto refuse = [&](const std::string& why) {
    Result r;
    r.status = 1;
    r.message = path + ": " + why;
    return r;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return refuse("is a directory, not a script");
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse("cannot read the script");
  // Read at most one byte past the limit: a file that never ends
  // (/dev/zero, a pipe left open) must not fill the memory.
  std::string text(kMaxScriptBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return refuse("cannot read the script");
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxScriptBytes) return refuse("the script is larger than 4 MiB");
  return run(text, options);
}

}  // namespace eng::script
