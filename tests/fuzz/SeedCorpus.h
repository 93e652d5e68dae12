#pragma once

// The fuzzer's starting points: a tiny picture in every format the scan
// reads, and a header in every format that declares a picture over the limits.

#include <string>
#include <vector>

namespace picturefuzz {

struct Seed {
    std::string name;
    std::string input; // as PictureFuzz::sign takes it
    bool isPicture;    // a picture that signs, not a bomb
};

std::vector<Seed> seedCorpus();

} // namespace picturefuzz
