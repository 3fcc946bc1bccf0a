// One crash-safety cycle of the settings store, shared by the store test
// (a few cycles) and the benchmarks (some hundreds).
//
// A child process opens the store at `path`, continues the numbering where
// the last child stopped and writes "n<i>" = i (and "count" = i), telling the
// parent over a pipe after each write has returned. The parent kills it with
// SIGKILL after a random delay (lrand48), reopens the store and checks that
// every reported write is there.
#pragma once

#include <string>

namespace harness {

// Returns the number of writes the child reported; `failure` is empty when
// every one of them survived, and says what went wrong otherwise. Leaves the
// shared store in memory.
int killCycle(const std::string& path, std::string& failure);

}  // namespace harness
