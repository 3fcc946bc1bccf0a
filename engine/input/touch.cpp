/*
 * Converts touch points into a node's space and maps key codes to names and back. Both name
 * functions search the table of special keys first, then work out letters, digits and function
 * keys by arithmetic on the enum value, so they depend on how KeyCode is laid out.
 */
#include "engine/input/touch.h"

#include <array>
#include <utility>

#include "engine/scene/node.h"

namespace eng {

Vec2 Touch::locationIn(const Node& node) const { return node.toNode(design_); }
Vec2 Touch::previousLocationIn(const Node& node) const { return node.toNode(prevDesign_); }

namespace {

struct Named {
  KeyCode code;
  std::string_view name;
};

constexpr std::array<Named, 11> kSpecial{{
    {KeyCode::Back, "back"},
    {KeyCode::Backspace, "backspace"},
    {KeyCode::Enter, "enter"},
    {KeyCode::Space, "space"},
    {KeyCode::Tab, "tab"},
    {KeyCode::Menu, "menu"},
    {KeyCode::Left, "left"},
    {KeyCode::Right, "right"},
    {KeyCode::Up, "up"},
    {KeyCode::Down, "down"},
    {KeyCode::Back, "escape"},  // the desktop's back key; names it second so keyName says "back"
}};

// Both helpers need the letters, the digits and F1 to F12 each to stay consecutive in KeyCode; a
// code inserted inside a run would shift the names after it.
KeyCode offset(KeyCode first, int n) { return static_cast<KeyCode>(static_cast<int>(first) + n); }
int index(KeyCode code, KeyCode first) { return static_cast<int>(code) - static_cast<int>(first); }

}  // namespace

KeyCode keyFromName(std::string_view name) {
  for (const Named& n : kSpecial)
    if (n.name == name) return n.code;
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return offset(KeyCode::A, name[0] - 'a');
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return offset(KeyCode::Num0, name[0] - '0');
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return KeyCode::Unknown;
      n = n * 10 + (c - '0');
    }
    // "f12" builds n as 1, then 12, and gives F1 + 11. "f0", "f05" and "f13" fail here and end as
    // Unknown.
    if (n >= 1 && n <= 12 && name[1] != '0') return offset(KeyCode::F1, n - 1);
  }
  return KeyCode::Unknown;
}

std::string keyName(KeyCode code) {
  for (const Named& n : kSpecial)
    if (n.code == code) return std::string(n.name);
  // A code outside a run gives a negative or too large index and falls to the next test: F3 is 38
  // past A and 12 past Num0, then 2 past F1, hence "f3".
  if (int i = index(code, KeyCode::A); i >= 0 && i < 26) return std::string(1, char('a' + i));
  if (int i = index(code, KeyCode::Num0); i >= 0 && i < 10) return std::string(1, char('0' + i));
  if (int i = index(code, KeyCode::F1); i >= 0 && i < 12) return "f" + std::to_string(i + 1);
  return "unknown";
}

}  // namespace eng
