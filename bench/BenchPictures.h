#pragma once

// Pictures for the benchmarks, made once into a folder and reused.

#include <string>
#include <vector>

namespace bench {

enum class Format { Jpeg, Png, Gif, Tiff, Bmp };

struct PictureSpec {
    std::string name;
    int width;
    int height;
    Format format;
    unsigned seed;
};

// Photo-like content (smooth shapes with grain) so that the encoders and
// decoders work as hard as on real photos. Skips files already present.
void makePictures(const std::string &folder, const std::vector<PictureSpec> &pictures);

} // namespace bench
