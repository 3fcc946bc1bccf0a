// Fuzzes the feed reader: an input is "TAG\nTEXT" (a tag of up to 16 bytes
// before the first line break; without one the tag is "name" and the whole
// input is the text). Beyond the sanitizers' checks, every value must be a
// piece of the text that sits behind an opening tag, in document order, and
// holds no closing tag.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/promotion/promotion.h"

namespace {
void require(bool holds) {
  if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string tag = "name";
  std::string text = input;
  const std::size_t eol = input.find('\n');
  if (eol != std::string::npos && eol <= 16) {
    tag = input.substr(0, eol);
    text = input.substr(eol + 1);
  }

  const std::vector<std::string> values = Promotion::getData(text, tag);

  const std::string open = "<" + tag;
  const std::string close = "</" + tag;
  std::size_t from = 0;
  for (const std::string& v : values) {
    const std::size_t tagAt = text.find(open, from);
    require(tagAt != std::string::npos);
    const std::size_t valueAt = text.find('>', tagAt) + 1;
    require(valueAt != 0 && text.compare(valueAt, v.size(), v) == 0);
    require(v.find(close) == std::string::npos);
    require(text.compare(valueAt + v.size(), close.size(), close) == 0);
    from = valueAt + v.size();
  }
  require(values.size() <= text.size());
  return 0;
}
