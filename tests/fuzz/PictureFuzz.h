#pragma once

// One fuzz input, taken the whole way a scan takes a picture file: the
// platform loader's header read, the decode, the signature and histogram and
// the thumbnail. The input's first byte picks the file-name extension (so that
// content and name may disagree, as they do in real folders); the rest is the
// file's content.

#include "engine/EngSimilarContext.h"
#include "tests/support/TempDir.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace picturefuzz {

class PictureFuzz {
public:
    PictureFuzz();

    // True when the input became a record.
    bool sign(const std::uint8_t *data, std::size_t size);

    // The input that names a file with the extension and holds the content.
    static std::string inputFor(const QString &extension, const std::string &content);

private:
    testsupport::TempDir _folder;
    EngSimilarContext _context;
};

} // namespace picturefuzz
