// Fuzzes the scene-file loader: the input is one scene file. It is loaded as
// a node tree and a timeline; the timeline starts on the tree, and every
// animation is posed at its first, middle and last frames, then played
// (looping, and once) for a few frames. Content faults are caught: they are
// how the loader refuses bad text. The picture "p.png" and the particle
// file "e.plist" exist for inputs to name.
#include <cstdint>
#include <string>

#include "engine/base/fault.h"
#include "engine/base/object.h"
#include "engine/scene/node.h"
#include "engine/scenefile/scene_file.h"
#include "engine/scenefile/timeline.h"
#include "tests/fuzz/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::writeContent("f.csb", reinterpret_cast<const char*>(data), size);
  eng::SceneFile::forgetParsedFiles();
  try {
    eng::Retained<eng::Node> root(eng::SceneFile::loadNode("f.csb"));
    eng::Retained<eng::Timeline> timeline(eng::SceneFile::loadTimeline("f.csb"));
    timeline->start(root.get());
    for (const std::string& name : timeline->animationNames()) {
      const auto& a = timeline->animation(name);
      for (float frame : {float(a.first), (float(a.first) + float(a.last)) / 2, float(a.last)})
        timeline->gotoFrameAndPause(frame);
      for (bool loop : {true, false}) {
        timeline->play(name, loop);
        for (int i = 0; i < 4; ++i) timeline->step(1.0f / 30);
      }
    }
    timeline->stop();
  } catch (const eng::ContentFaultError&) {
  }
  eng::ReleasePool::instance().drain();
  return 0;
}
