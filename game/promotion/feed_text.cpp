// Pulling tag values out of a promotion feed. The feeds look like XML but are
// read by plain text search: the n-th "<tag ...>value</tag" gives entry n.
// Kept apart from the rest of the client so that it builds on its own (the
// fuzz target links this file alone).
#include <string>
#include <vector>

#include "game/promotion/promotion.h"

std::vector<std::string> Promotion::getData(const std::string& text, const std::string& tag) {
  std::vector<std::string> values;
  const std::string open = "<" + tag;
  const std::string close = "</" + tag;
  std::size_t from = 0;
  for (;;) {
    // A prefix match: "<names" is taken for the tag "name".
    const std::size_t tagAt = text.find(open, from);
    if (tagAt == std::string::npos) break;
    // An opening tag that never ends with ">" ends the list: nothing after
    // it can be told apart from the tag's own attributes.
    const std::size_t gt = text.find('>', tagAt);
    if (gt == std::string::npos) break;
    const std::size_t valueAt = gt + 1;
    // An unclosed last value is dropped.
    const std::size_t closeAt = text.find(close, valueAt);
    if (closeAt == std::string::npos) break;
    values.push_back(text.substr(valueAt, closeAt - valueAt));
    from = closeAt;
  }
  return values;
}
