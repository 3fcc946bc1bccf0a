/*
 * Turns property-list text into a Value tree by recursive descent. parse() runs one Reader over
 * the text; document() steps past the prolog, checks the root and hands its single child to
 * value(), which calls itself for dict and array members. The methods share one cursor, i_, which
 * only moves forward. A false return means fail() has stored a message, and callers pass it
 * straight up. The tree is built in a local Value, so the caller's is replaced only on success.
 */
#include "engine/particles/plist.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace eng::plist {
namespace {

// Bounds the recursion in value(), and so the stack it uses. The top-level value is depth 1, so an
// element at depth 32 is read and one at depth 33 is refused.
constexpr int kMaxDepth = 32;

class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  bool document(Value& out) {
    skipMisc();
    // <?xml ...?> and <!DOCTYPE ...> may come before the root.
    while (at("<?") || at("<!DOCTYPE")) {
      const char* close = at("<?") ? "?>" : ">";
      const auto end = s_.find(close, i_);
      if (end == std::string::npos) return fail("unterminated declaration");
      i_ = end + std::strlen(close);
      skipMisc();
    }
    std::string name;
    bool empty = false;
    if (!openTag(name, empty)) return false;
    if (name != "plist") return fail("root element is <" + name + ">, not <plist>");
    if (empty) return fail("empty <plist>");
    skipMisc();
    if (!value(out, 1)) return false;
    skipMisc();
    if (!closeTag("plist")) return false;
    skipMisc();
    if (i_ != s_.size()) return fail("text after </plist>");
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // Needs i_ <= s_.size(), or compare() throws. Near the end it compares just the characters left,
  // so a short remainder is simply unequal.
  bool at(const char* lit) const { return s_.compare(i_, std::strlen(lit), lit) == 0; }

  int line() const {
    int n = 1;
    for (std::size_t k = 0; k < i_ && k < s_.size(); ++k)
      if (s_[k] == '\n') ++n;
    return n;
  }

  // Keeps the first message and returns false so callers can fail in one statement. The line is
  // where the cursor stands, which may be below the start of the element at fault.
  bool fail(const std::string& what) {
    if (error_.empty()) error_ = what + " (line " + std::to_string(line()) + ")";
    return false;
  }

  // Whitespace and comments.
  void skipMisc() {
    // Loops because whitespace and comments can alternate. strchr() also matches the terminating
    // zero of its list, hence the separate test that keeps a zero byte from passing as whitespace.
    for (;;) {
      while (i_ < s_.size() && std::strchr(" \t\r\n", s_[i_]) && s_[i_] != '\0') ++i_;
      if (at("<!--")) {
        // Searching from i_ + 4 keeps the opener's own dashes from serving as the end, as in
        // "<!-->".
        const auto end = s_.find("-->", i_ + 4);
        i_ = end == std::string::npos ? s_.size() : end + 3;
        // Nothing is returned from here, so the flag lets openTag() name the comment as the cause
        // rather than a missing element.
        if (end == std::string::npos) unterminatedComment_ = true;
        continue;
      }
      return;
    }
  }

  // "<name attr=...>" or "<name/>"; attributes are skipped.
  bool openTag(std::string& name, bool& empty) {
    if (unterminatedComment_) return fail("unterminated comment");
    if (i_ >= s_.size() || s_[i_] != '<') return fail("expected an element");
    if (at("</")) return fail("unexpected closing tag");
    ++i_;
    const std::size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
    name = s_.substr(start, i_ - start);
    if (name.empty()) return fail("bad element name");
    // Holds the opening quote while inside an attribute value, so a '>' or the other kind of quote
    // there does not end the tag: <plist note="a>b"> ends at its last '>'.
    char quote = 0;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        empty = i_ > start && s_[i_ - 1] == '/';
        ++i_;
        return true;
      } else if (c == '<') {
        // Stopping at a stray '<' reports the error here instead of at some later '>' or the end
        // of the text.
        break;
      }
      ++i_;
    }
    return fail("unterminated <" + name + ">");
  }

  bool closeTag(const std::string& name) {
    skipMisc();
    const std::string want = "</" + name;
    if (!at(want.c_str())) return fail("expected </" + name + ">");
    i_ += want.size();
    while (i_ < s_.size() && std::strchr(" \t\r\n", s_[i_]) && s_[i_] != '\0') ++i_;
    // The prefix test alone would take </keys> for </key>; requiring '>' after optional whitespace
    // refuses it.
    if (i_ >= s_.size() || s_[i_] != '>') return fail("bad </" + name + ">");
    ++i_;
    return true;
  }

  // Character data up to the next '<', entities decoded.
  bool text(std::string& out) {
    out.clear();
    while (i_ < s_.size() && s_[i_] != '<') {
      if (s_[i_] != '&') {
        out += s_[i_++];
        continue;
      }
      const auto semi = s_.find(';', i_);
      // Allows nine characters between '&' and ';', enough for &#x10FFFF; with eight. A lone '&'
      // therefore fails instead of swallowing text up to a distant ';'.
      if (semi == std::string::npos || semi - i_ > 10) return fail("bad entity");
      const std::string ent = s_.substr(i_ + 1, semi - i_ - 1);
      i_ = semi + 1;
      if (ent == "amp") out += '&';
      else if (ent == "lt") out += '<';
      else if (ent == "gt") out += '>';
      else if (ent == "quot") out += '"';
      else if (ent == "apos") out += '\'';
      else if (ent.size() > 1 && ent[0] == '#') {
        const bool hex = ent[1] == 'x' || ent[1] == 'X';
        char* end = nullptr;
        const long cp = std::strtol(ent.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
        // A reference without digits, such as &#x;, converts to 0 and is refused by the cp <= 0
        // test.
        if (*end != '\0' || cp <= 0 || cp > 0x10FFFF) return fail("bad character reference");
        appendUtf8(out, static_cast<unsigned long>(cp));
      } else {
        return fail("unknown entity &" + ent + ";");
      }
    }
    if (i_ >= s_.size()) return fail("unexpected end of file");
    return true;
  }

  // The lead byte carries the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
  // The four-byte form relies on text() having capped cp at 0x10FFFF.
  static void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  static std::string trimmed(const std::string& t) {
    const auto b = t.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1);
  }

  bool number(const std::string& name, const std::string& raw, Value& out) {
    const std::string t = trimmed(raw);
    if (t.empty()) return fail("empty <" + name + ">");
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    // strtod() stops at the first character it can't use, so "1.5x" leaves *end set. It also
    // accepts "inf" and "nan", which isfinite() turns away.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return fail("<" + name + "> \"" + t + "\" is not a number");
    // Integers go through double as well, so "3.0" passes and "3.5" does not. Digits beyond a
    // double's precision survive only in out.text.
    if (name == "integer" && v != std::floor(v)) return fail("<integer> \"" + t + "\" is not whole");
    out.number = v;
    out.text = t;
    return true;
  }

  bool value(Value& out, int depth) {
    if (depth > kMaxDepth) return fail("nested too deeply");
    std::string name;
    bool empty = false;
    if (!openTag(name, empty)) return false;
    out = Value{};
    if (name == "true" || name == "false") {
      out.type = Value::Type::Boolean;
      out.number = name == "true" ? 1 : 0;
      return empty || closeTag(name);
    }
    if (name == "dict") {
      out.type = Value::Type::Dict;
      if (empty) return true;
      for (;;) {
        skipMisc();
        // Any closing tag ends the loop, and closeTag() then insists that it is </dict>.
        if (at("</")) return closeTag("dict");
        std::string keyTag;
        bool keyEmpty = false;
        if (!openTag(keyTag, keyEmpty)) return false;
        if (keyTag != "key") return fail("<" + keyTag + "> in a dict where a <key> was expected");
        std::string key;
        if (!keyEmpty && (!text(key) || !closeTag("key"))) return false;
        skipMisc();
        // Tested before value() so that the message can name the key; openTag() would only report
        // an unexpected closing tag.
        if (at("</")) return fail("key \"" + key + "\" has no value");
        Value v;
        if (!value(v, depth + 1)) return false;
        // emplace() would silently keep the first value for a repeated key.
        if (out.dict.count(key)) return fail("key \"" + key + "\" appears twice");
        out.dict.emplace(key, std::move(v));
      }
    }
    if (name == "array") {
      out.type = Value::Type::Array;
      if (empty) return true;
      for (;;) {
        skipMisc();
        if (at("</")) return closeTag("array");
        Value v;
        if (!value(v, depth + 1)) return false;
        out.array.push_back(std::move(v));
      }
    }
    std::string body;
    // The remaining elements hold plain text. A self-closed one leaves body empty, which is fine
    // for <string/> but an error in number().
    if (!empty && (!text(body) || !closeTag(name))) return false;
    if (name == "string") {
      out.type = Value::Type::String;
      out.text = body;
      return true;
    }
    if (name == "real" || name == "integer") {
      out.type = name == "real" ? Value::Type::Real : Value::Type::Integer;
      return number(name, body, out);
    }
    if (name == "data" || name == "date") {
      out.type = name == "data" ? Value::Type::Data : Value::Type::Date;
      // Kept as text: data is not decoded and a date is not checked.
      out.text = trimmed(body);
      return true;
    }
    return fail("unknown element <" + name + ">");
  }

  // Borrowed, so the text must outlive the Reader.
  const std::string& s_;
  std::size_t i_ = 0;
  std::string error_;
  bool unterminatedComment_ = false;
};

}  // namespace

// The pointer leads into this Value's own map and dies with it.
const Value* Value::find(const std::string& key) const {
  const auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

bool parse(const std::string& text, Value& out, std::string& error) {
  Reader r(text);
  Value v;
  if (!r.document(v)) {
    error = r.error();
    return false;
  }
  out = std::move(v);
  error.clear();
  return true;
}

}  // namespace eng::plist
