#pragma once

// Pictures for the benchmarks, made once into a folder and reused.

#include <gd.h>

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

// A scene of its own for every seed: a sky-like gradient between two colours
// with a few coloured shapes and some grain, so that pictures of different
// seeds differ as unrelated photos do. The caller destroys the image.
gdImagePtr makeScene(int width, int height, unsigned seed);

// Photo-like content (smooth shapes with grain) so that the encoders and
// decoders work as hard as on real photos. Skips files already present.
void makePictures(const std::string &folder, const std::vector<PictureSpec> &pictures);

} // namespace bench
