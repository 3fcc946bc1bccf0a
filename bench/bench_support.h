// Shared by the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "engine/base/object.h"
#include "engine/input/input_router.h"
#include "engine/scene/stage.h"

namespace bench {
// The generated content root (from --content).
std::string& contentDir();
// Times `make()` (an activity's scene factory) once per iteration. Between
// iterations, untimed, the scene is cleaned up (its actions and listeners
// stopped) and freed, so nothing it started keeps its pictures alive for
// the next build to be handed back: every build decodes them again.
template <class Make>
void buildScenes(benchmark::State& state, Make make) {
  for (auto _ : state) {
    eng::Stage* scene = make();
    benchmark::DoNotOptimize(scene);
    state.PauseTiming();
    scene->cleanup();
    eng::ReleasePool::instance().drain();
    eng::InputRouter::instance().reset();
    state.ResumeTiming();
  }
}

}  // namespace bench
