#pragma once

// Picture records as the engine makes them, from small pictures the test
// writes into its own temporary folder.

#include "engine/EngImageSignature.h"
#include "engine/EngSimilarContext.h"
#include "engine/EngSimilarImages.h"

#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class PictureRecords {
public:
    PictureRecords() { _context.setContextOptions(); }
    // Under `base` rather than the system's temporary folder.
    explicit PictureRecords(const std::string &base) : _folder(base) { _context.setContextOptions(); }

    // A distinct picture at `name` (folders made as needed), `width` wide.
    std::shared_ptr<EngImageSignature> make(const std::string &name, int width = 16, int height = 12,
                                            Format format = Format::Png)
    {
        return makePainted(name, width, height, format, blocks(++_seed, 4));
    }

    // A picture at `name` with the given pixels.
    std::shared_ptr<EngImageSignature> makePainted(const std::string &name, int width, int height, Format format,
                                                   const PixelFunction &pixel)
    {
        const std::filesystem::path path = std::filesystem::path(_folder.path()) / name;
        std::filesystem::create_directories(path.parent_path());
        writePicture(path.string(), width, height, format, pixel);
        return EngImageSignature::initWithPathFile_withContext(QString::fromStdString(path.string()),
                                                               _context.context());
    }

    // "p0.png", "p1.png", ...; picture i is 10 * (i + 1) units wide.
    std::vector<std::shared_ptr<EngImageSignature>> makeMany(int count)
    {
        std::vector<std::shared_ptr<EngImageSignature>> pictures;
        for (int i = 0; i < count; ++i)
            pictures.push_back(make("p" + std::to_string(i) + ".png", 10 * (i + 1)));
        return pictures;
    }

    // A group of the pictures, with every addition landed.
    static std::shared_ptr<EngSimilarImages> groupOf(const std::vector<std::shared_ptr<EngImageSignature>> &pictures)
    {
        auto group = EngSimilarImages::initWithImage(pictures.front());
        group->addImageSignatures({pictures.begin() + 1, pictures.end()});
        group->numberOfImages();
        return group;
    }

    const std::string &folder() const { return _folder.path(); }

private:
    TempDir _folder;
    EngSimilarContext _context; // the records are signed with its tunables
    unsigned _seed = 0;
};

} // namespace testsupport
