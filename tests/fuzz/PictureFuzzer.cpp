// The libFuzzer entry points. Run it on a folder of seeds that makeseedcorpus
// writes and on the regression files kept beside this file.

#include "tests/fuzz/PictureFuzz.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

picturefuzz::PictureFuzz *fuzz = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Image reader plugins are found through the application object.
    static QCoreApplication application(*argc, *argv);
    fuzz = new picturefuzz::PictureFuzz;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz->sign(data, size);
    return 0;
}
