/*
 * Forks a child for the work and brings its figures back through a pipe as one fixed block of
 * doubles, the count first. The parent reads that block, then reaps the child and takes its peak
 * memory from the same call.
 */
#include "BenchProcess.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

ChildRun runInChild(const std::function<std::vector<double>()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        std::exit(EXIT_FAILURE);
    // Output still buffered here would be copied into the child and could appear twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        double figures[kMostFigures + 1] = {};
        const std::vector<double> made = work();
        // Figures past the eighth are dropped; three figures travel as 3, the figures, then five
        // zeros.
        const std::size_t count = std::min(made.size(), kMostFigures);
        figures[0] = static_cast<double>(count);
        std::copy_n(made.begin(), count, figures + 1);
        const bool sent = ::write(channel[1], figures, sizeof figures) == sizeof figures;
        ::_exit(sent ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    ::close(channel[1]);
    double figures[kMostFigures + 1] = {};
    if (::read(channel[0], figures, sizeof figures) != sizeof figures)
        std::exit(EXIT_FAILURE);
    ::close(channel[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    ChildRun run;
    run.figures.assign(figures + 1, figures + 1 + static_cast<std::size_t>(figures[0]));
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

} // namespace bench
