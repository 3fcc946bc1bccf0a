/*
 * Loads a set of named SVG bodies from a JSON file and hands them out by name, mirrored where the
 * set asks for it. A small forward-only reader walks the text once, and callbacks passed to its
 * object walk pick out bodies, aliases and the size while the rest is skipped. Aliases are
 * resolved after the walk into entries of their own, so a lookup treats them like any other name.
 * Loading has to come before lookups, which find nothing in an empty set.
 */
#include "content/generator/illustrations.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace contentgen {

namespace {

// A reader for the little JSON the set uses: objects, strings, numbers and
// literals. Values the generator does not need are skipped.
class Json {
 public:
  explicit Json(const std::string& text) : s_(text) {}
  bool failed() const { return failed_; }

  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // Consumes `c` only if it is the next character after white space. A miss is not a failure, so
  // callers can use it to test for optional commas and closing brackets.
  bool take(char c) {
    space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  char peek() {
    space();
    return i_ < s_.size() ? s_[i_] : '\0';
  }
  std::string string() {
    std::string out;
    if (!take('"')) return fail();
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c == '\\' && i_ < s_.size()) {
        const char e = s_[i_++];
        switch (e) {
          case 'n': c = '\n'; break;
          case 't': c = '\t'; break;
          case 'r': c = '\r'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'u': {
            if (i_ + 4 > s_.size()) return fail();
            const unsigned long code = std::strtoul(s_.substr(i_, 4).c_str(), nullptr, 16);
            i_ += 4;
            // UTF-8 of a code point of the basic plane (the bodies hold
            // none outside it).
            if (code < 0x80) {
              out += char(code);
            } else if (code < 0x800) {
              out += char(0xC0 | (code >> 6));
              out += char(0x80 | (code & 0x3F));
            } else {
              out += char(0xE0 | (code >> 12));
              out += char(0x80 | ((code >> 6) & 0x3F));
              out += char(0x80 | (code & 0x3F));
            }
            continue;
          }
          // Covers the escapes that stand for themselves: quote, backslash and slash.
          default: c = e;
        }
      }
      out += c;
    }
    if (!take('"')) return fail();
    return out;
  }
  // Calls `member(key)` for each member of an object; `member` reads the value.
  template <class F>
  void object(F member) {
    if (!take('{')) {
      fail();
      return;
    }
    if (take('}')) return;
    do {
      const std::string key = string();
      if (failed_ || !take(':')) {
        fail();
        return;
      }
      // The callback must consume exactly one value, because the next thing expected is a comma or
      // the closing brace.
      member(key);
      if (failed_) return;
    } while (take(','));
    if (!take('}')) fail();
  }
  void skip() {
    const char c = peek();
    if (c == '{') {
      object([this](const std::string&) { skip(); });
    } else if (c == '[') {
      take('[');
      if (take(']')) return;
      do skip();
      while (!failed_ && take(','));
      if (!take(']')) fail();
    } else if (c == '"') {
      string();
    } else {
      const std::size_t start = i_;
      while (i_ < s_.size() && std::string(",}] \n\r\t").find(s_[i_]) == std::string::npos) ++i_;
      // Nothing consumed means a value is absent, as after the comma in `[1,]`.
      if (i_ == start) fail();
    }
  }
  double number() {
    space();
    const char* begin = s_.c_str() + i_;
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin) fail();
    i_ += std::size_t(end - begin);
    return v;
  }

 private:
  // Jumping to the end of the text makes later reads find nothing, so nested loops unwind without
  // checks of their own. The empty string lets string() return the result directly.
  std::string fail() {
    failed_ = true;
    i_ = s_.size();
    return {};
  }
  // Only a reference, so the text must outlive the reader.
  const std::string& s_;
  std::size_t i_ = 0;
  bool failed_ = false;
};

}  // namespace

bool Illustrations::load(const std::string& dir, std::string& error) {
  const std::string file = dir + "/icons.json";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  Json json(text);
  struct Alias {
    std::string parent;
    bool mirrored;
  };
  // Held back until the walk ends, since an alias may be read before its parent's body.
  std::map<std::string, Alias> aliases;
  json.object([&](const std::string& key) {
    if (key == "icons") {
      json.object([&](const std::string& name) {
        Entry e;
        json.object([&](const std::string& field) {
          if (field == "body") e.body = json.string();
          else json.skip();
        });
        bodies_[name] = std::move(e);
      });
    } else if (key == "aliases") {
      json.object([&](const std::string& name) {
        Alias a{"", false};
        json.object([&](const std::string& field) {
          // peek() tells true from false by its first letter without consuming it; skip() then
          // moves past the literal.
          if (field == "parent") a.parent = json.string();
          else if (field == "hFlip") a.mirrored = json.peek() == 't', json.skip();
          else json.skip();
        });
        aliases[name] = a;
      });
    } else if (key == "width" || key == "height") {
      size_ = int(json.number());
    } else {
      json.skip();
    }
  });
  if (json.failed() || bodies_.empty()) {
    error = file + ": not an illustration set";
    // Drops entries stored before the failure, so a broken file leaves no partial set.
    bodies_.clear();
    return false;
  }
  // A name with its own body keeps it. Mirroring combines by inequality: a mirrored alias of a
  // mirrored entry comes out unmirrored.
  for (const auto& [name, alias] : aliases)
    if (auto it = bodies_.find(alias.parent); it != bodies_.end() && !bodies_.count(name))
      bodies_[name] = Entry{it->second.body, alias.mirrored != it->second.mirrored};
  return true;
}

const Illustrations::Entry* Illustrations::find(const std::string& name) const {
  const auto it = bodies_.find(name);
  return it == bodies_.end() ? nullptr : &it->second;
}

std::string Illustrations::svg(const std::string& name) const {
  const Entry* e = find(name);
  if (!e) return "";
  const std::string n = std::to_string(size_);
  if (!e->mirrored) return e->body;
  // Maps x to size - x, keeping the flipped drawing on its square: with size 32, x = 5 lands at
  // 27.
  return "<g transform=\"translate(" + n + " 0) scale(-1 1)\">" + e->body + "</g>";
}

}  // namespace contentgen
