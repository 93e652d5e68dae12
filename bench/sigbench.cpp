// Signing cost against decoding alone, and the peak memory of signing the
// largest accepted picture.
//
//   sigbench [RUNS]           makes its pictures in a temporary folder, prints figures
//   sigbench --sign FILE      signs one file and exits (the measured child)

#include "BenchPictures.h"
#include "platform/PictureMemory.h"
#include "src/signature.h"

#include <gd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Times signing a picture file against decoding the same file with libgd, then measures the peak
// memory of signing at the size limit. The program plays two roles, chosen by its arguments: the
// parent makes the pictures and prints the figures, and for each memory figure it starts itself
// again to sign a single file. Both roles configure the context before they branch, so the child
// signs with the same tunables as the timed runs. The child returns only an exit status, and the
// parent reads its memory from the kernel's accounting when it reaps it.
extern char **environ;

namespace {

constexpr int kPhotoWidth = 4000; // 12 megapixels
constexpr int kPhotoHeight = 3000;
// Serves as both the width and height limit given to the context and the side of the largest test
// pictures, so those sit exactly on the limit.
constexpr int kLargestSide = 10000;

void useEngineTunables(SigContext_ *context)
{
    // Comes first, so that the setters below adjust an initialised context.
    sig_context_init(context);
    sig_set_max_width(context, kLargestSide);
    sig_set_max_height(context, kLargestSide);
    sig_set_lambdas(context, 11);
    sig_set_p_ratio(context, 1.0);
    sig_set_noise_cutoff(context, 0.0);
    sig_set_contrast_barrier_for_cropping(context, 5.0);
    // This is 0.05 rounded to single precision, then written out as a double.
    sig_set_max_cropping_ratio(context, 0.05000000074505806);
}

bool signFile(const SigContext_ &context, const std::string &path)
{
    SigSignature_ signature;
    SigHistogram_ histogram;
    sig_signature_init(&context, &signature);
    sig_histogram_clear(&context, &histogram);
    const bool ok = sig_fill_signature_from_file(&context, &signature, &histogram, path.c_str()) == SIG_OK;
    // Released whether or not the fill succeeded; the result was saved first.
    sig_signature_release(&context, &signature);
    return ok;
}

void decodeOnly(const std::string &path)
{
    gdImagePtr image = gdImageCreateFromFile(path.c_str());
    if (image != nullptr)
        gdImageDestroy(image);
}

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy to sort and needs at least one value. An even count gives the upper of the
// two middle values: with 4 runs, index 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs this program on one file in a child process and returns its peak
// resident memory in KiB, or -1.
long peakMemoryOfSigning(const char *self, const std::string &path)
{
    const char *arguments[] = {self, "--sign", path.c_str(), nullptr};
    pid_t child;
    // posix_spawn does not search PATH, so self must be a path to the program.
    if (posix_spawn(&child, self, nullptr, nullptr, const_cast<char **>(arguments), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. RUSAGE_CHILDREN would give the largest of all
    // children reaped so far, and an earlier, bigger child would hide a later one.
    if (wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    platform::keepPictureMemoryForReuse(); // as the application does
    SigContext_ context;
    useEngineTunables(&context);
    if (argc == 3 && std::string(argv[1]) == "--sign")
        return signFile(context, argv[2]) ? EXIT_SUCCESS : EXIT_FAILURE;

    // atoi turns text that is not a number into 0, which becomes 1 run, so the medians have a
    // value.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dupfinder-sigbench";
    std::filesystem::create_directories(folder);
    const std::string jpeg = (folder / "photo.jpg").string();
    const std::string png = (folder / "photo.png").string();
    const std::string largestPng = (folder / "largest.png").string();
    const std::string largestJpeg = (folder / "largest.jpg").string();
    std::fprintf(stderr, "pictures in %s (made once) ...\n", folder.c_str());
    bench::makePictures(folder.string(), {{"photo.jpg", kPhotoWidth, kPhotoHeight, bench::Format::Jpeg, 1},
                                          {"photo.png", kPhotoWidth, kPhotoHeight, bench::Format::Png, 1},
                                          {"largest.png", kLargestSide, kLargestSide, bench::Format::Png, 2},
                                          {"largest.jpg", kLargestSide, kLargestSide, bench::Format::Jpeg, 2}});

    std::printf("%-28s %12s %12s %8s\n", "picture", "sign (ms)", "decode (ms)", "ratio");
    for (const auto &[name, path] : {std::pair{"JPEG 4000x3000 q90", jpeg}, std::pair{"PNG 4000x3000", png}}) {
        // Alternating runs, so that both see the same moments of a shared machine.
        std::vector<double> decode, sign;
        for (int run = 0; run < runs; ++run) {
            decode.push_back(seconds([&] { decodeOnly(path); }));
            // Signing starts from the file as well, so its time includes reading the picture, and
            // the ratio compares whole operations.
            sign.push_back(seconds([&] { signFile(context, path); }));
        }
        std::printf("%-28s %12.1f %12.1f %8.3f\n", name, median(sign) * 1e3, median(decode) * 1e3,
                    median(sign) / median(decode));
    }
    for (const auto &[name, path] : {std::pair{"PNG", largestPng}, std::pair{"JPEG", largestJpeg}}) {
        const long peak = peakMemoryOfSigning(argv[0], path);
        // libgd keeps a truecolor pixel in 4 bytes: 10000 x 10000 x 4 / 1048576 is about 381.5
        // MiB.
        std::printf("peak memory signing 10000x10000 %s: %.1f MiB (decoded libgd picture alone: %.1f MiB)\n", name,
                    peak / 1024.0, double(kLargestSide) * kLargestSide * 4 / (1 << 20));
    }
    return EXIT_SUCCESS;
}
