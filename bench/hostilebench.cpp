// The folders that once hung, exhausted or fooled a scan, each scanned by
// dupscan in a process of its own: prints what it found, the time and the
// peak memory. The HEIF and AVIF pictures whose boxes declare less than their
// streams code take a minute to make.
//
//   hostilebench [WORK_FOLDER]

#include "BenchPictures.h"

#include <avif/avif.h>
#include <gd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the child the same
// environment.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// The defaults are what the table shows when the child could not be started or waited for: no
// summary, 0 seconds and 0 MiB.
struct Outcome {
    std::string lastLine;
    double seconds = 0;
    long peakMiB = 0;
};

// Each read overwrites the previous one, so only the end of the output is held in memory. A line
// over 4095 characters arrives in pieces and only its last piece remains. A file that cannot be
// opened gives an empty string.
std::string lastLineOf(const std::string &path)
{
    std::string last;
    if (FILE *file = std::fopen(path.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, file))
            last = line;
        std::fclose(file);
    }
    while (!last.empty() && last.back() == '\n')
        last.pop_back();
    return last;
}

Outcome runDupscan(const std::string &folder, bool recursive)
{
    // Beside the scanned folder, not inside it, so the scan never meets its own output.
    const std::string output = folder + ".out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // argv needs writable character pointers, so the strings are named variables that live until
    // the spawn has returned.
    std::string program = DUPSCAN_PROGRAM, recursion = "--recursive", ended = "--", target = folder;
    std::vector<char *> argv{program.data()};
    if (recursive)
        argv.push_back(recursion.data());
    // "--" keeps the folder from being read as an option, and the null pointer ends the list as
    // posix_spawn requires.
    argv.insert(argv.end(), {ended.data(), target.data(), nullptr});
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    Outcome outcome;
    const bool spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    rusage usage{};
    int status = 0;
    // wait4 reports the usage of this one child. RUSAGE_CHILDREN would give the largest peak of
    // all children so far, and one heavy case would hide the later ones.
    if (!spawned || wait4(child, &status, 0, &usage) != child)
        return outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux gives ru_maxrss in KiB.
    outcome.peakMiB = usage.ru_maxrss / 1024;
    outcome.lastLine = lastLineOf(output);
    return outcome;
}

void writePng(const std::string &path, int width, int height)
{
    gdImagePtr image = gdImageCreateTrueColor(width, height);
    FILE *file = std::fopen(path.c_str(), "wb");
    gdImagePng(image, file);
    std::fclose(file);
    gdImageDestroy(image);
}

// Each level holds two links to the next: 2^levels paths to the last one.
void makeBranchingLinks(const std::string &folder)
{
    constexpr int kLevels = 41;
    for (int level = 0; level < kLevels; ++level) {
        const std::string here = folder + "/L" + std::to_string(level);
        fs::create_directories(here);
        // A relative link is resolved from the directory that holds it, so L0/a leads to L1 beside
        // L0. The target need not exist yet; the next round creates it.
        for (const char *name : {"/a", "/b"})
            fs::create_directory_symlink("../L" + std::to_string(level + 1), here + name);
    }
    // The last level is a real folder without links. Its single picture can be reached from L0 by
    // 2^41 paths, about 2.2 million million.
    fs::create_directories(folder + "/L" + std::to_string(kLevels));
    writePng(folder + "/L" + std::to_string(kLevels) + "/end.png", 64, 48);
}

void makeThinPicture(const std::string &folder)
{
    fs::create_directories(folder);
    writePng(folder + "/thin.png", 1, 10000);
}

// A vector drawing of about half a megabyte, compressed, named like a PNG.
void makeCompressedDrawing(const std::string &folder)
{
    constexpr int kShapes = 200000;
    fs::create_directories(folder);
    // The 9 asks zlib for its strongest compression. The content is gzip data, whatever the
    // extension says.
    gzFile file = gzopen((folder + "/drawing.png").c_str(), "wb9");
    gzprintf(file, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8000\" height=\"8000\">\n");
    // Values derive from i, so each run writes the same drawing. For i = 1 the circle has cx 37,
    // cy 91, r 2 and fill #3779b1; the unsigned product wraps and the mask keeps 24 bits.
    for (int i = 0; i < kShapes; ++i)
        gzprintf(file, "<circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"#%06x\"/>\n", i * 37 % 8000, i * 91 % 8000,
                 1 + i % 50, (i * 2654435761u) & 0xFFFFFF);
    gzprintf(file, "</svg>\n");
    gzclose(file);
}

// A GIF header and screen, then 2 GiB of nothing that takes no disk space.
void makeSparseGif(const std::string &folder)
{
    // The shift is done in off_t because 2 GiB does not fit a 32-bit int.
    constexpr off_t kSize = off_t(2) << 30;
    fs::create_directories(folder);
    // Width and height are little-endian pairs, 64 by 48. The zero flags byte after them announces
    // no global colour table.
    const unsigned char header[] = {'G', 'I', 'F', '8', '9', 'a', 64, 0, 48, 0, 0, 0, 0};
    FILE *file = std::fopen((folder + "/sparse.gif").c_str(), "wb");
    std::fwrite(header, 1, sizeof header, file);
    std::fclose(file);
    // Must follow fclose, which writes out the buffered header. The added length reads as zeros.
    fs::resize_file(folder + "/sparse.gif", kSize);
}

// Different photos, each cut to 5 % of its length.
void makeCutJpegs(const std::string &folder)
{
    constexpr int kPictures = 60;
    constexpr double kKept = 0.05;
    std::vector<bench::PictureSpec> specs;
    for (int i = 0; i < kPictures; ++i)
        specs.push_back({"p" + std::to_string(i) + ".jpg", 1600, 1200, bench::Format::Jpeg, unsigned(i + 1)});
    bench::makePictures(folder, specs);
    for (const auto &spec : specs) {
        const std::string path = folder + "/" + spec.name;
        fs::resize_file(path, static_cast<std::uintmax_t>(static_cast<double>(fs::file_size(path)) * kKept));
    }
}

// Every 'ispe' box (the picture's and its alpha plane's) made to declare
// side x side: box size, "ispe", version and flags, width, height.
void declareExtents(std::string &bytes, std::uint32_t side)
{
    constexpr std::size_t kWidthAfterType = 8, kHeightAfterType = 12;
    for (std::size_t at = bytes.find("ispe"); at != std::string::npos && at + kHeightAfterType + 4 <= bytes.size();
         at = bytes.find("ispe", at + 1)) {
        for (const std::size_t field : {at + kWidthAfterType, at + kHeightAfterType}) {
            for (int i = 0; i < 4; ++i)
                bytes[field + std::size_t(i)] = static_cast<char>((side >> (24 - 8 * i)) & 0xFF);
        }
    }
}

// Copies of one file whose boxes declare a 100 x 100 picture.
void writeDeclaringSmall(const std::string &folder, const char *extension, std::string bytes, int copies)
{
    constexpr std::uint32_t kDeclaredSide = 100;
    declareExtents(bytes, kDeclaredSide);
    fs::create_directories(folder);
    for (int i = 0; i < copies; ++i)
        std::ofstream(folder + "/p" + std::to_string(i) + extension, std::ios::binary) << bytes;
}

// A flat picture coded by libgd (8-bit 4:2:0, as a phone codes it) in a few
// dozen kilobytes.
std::string flatHeif(int width, int height)
{
    constexpr int kQuality = 50;
    gdImagePtr image = gdImageCreateTrueColor(width, height);
    int size = 0;
    void *data = gdImageHeifPtrEx(image, &size, kQuality, GD_HEIF_CODEC_HEVC, GD_HEIF_CHROMA_420);
    gdImageDestroy(image);
    std::string bytes(static_cast<const char *>(data), static_cast<std::size_t>(size));
    gdFree(data);
    return bytes;
}

// A flat 12-bit 4:4:4 picture, the costliest for libavif to decode, in a few
// kilobytes.
std::string flatDeepAvif(int side)
{
    constexpr int kDepth = 12, kFastestSpeed = 10;
    constexpr std::uint16_t kMidGrey = 1 << (kDepth - 1);
    avifImage *image = avifImageCreate(side, side, kDepth, AVIF_PIXEL_FORMAT_YUV444);
    avifImageAllocatePlanes(image, AVIF_PLANES_YUV);
    for (int plane = 0; plane < 3; ++plane) {
        for (std::uint32_t y = 0; y < image->height; ++y) {
            auto *row = reinterpret_cast<std::uint16_t *>(image->yuvPlanes[plane] + y * image->yuvRowBytes[plane]);
            std::fill(row, row + image->width, kMidGrey);
        }
    }
    avifEncoder *encoder = avifEncoderCreate();
    encoder->speed = kFastestSpeed;
    encoder->maxThreads = static_cast<int>(std::thread::hardware_concurrency());
    avifRWData out = AVIF_DATA_EMPTY;
    std::string bytes;
    if (avifEncoderWrite(encoder, image, &out) == AVIF_RESULT_OK)
        bytes.assign(reinterpret_cast<const char *>(out.data), out.size);
    avifRWDataFree(&out);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    return bytes;
}

// Over the size limit as coded: refused on what the stream codes, unread.
void makeHeifsCodingOverTheLimit(const std::string &folder)
{
    writeDeclaringSmall(folder, ".heic", flatHeif(16000, 2000), 4);
}

// Within the limits as coded: decoded, each charged what its decoder takes.
void makeHeifsCodingTheLargest(const std::string &folder)
{
    writeDeclaringSmall(folder, ".heic", flatHeif(9999, 9999), 4);
}

void makeDeepAvifsCodingTheLargest(const std::string &folder)
{
    writeDeclaringSmall(folder, ".avif", flatDeepAvif(9999), 11);
}

struct Case {
    const char *name;
    std::function<void(const std::string &)> make;
    bool recursive;
};

// Made in a process of its own: the peak memory of a child spawned later
// counts the memory its parent holds when it spawns it, and coding a picture
// of 100 megapixels takes gigabytes.
void makeInChild(const Case &c, const std::string &folder)
{
    const pid_t child = fork();
    if (child == 0) {
        c.make(folder);
        _exit(0);
    }
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char **argv)
{
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "hostilebench";
    fs::remove_all(work);
    const Case cases[] = {
        {"branching links, 41 levels", makeBranchingLinks, true},
        {"1x10000 PNG", makeThinPicture, false},
        {"compressed drawing named .png", makeCompressedDrawing, false},
        {"sparse 2 GiB GIF", makeSparseGif, false},
        {"60 JPEGs cut to 5 %", makeCutJpegs, false},
        {"4 HEIF 100x100, coded 16000x2000", makeHeifsCodingOverTheLimit, false},
        {"4 HEIF 100x100, coded 9999x9999", makeHeifsCodingTheLargest, false},
        {"11 AVIF 100x100, 12-bit 4:4:4 9999x9999", makeDeepAvifsCodingTheLargest, false},
    };
    std::printf("%-42s %-28s %9s %9s\n", "case", "dupscan's summary", "seconds", "peak MiB");
    for (const Case &c : cases) {
        const std::string folder = (work / c.name).string();
        makeInChild(c, folder);
        const Outcome outcome = runDupscan(folder, c.recursive);
        std::printf("%-42s %-28s %9.2f %9ld\n", c.name, outcome.lastLine.c_str(), outcome.seconds, outcome.peakMiB);
    }
    fs::remove_all(work);
    return 0;
}
