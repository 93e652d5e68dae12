// A scan of one folder of real-sized pictures against decoding the same files
// with libgd alone on every core, and against the same scan without look-ahead.
//
//   scanbench [RUNS] [FOLDER]     prints files per second of each and the ratios

#include "BenchPictures.h"
#include "engine/EngSimilarContext.h"
#include "platform/PictureMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// The mix of a real collection: mostly JPEG, some PNG, a few of the others.
std::vector<bench::PictureSpec> collection()
{
    std::vector<bench::PictureSpec> pictures;
    unsigned seed = 1;
    for (int i = 0; i < 26; ++i)
        pictures.push_back({"photo" + std::to_string(i) + ".jpg", 3000, 2000, bench::Format::Jpeg, seed++});
    for (int i = 0; i < 5; ++i)
        pictures.push_back({"shot" + std::to_string(i) + ".png", 1920, 1080, bench::Format::Png, seed++});
    pictures.push_back({"anim.gif", 800, 600, bench::Format::Gif, seed++});
    pictures.push_back({"clip.gif", 640, 480, bench::Format::Gif, seed++});
    pictures.push_back({"scan.tiff", 2000, 1500, bench::Format::Tiff, seed++});
    pictures.push_back({"paint.bmp", 1600, 1200, bench::Format::Bmp, seed++});
    return pictures;
}

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void decodeAllOnEveryCore(const std::vector<std::string> &files)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < QThread::idealThreadCount(); ++t) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < files.size(); i = next++) {
                if (gdImagePtr image = gdImageCreateFromFile(files[i].c_str()))
                    gdImageDestroy(image);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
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

} // namespace

int main(int argc, char **argv)
{
    platform::keepPictureMemoryForReuse();
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string folder =
        argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "dupfinder-scanbench").string();
    std::fprintf(stderr, "pictures in %s (made once) ...\n", folder.c_str());
    const std::vector<bench::PictureSpec> pictures = collection();
    bench::makePictures(folder, pictures);
    std::vector<std::string> files;
    for (const auto &picture : pictures)
        files.push_back(folder + "/" + picture.name);
    const double count = static_cast<double>(files.size());

    std::vector<double> decode, scan, sequential;
    for (int run = 0; run < runs; ++run) {
        decode.push_back(count / seconds([&] { decodeAllOnEveryCore(files); }));
        scan.push_back(count / seconds([&] { scanFolder(QString::fromStdString(folder), EngSimilarContext::defaultLookAhead()); }));
        sequential.push_back(count / seconds([&] { scanFolder(QString::fromStdString(folder), 0); }));
    }
    std::printf("%zu files, %d cores, median of %d runs (files per second)\n", files.size(),
                QThread::idealThreadCount(), runs);
    std::printf("  libgd decode alone, every core  %8.2f\n", median(decode));
    std::printf("  scan with look-ahead            %8.2f   ratio to decode %.3f\n", median(scan),
                median(scan) / median(decode));
    std::printf("  scan without look-ahead         %8.2f   look-ahead speed-up %.3f\n", median(sequential),
                median(scan) / median(sequential));
    return EXIT_SUCCESS;
}
