// A reader for XML property lists: the <plist> document with <dict>,
// <array>, <key>, <string>, <real>, <integer>, <true/>, <false/>, <data> and
// <date>. Comments, the XML declaration and a DOCTYPE are skipped; the five
// named entities and numeric character references are decoded.
//
// The reader is strict about structure (every element closed by its own
// name, each <key> followed by exactly one value, nothing but whitespace
// between elements) and bounded in nesting depth, so a damaged file gives a
// clear error instead of a half-read value.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng::plist {

struct Value {
  enum class Type { String, Real, Integer, Boolean, Data, Date, Dict, Array };
  Type type = Type::String;
  std::string text;  // String, Data, Date: the text; Real, Integer: the literal
  double number = 0;  // Real, Integer, Boolean (1 or 0)
  std::map<std::string, Value> dict;
  std::vector<Value> array;

  bool isNumber() const { return type == Type::Real || type == Type::Integer || type == Type::Boolean; }
  // The value for `key` in a dict, or null.
  const Value* find(const std::string& key) const;
};

// Parses a whole document. On success fills `out` with the top-level value
// and returns true; otherwise returns false with `error` naming the fault
// and the line it is on.
bool parse(const std::string& text, Value& out, std::string& error);

}  // namespace eng::plist
