#pragma once

// Runs a piece of work in a process of its own, so that its peak memory is
// its own and nothing it leaves behind (caches, freed memory kept by the
// allocator) shows in the next one.

#include <functional>
#include <vector>

namespace bench {

struct ChildRun {
    std::vector<double> figures; // what the work returned
    long peakKilobytes = 0;      // the child's peak resident memory
};

// Forks, runs `work` in the child and hands back its figures (at most
// kMostFigures) with the child's peak memory. Exits when the child fails.
constexpr std::size_t kMostFigures = 8;
ChildRun runInChild(const std::function<std::vector<double>()> &work);

} // namespace bench
