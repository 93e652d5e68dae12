// A scan of the hostile folder, as the application runs it (through dupscan),
// in a process of its own so that its peak memory can be read.

#include "tests/hostile/HostileFolder.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <functional>
#include <set>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves it to the program to declare this table. It is passed to posix_spawn so that
// dupscan runs with the same environment as the test.
extern char **environ;

namespace {

namespace ts = testsupport;

// Even the picture at the limit needs well under this to sign; a decoded bomb
// needs gigabytes.
constexpr long kMemoryBoundKiB = 2L * 1024 * 1024;

// The defaults are also the result of a failed start or wait: no exit code is -1, so a test that
// expects 0 or 2 fails then.
struct ScanOutcome {
    int status = -1;
    // As wait4 reports it; Linux counts ru_maxrss in KiB.
    long peakKiB = 0;
    std::vector<std::string> lines;
    std::string errors;
};

// The line breaks are dropped, and a final one adds no empty line: "a\nb\n" gives two lines, and
// empty text gives none, which is what the refused commands expect.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Runs dupscan with the arguments, its output into files in outputFolder.
ScanOutcome runDupscan(std::vector<std::string> arguments, const std::string &outputFolder,
                       const std::string &workingFolder = {})
{
    // Files, not pipes: nobody has to read while dupscan runs, so the wait below cannot block on a
    // full pipe. The callers pass a folder other than the scanned one, so that these files are not
    // found by the scan.
    const std::string output = outputFolder + "/groups.txt";
    const std::string errors = outputFolder + "/log.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out the actions in the order they were added. Both files are opened before
    // the change of folder, so their paths are still resolved from the test's own folder.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // A string of its own, because argv wants pointers to writable characters. The program is
    // started after the change of folder, so a relative path here would be looked up in
    // workingFolder.
    std::string program = DUPSCAN_PROGRAM;
    std::vector<char *> argv{program.data()};
    // By reference: argv keeps pointers into these strings, and a copy would be gone after each
    // turn of the loop. Neither program nor arguments may change until the spawn has returned.
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    // The null pointer marks the end of the arguments for the child.
    argv.push_back(nullptr);
    pid_t child = 0;
    ScanOutcome outcome;
    // The path is used as it is, without a search through PATH. Failure comes back as an error
    // number, not through errno.
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    // Released before the result is looked at, so the early return needs no cleanup of its own.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;
    rusage usage{};
    int status = 0;
    // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest peak of all children waited for so far, and so mix the runs of several tests.
    if (wait4(child, &status, 0, &usage) != child)
        return outcome;
    // A child ended by a signal, such as a crash or a kill for lack of memory, has no exit code
    // and stays at -1.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.peakKiB = usage.ru_maxrss;
    // Read only after the child has ended, when both files are complete.
    outcome.lines = linesOf(ts::readBytes(output));
    outcome.errors = ts::readBytes(errors);
    return outcome;
}

TEST(HostileFolder, ScanFinishesAndAcceptsOnlyThePictureAtTheLimitInBoundedMemory)
{
    ts::TempDir pictures, output;
    ASSERT_TRUE(hostile::makeHostileFolder(pictures.path()));
    const ScanOutcome outcome = runDupscan({pictures.path()}, output.path());
    std::printf("peak memory of the scan: %ld MiB\n", outcome.peakKiB / 1024);
    EXPECT_EQ(outcome.status, 0) << ts::readBytes(output.file("log.txt"));
    // The whole output is compared, so a second accepted picture would show up both as a line of
    // its own and in the total.
    EXPECT_EQ(outcome.lines,
              (std::vector<std::string>{pictures.file(hostile::kAcceptedName), "similar 0 total 1"}));
    EXPECT_LT(outcome.peakKiB, kMemoryBoundKiB);
}

// One row of the table below. The function runs inside the test, so each row fills a fresh
// temporary folder.
struct CommandCase {
    const char *name;
    // Makes what the folder holds, and returns dupscan's arguments.
    std::function<std::vector<std::string>(const ts::TempDir &folder)> arguments;
    // In the rows below, 0 goes with a scan that ran to its end, even if it skipped a picture, and
    // 2 with arguments that were refused.
    int status;
    // Standard output, with FOLDER standing for the folder's path.
    std::vector<std::string> lines;
    // Found in standard error.
    std::string message;
    // Run from inside the folder, so that relative paths are the folder's.
    bool fromTheFolder = false;
};

class Command : public ::testing::TestWithParam<CommandCase> {};

// Makes the missing parent folders too, so a row can ask for "a/.cache/p.png" at once. The picture
// is the same for every path. A failed assertion leaves only this function; the calling test goes
// on, but is marked as failed.
void writeSmallPicture(const std::string &path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(ts::writePicture(path, 32, 24, ts::Format::Png, ts::gradient(32, 24)));
}

TEST_P(Command, ArgumentsAndOutputFormat)
{
    ts::TempDir folder, output;
    const ScanOutcome outcome =
        runDupscan(GetParam().arguments(folder), output.path(), GetParam().fromTheFolder ? folder.path() : "");
    std::vector<std::string> expected;
    // A copy of the line, as the parameter is shared and constant.
    for (std::string line : GetParam().lines) {
        // Only the first FOLDER in a line is replaced, so a row can use it once per line.
        if (const auto at = line.find("FOLDER"); at != std::string::npos)
            line.replace(at, 6, folder.path());
        expected.push_back(line);
    }
    EXPECT_EQ(outcome.status, GetParam().status) << outcome.errors;
    EXPECT_EQ(outcome.lines, expected);
    // An empty message is found at position 0 of any text, so rows with "" make no demand on
    // standard error.
    EXPECT_NE(outcome.errors.find(GetParam().message), std::string::npos) << outcome.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Command,
    ::testing::Values(
        CommandCase{"DoubleDashEndsTheOptions",
                    [](const ts::TempDir &folder) {
                        writeSmallPicture(folder.file("--level/p.png"));
                        return std::vector<std::string>{"--", folder.file("--level")};
                    },
                    0, {"FOLDER/--level/p.png", "similar 0 total 1"}, ""},
        CommandCase{"TabNewlineAndBackslashAreEscaped",
                    [](const ts::TempDir &folder) {
                        // The name on disk holds a real tab, line break and backslash. The
                        // expected line has two characters for each of them, so that one path
                        // stays on one line of output.
                        writeSmallPicture(folder.file("a\tb\nc\\d.png"));
                        return std::vector<std::string>{folder.path()};
                    },
                    0, {"FOLDER/a\\tb\\nc\\\\d.png", "similar 0 total 1"}, ""},
        CommandCase{"LeadingStarIsEscaped",
                    [](const ts::TempDir &folder) {
                        // No shell is involved, so the star reaches dupscan as it is and names a
                        // folder called "*". The path must be relative: an absolute one starts
                        // with a slash, and the star would not lead the line.
                        writeSmallPicture(folder.file("*/p.png"));
                        return std::vector<std::string>{"--", "*"};
                    },
                    0, {"\\*/p.png", "similar 0 total 1"}, "", true},
        CommandCase{"ExcludedAndHiddenSubFoldersArePassedOverAndReported",
                    [](const ts::TempDir &folder) {
                        // Three pictures, of which one remains: the pattern takes out @eaDir and
                        // --exclude-hidden takes out .cache. Of the two, the row looks only for
                        // @eaDir in standard error.
                        writeSmallPicture(folder.file("a/p.png"));
                        writeSmallPicture(folder.file("a/@eaDir/p.png"));
                        writeSmallPicture(folder.file("a/.cache/p.png"));
                        return std::vector<std::string>{"--recursive", "--exclude", "*/@eaDir/*", "--exclude-hidden",
                                                        "--no-store", folder.file("a")};
                    },
                    0, {"FOLDER/a/p.png", "similar 0 total 1"}, "a/@eaDir"},
        CommandCase{"HiddenSubFoldersAreScannedUnlessExcluded",
                    [](const ts::TempDir &folder) {
                        // The counterpart of the row above: without --exclude-hidden the same
                        // folder is scanned.
                        writeSmallPicture(folder.file("a/.cache/p.png"));
                        return std::vector<std::string>{"--recursive", "--no-store", folder.file("a")};
                    },
                    0, {"FOLDER/a/.cache/p.png", "similar 0 total 1"}, ""},
        CommandCase{"ExclusionThatDoesNotParseIsRefused",
                    [](const ts::TempDir &folder) { return std::vector<std::string>{"--exclude", "*/[x", folder.path()}; },
                    2, {}, "--exclude */[x: a [ is never closed by a ]"},
        CommandCase{"LevelWithACommaIsRefused",
                    [](const ts::TempDir &folder) { return std::vector<std::string>{"--level", "0,9", folder.path()}; },
                    2, {}, "--level 0,9: not a number from 0 to 1"},
        CommandCase{"LevelThatIsNotANumberIsRefused",
                    [](const ts::TempDir &folder) { return std::vector<std::string>{"--level", "nan", folder.path()}; },
                    2, {}, "--level nan: not a number from 0 to 1"},
        CommandCase{"LevelAboveOneIsRefused",
                    [](const ts::TempDir &folder) { return std::vector<std::string>{"--level", "1.5", folder.path()}; },
                    2, {}, "--level 1.5: not a number from 0 to 1"},
        CommandCase{"LevelWithTrailingJunkIsRefused",
                    [](const ts::TempDir &folder) { return std::vector<std::string>{"--level", "0.9x", folder.path()}; },
                    2, {}, "--level 0.9x: not a number from 0 to 1"},
        CommandCase{"MissingFolder",
                    [](const ts::TempDir &folder) { return std::vector<std::string>{folder.file("missing")}; }, 2, {},
                    "missing: not a readable folder"},
        CommandCase{"EmptyArgument", [](const ts::TempDir &) { return std::vector<std::string>{""}; }, 2, {},
                    ": not a readable folder"},
        CommandCase{"FileInsteadOfAFolder",
                    [](const ts::TempDir &folder) {
                        // The first argument is a readable folder, yet nothing is printed: one bad
                        // argument refuses the whole run.
                        writeSmallPicture(folder.file("p.png"));
                        return std::vector<std::string>{folder.path(), folder.file("p.png")};
                    },
                    2, {}, "p.png: not a readable folder"},
        CommandCase{"UnreadablePictureGoesToTheReport",
                    [](const ts::TempDir &folder) {
                        // A file that cannot be decoded does not fail the run: the status stays 0,
                        // the total does not count it, and standard error tells of it.
                        ts::writeBytes(folder.file("broken.png"), "not a picture");
                        return std::vector<std::string>{folder.path()};
                    },
                    0, {"similar 0 total 0"}, "skipped "}),
    [](const auto &instance) { return std::string(instance.param.name); });

// A script reads --json with a JSON parser alone: names with a tab, a line
// break or bytes that are not UTF-8 all come back as they are on disk.
TEST(HostileFolder, JsonGivesEveryNameBackWithoutEscapesOfItsOwn)
{
    ts::TempDir folder, output;
    const std::set<std::string> names{"tab\there.png", "line\nbreak.png", "not-utf8-\xff\xfe.png", "plain.png"};
    // Bytes, not QString: turning the \xff\xfe name into a QString would replace those bytes, and
    // the comparison would no longer see the name on disk.
    std::set<QByteArray> expected;
    for (const std::string &name : names) {
        // All four files hold the same picture, so they are expected in a single group.
        writeSmallPicture(folder.file(name));
        expected.insert(QByteArray::fromStdString(folder.file(name)));
    }
    const ScanOutcome outcome = runDupscan({"--json", "--keep", "best", "--no-store", folder.path()}, output.path());
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    // The file is parsed whole, not through linesOf. Text that is not JSON gives a null document,
    // whose lookups yield empty values, so the checks below fail.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(ts::readBytes(output.file("groups.txt"))));
    EXPECT_EQ(document["schema"].toString(), "dupfinder-results");
    EXPECT_EQ(document["version"].toInt(), 1);
    const QJsonArray groups = document["groups"].toArray();
    // An assertion, because the loop below takes groups[0], which must exist.
    ASSERT_EQ(groups.size(), 1);
    std::set<QByteArray> found;
    int kept = 0;
    for (const QJsonValue &picture : groups[0]["pictures"].toArray()) {
        const QJsonObject entry = picture.toObject();
        // JSON strings cannot hold bytes that are not UTF-8, so an entry may carry the path as
        // base64 in pathBytes, which then wins over path. Base64 is plain ASCII, so toLatin1 loses
        // nothing.
        found.insert(entry.contains("pathBytes") ? QByteArray::fromBase64(entry["pathBytes"].toString().toLatin1())
                                                 : entry["path"].toString().toUtf8());
        // Adds 1 for true and 0 for false: of the four pictures, --keep best must mark exactly
        // one.
        kept += entry["kept"].toBool();
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(kept, 1);
}

} // namespace
