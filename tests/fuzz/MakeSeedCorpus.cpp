// Writes the fuzzer's seed inputs into a folder:  makeseedcorpus FOLDER

#include "tests/fuzz/SeedCorpus.h"
#include "tests/support/PictureFiles.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeseedcorpus FOLDER\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    bool written = true;
    // The call stands left of &&, so after one failed write the later seeds are still written; the
    // failure stays in the flag and makes the exit status 1.
    for (const picturefuzz::Seed &seed : picturefuzz::seedCorpus())
        written = testsupport::writeBytes(std::string(argv[1]) + "/" + seed.name, seed.input) && written;
    return written ? 0 : 1;
}
