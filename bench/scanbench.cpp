// A scan of one folder against two floors on every core: the codec floor
// (JPEG read by libjpeg straight to luminance, nothing else; other formats
// decoded by libgd) and the libgd decode floor; and against the same scan
// without look-ahead. Two folders: JPEG only, and a mix of formats with many
// small pictures as well as large ones.
//
//   scanbench [RUNS] [FOLDER] [PICTURES]
//
// prints files per second of each, the ratios, and how busy the cores were
// (CPU time / wall time / cores): a scan should keep them as busy as the
// decode alone. PICTURES (default 35) sets the size of the mixed collection;
// a few thousand shows a scan of a real library.

#include "BenchPictures.h"
#include "engine/EngSimilarContext.h"
#include "platform/PictureMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gd.h>
#include <jpeglib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kDefaultPictures = 35;

struct PictureSet {
    const char *name;
    std::vector<bench::PictureSpec> pictures;
};

// Photos of a camera and of a phone, and the small pictures saved from the web.
PictureSet jpegOnly()
{
    std::vector<bench::PictureSpec> pictures;
    unsigned seed = 1;
    for (int i = 0; i < 16; ++i)
        pictures.push_back({"photo" + std::to_string(i) + ".jpg", 3000, 2000, bench::Format::Jpeg, seed++});
    for (int i = 0; i < 16; ++i)
        pictures.push_back({"phone" + std::to_string(i) + ".jpg", 1600, 1200, bench::Format::Jpeg, seed++});
    for (int i = 0; i < 48; ++i)
        pictures.push_back({"web" + std::to_string(i) + ".jpg", 640, 480, bench::Format::Jpeg, seed++});
    return {"jpeg", pictures};
}

// The mix of a real collection: mostly JPEG photos of several sizes, some PNG
// screenshots, a few of the others. Mixed sizes matter: a large photo now and
// then makes the scan wait for it while the small ones behind it are done.
// Kept small otherwise, so that thousands of them are made in minutes.
PictureSet mixed(int count)
{
    struct Kind {
        const char *name;
        int width;
        int height;
        bench::Format format;
    };
    static const Kind kinds[] = {
        {"photo", 3000, 2000, bench::Format::Jpeg}, {"photo", 640, 480, bench::Format::Jpeg},
        {"photo", 480, 360, bench::Format::Jpeg},   {"photo", 320, 240, bench::Format::Jpeg},
        {"shot", 800, 450, bench::Format::Png},     {"photo", 640, 480, bench::Format::Jpeg},
        {"photo", 480, 360, bench::Format::Jpeg},   {"anim", 480, 360, bench::Format::Gif},
        {"photo", 1024, 768, bench::Format::Jpeg},  {"photo", 320, 240, bench::Format::Jpeg},
        {"scan", 640, 480, bench::Format::Tiff},    {"photo", 640, 480, bench::Format::Jpeg},
        {"photo", 480, 360, bench::Format::Jpeg},   {"paint", 640, 480, bench::Format::Bmp},
        {"photo", 320, 240, bench::Format::Jpeg},   {"photo", 640, 480, bench::Format::Jpeg},
    };
    const char *const extension[] = {"jpg", "png", "gif", "tiff", "bmp"};
    std::vector<bench::PictureSpec> pictures;
    for (int i = 0; i < count; ++i) {
        const Kind &kind = kinds[i % std::size(kinds)];
        const std::string name =
            kind.name + std::to_string(i) + "." + extension[static_cast<int>(kind.format)];
        pictures.push_back({name, kind.width, kind.height, kind.format, static_cast<unsigned>(i + 1)});
    }
    return {"mixed", pictures};
}

// Wall and CPU time of some work, in seconds.
struct Timing {
    double wall;
    double cpu;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Timing timed(const std::function<void()> &work)
{
    const double cpuStart = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpuSeconds() - cpuStart};
}

void onEveryCore(const std::vector<std::string> &files, void (*decode)(const std::string &))
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < QThread::idealThreadCount(); ++t) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < files.size(); i = next++)
                decode(files[i]);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
}

void makeOnEveryCore(const std::string &folder, const std::vector<bench::PictureSpec> &pictures)
{
    const auto cores = static_cast<std::size_t>(QThread::idealThreadCount());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < cores; ++t) {
        threads.emplace_back([&, t] {
            std::vector<bench::PictureSpec> share;
            for (std::size_t i = t; i < pictures.size(); i += cores)
                share.push_back(pictures[i]);
            bench::makePictures(folder, share);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
}

void decodeWithLibgd(const std::string &path)
{
    if (gdImagePtr image = gdImageCreateFromFile(path.c_str()))
        gdImageDestroy(image);
}

// libjpeg's default output, scanline by scanline, into a luminance map: what
// any reader of the pixels must at least do.
void jpegToLuminance(FILE *file)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t width = info.output_width;
    std::vector<JSAMPLE> row(width * 3);
    // Left uninitialised, as a reader that writes every pixel leaves it.
    const auto map = std::make_unique_for_overwrite<std::uint8_t[]>(width * info.output_height);
    while (info.output_scanline < info.output_height) {
        std::uint8_t *out = map.get() + std::size_t(info.output_scanline) * width;
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (std::size_t x = 0; x < width; ++x)
            out[x] = std::uint8_t((77 * row[3 * x] + 151 * row[3 * x + 1] + 28 * row[3 * x + 2] + 128) >> 8);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

void decodeAtCodecSpeed(const std::string &path)
{
    if (!path.ends_with(".jpg")) {
        decodeWithLibgd(path);
        return;
    }
    if (FILE *file = std::fopen(path.c_str(), "rb")) {
        jpegToLuminance(file);
        std::fclose(file);
    }
}

struct Completion : EngSimilarContextDelegate {
    bool done = false;
    void similarContext_completeWithResult(EngSimilarContext *, const std::shared_ptr<EngSimilarResult> &) override
    {
        done = true;
    }
};

void scanFolder(const QString &folder, int lookAhead)
{
    auto context = std::make_shared<EngSimilarContext>();
    context->setLookAhead(lookAhead);
    Completion completion;
    context->setDelegate(&completion);
    context->findSimilarImagesAtFolders_withProcess_recursive({folder}, nullptr, false);
    while (!completion.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Files per second and cores busy of each run, reported as medians.
struct Figures {
    std::vector<double> filesPerSecond;
    std::vector<double> coresBusy;

    void add(double files, const Timing &timing)
    {
        filesPerSecond.push_back(files / timing.wall);
        coresBusy.push_back(timing.cpu / timing.wall / QThread::idealThreadCount());
    }
    double rate() const { return median(filesPerSecond); }
    double busy() const { return median(coresBusy); }
};

void measure(const PictureSet &set, const std::string &root, int runs)
{
    const std::string folder = root + "/" + set.name;
    makeOnEveryCore(folder, set.pictures);
    std::vector<std::string> files;
    for (const auto &picture : set.pictures)
        files.push_back(folder + "/" + picture.name);
    const double count = static_cast<double>(files.size());
    const QString scanned = QString::fromStdString(folder);

    // Alternating rounds, so that every figure sees the same moments of a shared machine.
    Figures codec, decode, scan, sequential;
    for (int run = 0; run < runs; ++run) {
        codec.add(count, timed([&] { onEveryCore(files, decodeAtCodecSpeed); }));
        decode.add(count, timed([&] { onEveryCore(files, decodeWithLibgd); }));
        scan.add(count, timed([&] { scanFolder(scanned, EngSimilarContext::defaultLookAhead()); }));
        sequential.add(count, timed([&] { scanFolder(scanned, 0); }));
    }
    std::printf("%s: %zu files, %d cores, median of %d runs   files per second   cores busy\n", set.name,
                files.size(), QThread::idealThreadCount(), runs);
    std::printf("  codec floor (libjpeg to luminance)  %8.2f           %5.1f %%\n", codec.rate(), 100 * codec.busy());
    std::printf("  libgd decode floor                  %8.2f           %5.1f %%\n", decode.rate(),
                100 * decode.busy());
    std::printf("  scan with look-ahead                %8.2f           %5.1f %%   ratio to codec %.3f, to libgd %.3f\n",
                scan.rate(), 100 * scan.busy(), scan.rate() / codec.rate(), scan.rate() / decode.rate());
    std::printf("  scan without look-ahead             %8.2f           %5.1f %%   look-ahead speed-up %.3f\n",
                sequential.rate(), 100 * sequential.busy(), scan.rate() / sequential.rate());
}

} // namespace

int main(int argc, char **argv)
{
    platform::keepPictureMemoryForReuse();
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string root =
        argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "dupfinder-scanbench").string();
    const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : kDefaultPictures;
    std::fprintf(stderr, "pictures in %s (made once) ...\n", root.c_str());
    for (const PictureSet &set : {jpegOnly(), mixed(count)})
        measure(set, root, runs);
    return EXIT_SUCCESS;
}
