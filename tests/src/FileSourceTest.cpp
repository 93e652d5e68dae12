// The libgd input over an open descriptor: bytes in order across its buffer,
// never past its limit, and the end told apart from running out.

#include "src/file_source.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace ts = testsupport;

namespace {

// Byte i of the file is i mod 251, so any misplaced byte shows.
std::string patterned(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

struct ReadCase {
    const char *name;
    std::size_t fileLength;
    std::uint64_t limit;
    // Sizes asked for, one read each; a negative size seeks to its magnitude.
    std::vector<long> steps;
};

class FileSource : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FileSource, GivesTheFileBytesInOrderUpToTheLimit)
{
    const ReadCase &c = GetParam();
    ts::TempDir dir;
    const std::string bytes = patterned(c.fileLength);
    ASSERT_TRUE(ts::writeBytes(dir.file("f"), bytes));
    const int descriptor = ::open(dir.file("f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    auto source = std::make_unique<SigFileSource_>();
    sig_file_source_init(source.get(), descriptor, c.limit);
    const std::uint64_t end = std::min<std::uint64_t>(c.limit, c.fileLength);
    std::uint64_t position = 0;
    for (const long step : c.steps) {
        if (step < 0) {
            ASSERT_EQ(source->ctx.seek(&source->ctx, static_cast<int>(-step)), 1);
            position = static_cast<std::uint64_t>(-step);
            continue;
        }
        std::string got(static_cast<std::size_t>(step), '\0');
        const int read = source->ctx.getBuf(&source->ctx, got.data(), static_cast<int>(step));
        const std::uint64_t expected = position < end ? std::min<std::uint64_t>(step, end - position) : 0;
        ASSERT_EQ(read, static_cast<int>(expected)) << "at " << position;
        EXPECT_EQ(got.substr(0, expected), bytes.substr(position, expected)) << "at " << position;
        position += expected;
        EXPECT_EQ(source->ctx.tell(&source->ctx), static_cast<long>(position));
    }
    ::close(descriptor);
}

constexpr std::size_t kBuffer = kSigFileSourceBuffer;

INSTANTIATE_TEST_SUITE_P(
    Reads, FileSource,
    ::testing::Values(ReadCase{"ByteByByteAcrossTheBuffer", kBuffer + 3, 1 << 30, std::vector<long>(kBuffer + 6, 1)},
                      ReadCase{"LargeReadsSkipTheBuffer", 3 * kBuffer, 1 << 30, {10, long(2 * kBuffer), 7, 99999}},
                      ReadCase{"StopsAtTheLimit", 5000, 1234, {1000, 1000, 1, 1}},
                      ReadCase{"SeeksBackAndAhead", 3 * kBuffer, 1 << 30, {100, -5, 10, long(-2 * kBuffer), 20, -1, 3}}),
    [](const auto &instance) { return std::string(instance.param.name); });

// A reader that reads to the end once has read a complete file; one that asks
// again after being told the data ended has run out of it.
TEST(FileSourceEnd, RunningOutIsAskingAgainAfterTheEnd)
{
    ts::TempDir dir;
    ASSERT_TRUE(ts::writeBytes(dir.file("f"), "0123456789"));
    const int descriptor = ::open(dir.file("f").c_str(), O_RDONLY | O_CLOEXEC);
    auto source = std::make_unique<SigFileSource_>();
    sig_file_source_init(source.get(), descriptor, 1 << 20);
    char buffer[16];
    EXPECT_EQ(source->ctx.getBuf(&source->ctx, buffer, 16), 10);
    EXPECT_EQ(source->ctx.getBuf(&source->ctx, buffer, 16), 0);
    EXPECT_FALSE(sig_file_source_ran_out(source.get()));
    EXPECT_EQ(source->ctx.getBuf(&source->ctx, buffer, 16), 0);
    EXPECT_TRUE(sig_file_source_ran_out(source.get()));
    ::close(descriptor);
}

// Asking for more than is left, at the end of the file or of the limit, is
// reaching the end; a read the system refuses is a failure, not an end.
TEST(FileSourceEnd, ReachingTheEndIsAskingForMoreThanIsLeftAndFailingIsNot)
{
    ts::TempDir dir;
    ASSERT_TRUE(ts::writeBytes(dir.file("f"), "0123456789"));
    const int descriptor = ::open(dir.file("f").c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[16];
    for (const std::uint64_t limit : {std::uint64_t{1} << 20, std::uint64_t{6}}) {
        auto source = std::make_unique<SigFileSource_>();
        sig_file_source_init(source.get(), descriptor, limit);
        EXPECT_EQ(source->ctx.getBuf(&source->ctx, buffer, 5), 5);
        EXPECT_FALSE(sig_file_source_reached_end(source.get())) << limit;
        source->ctx.getBuf(&source->ctx, buffer, 6);
        EXPECT_TRUE(sig_file_source_reached_end(source.get())) << limit;
        EXPECT_FALSE(sig_file_source_failed(source.get())) << limit;
    }
    ::close(descriptor);

    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto source = std::make_unique<SigFileSource_>();
    sig_file_source_init(source.get(), folder, 1 << 20);
    EXPECT_EQ(source->ctx.getBuf(&source->ctx, buffer, 16), 0);
    EXPECT_TRUE(sig_file_source_failed(source.get()));
    ::close(folder);
}

} // namespace
