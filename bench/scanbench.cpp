// A scan of one folder against two floors on every core: the codec floor
// (JPEG read by libjpeg straight to luminance, nothing else; other formats
// decoded by libgd) and the libgd decode floor; and against the same scan
// without look-ahead. Two folders: JPEG only, and a mix of formats with many
// small pictures as well as large ones.
//
//   scanbench [RUNS] [FOLDER]     prints files per second of each and the ratios

#include "BenchPictures.h"
#include "engine/EngSimilarContext.h"
#include "platform/PictureMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gd.h>
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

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

// The mix of a real collection: mostly JPEG, some PNG, a few of the others,
// and many small pictures of every format.
PictureSet mixed()
{
    std::vector<bench::PictureSpec> pictures;
    unsigned seed = 1000;
    for (int i = 0; i < 20; ++i)
        pictures.push_back({"photo" + std::to_string(i) + ".jpg", 3000, 2000, bench::Format::Jpeg, seed++});
    for (int i = 0; i < 5; ++i)
        pictures.push_back({"shot" + std::to_string(i) + ".png", 1920, 1080, bench::Format::Png, seed++});
    pictures.push_back({"anim.gif", 800, 600, bench::Format::Gif, seed++});
    pictures.push_back({"scan.tiff", 2000, 1500, bench::Format::Tiff, seed++});
    pictures.push_back({"paint.bmp", 1600, 1200, bench::Format::Bmp, seed++});
    constexpr bench::Format kSmallFormats[] = {bench::Format::Jpeg, bench::Format::Jpeg, bench::Format::Jpeg,
                                               bench::Format::Png, bench::Format::Gif, bench::Format::Bmp};
    constexpr const char *kSmallExtensions[] = {".jpg", ".jpg", ".jpg", ".png", ".gif", ".bmp"};
    for (int i = 0; i < 60; ++i) {
        const int kind = i % 6;
        pictures.push_back({"small" + std::to_string(i) + kSmallExtensions[kind], 320 + 8 * i, 240 + 4 * i,
                            kSmallFormats[kind], seed++});
    }
    return {"mixed", pictures};
}

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

void measure(const PictureSet &set, const std::string &root, int runs)
{
    const std::string folder = root + "/" + set.name;
    bench::makePictures(folder, set.pictures);
    std::vector<std::string> files;
    for (const auto &picture : set.pictures)
        files.push_back(folder + "/" + picture.name);
    const double count = static_cast<double>(files.size());

    // Alternating rounds, so that every figure sees the same moments of a shared machine.
    std::vector<double> codec, decode, scan, sequential;
    for (int run = 0; run < runs; ++run) {
        codec.push_back(count / seconds([&] { onEveryCore(files, decodeAtCodecSpeed); }));
        decode.push_back(count / seconds([&] { onEveryCore(files, decodeWithLibgd); }));
        scan.push_back(count / seconds([&] { scanFolder(QString::fromStdString(folder), EngSimilarContext::defaultLookAhead()); }));
        sequential.push_back(count / seconds([&] { scanFolder(QString::fromStdString(folder), 0); }));
    }
    std::printf("%s: %zu files, %d cores, median of %d runs (files per second)\n", set.name, files.size(),
                QThread::idealThreadCount(), runs);
    std::printf("  codec floor (libjpeg to luminance)  %8.2f\n", median(codec));
    std::printf("  libgd decode floor                  %8.2f\n", median(decode));
    std::printf("  scan with look-ahead                %8.2f   ratio to codec %.3f, to libgd %.3f\n", median(scan),
                median(scan) / median(codec), median(scan) / median(decode));
    std::printf("  scan without look-ahead             %8.2f   look-ahead speed-up %.3f\n", median(sequential),
                median(scan) / median(sequential));
}

} // namespace

int main(int argc, char **argv)
{
    platform::keepPictureMemoryForReuse();
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string root =
        argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "dupfinder-scanbench").string();
    std::fprintf(stderr, "pictures in %s (made once) ...\n", root.c_str());
    for (const PictureSet &set : {jpegOnly(), mixed()})
        measure(set, root, runs);
    return EXIT_SUCCESS;
}
