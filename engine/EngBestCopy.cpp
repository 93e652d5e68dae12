#include "engine/EngBestCopy.h"

#include "platform/FileSystem.h"

#include <tuple>

EngBestCopy::EngBestCopy(const QStringList &preferredFolders)
{
    for (const QString &folder : preferredFolders) {
        const QString clean = platform::FileSystem::cleanAbsolutePath(folder);
        _preferredPrefixes.append(clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/'));
    }
}

bool EngBestCopy::ranksAbove(const Standing &a, const Standing &b)
{
    // The older file comes first, hence b's time against a's.
    return std::tuple(a.preferred, a.pixels, a.size, b.modifiedNanoseconds)
        > std::tuple(b.preferred, b.pixels, b.size, a.modifiedNanoseconds);
}

bool EngBestCopy::isInPreferredFolder(const QString &path) const
{
    const QString clean = platform::FileSystem::cleanAbsolutePath(path);
    for (const QString &prefix : _preferredPrefixes)
        if (clean.startsWith(prefix))
            return true;
    return false;
}

EngBestCopy::Standing EngBestCopy::standingOf(const EngImageSignature &image) const
{
    const platform::Size resolution = image.resolution();
    return Standing{isInPreferredFolder(image.pathfile()),
                    std::uint64_t(resolution.width) * std::uint64_t(resolution.height), image.size(),
                    image.modifiedNanoseconds()};
}

std::shared_ptr<EngImageSignature> EngBestCopy::bestOf(const EngSimilarImages::Pictures &pictures) const
{
    std::shared_ptr<EngImageSignature> best;
    Standing bestStanding;
    for (const auto &image : pictures) {
        const Standing standing = standingOf(*image);
        if (!best || ranksAbove(standing, bestStanding)) {
            best = image;
            bestStanding = standing;
        }
    }
    return best;
}

std::shared_ptr<EngImageSignature> EngBestCopy::bestOf(EngSimilarImages &group) const
{
    return bestOf(group.landedPictures());
}

void EngBestCopy::checkAllButTheBest(const Groups &groups) const
{
    for (const auto &group : groups)
        group->checkAllBut(bestOf(*group));
}

void EngBestCopy::checkAllButTheFirstFound(const Groups &groups)
{
    for (const auto &group : groups) {
        const EngSimilarImages::Pictures pictures = group->landedPictures();
        group->checkAllBut(pictures.empty() ? nullptr : pictures.front());
    }
}

void EngBestCopy::markAfterScan(const Groups &groups, Kept kept, const Alike &alike) const
{
    for (const auto &group : groups) {
        const EngSimilarImages::Pictures pictures = group->landedPictures();
        if (pictures.empty())
            continue;
        const std::shared_ptr<EngImageSignature> keeper = kept == Kept::FirstFound ? pictures.front() : bestOf(pictures);
        EngSimilarImages::KeepReasons reasons;
        for (const auto &image : pictures) {
            const bool checked = image != keeper && alike(*image, *keeper);
            image->setFlagSelected(checked);
            reasons[image.get()] = image == keeper ? QStringLiteral("kept")
                : checked                           ? QStringLiteral("similar to the kept copy")
                                                    : QStringLiteral("similar to other pictures of the group");
        }
        group->setKeepReasons(std::move(reasons));
    }
}
