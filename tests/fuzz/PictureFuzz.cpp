#include "tests/fuzz/PictureFuzz.h"

#include "engine/EngImageSignature.h"
#include "tests/support/PictureFiles.h"

namespace picturefuzz {

namespace {

// Smaller than the application's limits so that every run stays quick; the
// limit checks and everything after them run the same way.
constexpr int kLargestSide = 1024;

} // namespace

PictureFuzz::PictureFuzz()
{
    _context.setMaxWidth(kLargestSide);
    _context.setMaxHeight(kLargestSide);
    _context.setContextOptions();
}

bool PictureFuzz::sign(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return false;
    const QStringList &extensions = EngSimilarContext::supportImageFormats();
    const QString &extension = extensions[data[0] % extensions.size()];
    const std::string path = _folder.file("picture." + extension.toStdString());
    testsupport::writeBytes(path, std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
    return EngImageSignature::initWithPathFile_withContext(QString::fromStdString(path), _context.context()) != nullptr;
}

std::string PictureFuzz::inputFor(const QString &extension, const std::string &content)
{
    const auto selector = static_cast<char>(EngSimilarContext::supportImageFormats().indexOf(extension));
    return selector + content;
}

} // namespace picturefuzz
