// The fuzz target without the fuzzer: the seeds and every input kept from
// fuzzing runs go through it in every build, sanitised or not.

#include "tests/fuzz/PictureFuzz.h"
#include "tests/fuzz/SeedCorpus.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestApplication.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

bool sign(picturefuzz::PictureFuzz &fuzz, const std::string &input)
{
    return fuzz.sign(reinterpret_cast<const std::uint8_t *>(input.data()), input.size());
}

class PictureFuzzReplay : public ::testing::Test {
protected:
    void SetUp() override { testsupport::testApplication<QCoreApplication>(); }
    picturefuzz::PictureFuzz fuzz;
};

TEST_F(PictureFuzzReplay, SeedPicturesSignAndSeedBombsDoNot)
{
    for (const picturefuzz::Seed &seed : picturefuzz::seedCorpus())
        EXPECT_EQ(sign(fuzz, seed.input), seed.isPicture) << seed.name;
}

TEST_F(PictureFuzzReplay, KeptInputsAreHandled)
{
    int replayed = 0;
    for (const auto &entry : std::filesystem::directory_iterator(FUZZ_CORPUS)) {
        SCOPED_TRACE(entry.path().filename().string());
        sign(fuzz, testsupport::readBytes(entry.path().string()));
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
