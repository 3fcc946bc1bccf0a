#include "game/app/touch_hold.h"

#include <algorithm>
#include <vector>

namespace touchhold {
namespace {
// The last holder is the one that hears; earlier ones wait under it.
std::vector<const void*>& holders() {
  static std::vector<const void*> list;
  return list;
}
}  // namespace

void take(const void* holder) {
  std::vector<const void*>& h = holders();
  if (std::find(h.begin(), h.end(), holder) == h.end()) h.push_back(holder);
}

void release(const void* holder) {
  std::vector<const void*>& h = holders();
  h.erase(std::remove(h.begin(), h.end(), holder), h.end());
}

bool heldByOther(const void* me) { return !holders().empty() && holders().back() != me; }

bool held() { return !holders().empty(); }

}  // namespace touchhold
