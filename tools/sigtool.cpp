// Prints what the engine computes for real picture files:
//   sigtool sig FILE            decoded size and signature
//   sigtool pair A B [LEVEL]    histogram and distance figures and the decision

#include "CommandLineNumbers.h"
#include "engine/EngSimilarContext.h"
#include "src/distance.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Turns one or two picture files into signatures and prints the engine's figures as plain lines
// for comparing runs or tuning a level. One context, set up in main, serves every step. sign()
// fills a Signed for each path, and the print functions read it, write results to standard output
// and reasons for failure to standard error, then release its signature. The exit status is 0 on
// success, EXIT_FAILURE when a picture could not be signed and 2 for wrong arguments.
struct Signed {
    SigSignature_ signature{};
    SigHistogram_ histogram{};
    int width = 0;
    int height = 0;
    // Starts as a failure, so ok() holds only once sign() has stored a success.
    SigStatus_ status = SIG_UNREADABLE;
    SigPictureSize_ found{};
    bool ok() const { return status == SIG_OK; }
};

// Receives the Signed being filled through the untyped user pointer, so the visitor must be built
// with the address of one.
void rememberSize(std::uint32_t width, std::uint32_t height, void *user)
{
    auto *out = static_cast<Signed *>(user);
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
}

// The signature is initialised before the file is opened, so even an early return hands back one
// that can be released. The caller must release it whatever the status. The file is closed here,
// and only if it opened.
Signed sign(EngSimilarContext &context, const char *path)
{
    Signed out;
    sig_signature_init(context.context(), &out.signature);
    sig_histogram_clear(context.context(), &out.histogram);
    // Arguments arrive as the file system's bytes and go on unchanged.
    SigPictureFile_ file;
    out.status = sig_picture_file_open(path, &file);
    if (out.status != SIG_OK)
        return out;
    const SigRowVisitor_ sizeOnly{rememberSize, nullptr, &out};
    out.status = sig_fill_signature_from_open_file_visiting(context.context(), &out.signature, &out.histogram, &file,
                                                            &sizeOnly, &out.found);
    sig_picture_file_close(&file);
    return out;
}

// Why the file could not be signed, on standard error.
void printReason(EngSimilarContext &context, const char *path, const Signed &s)
{
    const SigContext_ *record = context.context();
    // The context's own size limits, so that the reason can set them beside the size found in the
    // file.
    const SigPictureSize_ largest{record->max_width, record->max_height};
    std::fprintf(stderr, "sigtool: %s: %s\n", path,
                 qPrintable(EngScanReport::pictureReason(s.status, s.found, largest)));
}

int printSignature(EngSimilarContext &context, const char *path)
{
    Signed s = sign(context, path);
    if (!s.ok()) {
        std::printf("fail\n");
        printReason(context, path, s);
        sig_signature_release(context.context(), &s.signature);
        return EXIT_FAILURE;
    }
    std::printf("ok %d %d\n", s.width, s.height);
    // The space goes before every value but the first: 3, -1, 0 prints as "3 -1 0", with none
    // trailing.
    for (std::uint64_t i = 0; i < s.signature.sizeof_vec; ++i)
        std::printf(i == 0 ? "%d" : " %d", s.signature.vec[i]);
    std::printf("\n");
    sig_signature_release(context.context(), &s.signature);
    return EXIT_SUCCESS;
}

int printPair(EngSimilarContext &context, const char *pathA, const char *pathB, double level)
{
    // Set before the threshold is read and the decision made, since both come from the context;
    // the histogram test is handed the level directly.
    context.setSimilarLevel(level);
    Signed a = sign(context, pathA);
    Signed b = sign(context, pathB);
    int status = EXIT_SUCCESS;
    // Both files are signed before either is checked, so two bad files give two reasons in one
    // run.
    if (!a.ok() || !b.ok()) {
        std::printf("fail\n");
        for (const auto &[path, s] : {std::pair{pathA, &a}, std::pair{pathB, &b}})
            if (!s->ok())
                printReason(context, path, *s);
        status = EXIT_FAILURE;
    } else {
        double distances[kSigHistogramPanels];
        sig_histogram_distances(&a.histogram, &b.histogram, distances);
        // hist_mean is the plain average over the panels: distances 0.25 and 0.75 would give 0.5.
        // Seventeen significant digits let a printed double be read back exactly.
        double sum = 0;
        for (int panel = 0; panel < a.histogram.sizeof_panels; ++panel)
            sum += distances[panel];
        const SigContext_ *record = context.context();
        std::printf("hist_mean %.17g\n", sum / a.histogram.sizeof_panels);
        std::printf("hist_equal %d\n", sig_histograms_equal(record, &a.histogram, &b.histogram, level) ? 1 : 0);
        std::printf("dist_fix %.17g\n", sig_signature_distance(record, &a.signature, &b.signature, true));
        std::printf("dist_plain %.17g\n", sig_signature_distance(record, &a.signature, &b.signature, false));
        std::printf("threshold %.17g\n", context.threshold());
        // Sends the figures out before the decision is asked for, so they come ahead of anything
        // that call may write elsewhere.
        std::fflush(stdout);
        // The engine's own verdict, not one worked out from the figures above.
        const bool alike = context.imageVec_his_similarToVec_his(&a.signature, &a.histogram, &b.signature, &b.histogram);
        std::printf("alike %d\n", alike ? 1 : 0);
    }
    sig_signature_release(context.context(), &a.signature);
    sig_signature_release(context.context(), &b.signature);
    return status;
}

int usage()
{
    std::fprintf(stderr, "usage: sigtool sig FILE\n       sigtool pair A B [LEVEL]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    EngSimilarContext context;
    context.setContextOptions();
    const std::string command = argv[1];
    if (command == "sig" && argc == 3)
        return printSignature(context, argv[2]);
    if (command == "pair" && (argc == 4 || argc == 5)) {
        // Without LEVEL the default always fills the optional, so the error below, which prints
        // argv[4], is reached only when that argument exists.
        const std::optional<double> level =
            argc == 5 ? commandline::levelFrom(argv[4]) : EngSimilarContext::kDefaultSimilarLevel;
        if (!level) {
            std::fprintf(stderr, "sigtool: %s: not a level from 0 to 1 (written with a dot)\n", argv[4]);
            return 2;
        }
        return printPair(context, argv[2], argv[3], *level);
    }
    return usage();
}
