// The popup that alone hears touches while it shows: the exit popup, or the
// grown-up check before a link leaves the game. While one holds the
// touches, every other touch handler of the game ignores them (the main
// menu, the overlays, the level-up menu, the privacy popup, the sound
// switch); the selection screen and the activities are held by the touch
// gate, which the exit popup closes as well.
//
// The hold lives in memory, not in the store: it ends with its holder, so
// nothing left over from a screen that is gone can keep a new one deaf.
#pragma once

namespace touchhold {

// `holder` takes the touches (a second take by the same holder is ignored).
void take(const void* holder);
// `holder` gives them back; the others' holds stay.
void release(const void* holder);
// True while some holder other than `me` holds the touches (`me` may be null).
bool heldByOther(const void* me);
bool held();

}  // namespace touchhold
