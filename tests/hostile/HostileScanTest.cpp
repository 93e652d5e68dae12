// A scan of the hostile folder, as the application runs it (through dupscan),
// in a process of its own so that its peak memory can be read.

#include "tests/hostile/HostileFolder.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

namespace ts = testsupport;

// Even the picture at the limit needs well under this to sign; a decoded bomb
// needs gigabytes.
constexpr long kMemoryBoundKiB = 2L * 1024 * 1024;

struct ScanOutcome {
    int status = -1;
    long peakKiB = 0;
    std::vector<std::string> lines;
};

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Runs dupscan on the folder, its output into files beside it.
ScanOutcome scanInOwnProcess(const std::string &folder, const std::string &outputFolder)
{
    const std::string output = outputFolder + "/groups.txt";
    const std::string errors = outputFolder + "/log.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = DUPSCAN_PROGRAM;
    std::string folderArgument = folder;
    char *argv[] = {program.data(), folderArgument.data(), nullptr};
    pid_t child = 0;
    ScanOutcome outcome;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;
    rusage usage{};
    int status = 0;
    if (wait4(child, &status, 0, &usage) != child)
        return outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.peakKiB = usage.ru_maxrss;
    outcome.lines = linesOf(ts::readBytes(output));
    return outcome;
}

TEST(HostileFolder, ScanFinishesAndAcceptsOnlyThePictureAtTheLimitInBoundedMemory)
{
    ts::TempDir pictures, output;
    ASSERT_TRUE(hostile::makeHostileFolder(pictures.path()));
    const ScanOutcome outcome = scanInOwnProcess(pictures.path(), output.path());
    std::printf("peak memory of the scan: %ld MiB\n", outcome.peakKiB / 1024);
    EXPECT_EQ(outcome.status, 0) << ts::readBytes(output.file("log.txt"));
    EXPECT_EQ(outcome.lines,
              (std::vector<std::string>{pictures.file(hostile::kAcceptedName), "similar 0 total 1"}));
    EXPECT_LT(outcome.peakKiB, kMemoryBoundKiB);
}

} // namespace
