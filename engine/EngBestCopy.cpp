#include "engine/EngBestCopy.h"

#include "platform/FileSystem.h"
#include "platform/TrashLocations.h"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace {

// Below this estimated JPEG quality a copy is plainly degraded. Above it the
// estimate tells encoders apart more than copies from originals: tools save
// at 75 by default, cameras at 85 to 98, so the age decides there.
constexpr std::uint8_t kPlainlyDegraded = 50;

// What made the kept copy rank above another, in the order they weigh.
enum class Criterion {
    OutsideTheTrash,
    Preferred,
    MorePixels,
    Colour,
    FullColour,
    Quality,
    Older,
    LargerFile,
    CameraOriginal,
    SmallestEncoding,
    FirstFound,
};

QString wordsFor(Criterion criterion)
{
    switch (criterion) {
    case Criterion::OutsideTheTrash: return QStringLiteral("not in the Trash");
    case Criterion::Preferred: return QStringLiteral("in a preferred folder");
    case Criterion::MorePixels: return QStringLiteral("most pixels");
    case Criterion::Colour: return QStringLiteral("colour");
    case Criterion::FullColour: return QStringLiteral("full colour");
    case Criterion::Quality: return QStringLiteral("higher quality");
    case Criterion::Older: return QStringLiteral("oldest");
    case Criterion::LargerFile: return QStringLiteral("larger file");
    case Criterion::CameraOriginal: return QStringLiteral("camera original");
    case Criterion::SmallestEncoding: return QStringLiteral("smallest file of the same pixels");
    case Criterion::FirstFound: return QStringLiteral("first found");
    }
    return {};
}

// Higher is better: full colour, then a palette, then greyscale.
int colourRank(EngPictureFacts::Colours colours)
{
    switch (colours) {
    case EngPictureFacts::Colours::Full: return 2;
    case EngPictureFacts::Colours::Palette: return 1;
    case EngPictureFacts::Colours::Greyscale: return 0;
    }
    return 0;
}

// Older ranks higher: a known camera date before none, the earlier date
// first, then the earlier modification time.
auto ageKey(const EngBestCopy::Standing &standing)
{
    return std::tuple(standing.takenSeconds != 0, -standing.takenSeconds, -standing.modifiedNanoseconds);
}

// Each criterion between two different pictures, as a key where higher is better.
auto keyOf(const EngBestCopy::Standing &s)
{
    return std::tuple(!s.inTrash, s.preferred, s.pixels, colourRank(s.colours), s.quality, ageKey(s), s.size);
}

// The first criterion on which a ranks above b, if any.
std::optional<Criterion> firstDifference(const EngBestCopy::Standing &a, const EngBestCopy::Standing &b)
{
    if (a.inTrash != b.inTrash)
        return b.inTrash ? std::optional(Criterion::OutsideTheTrash) : std::nullopt;
    if (a.preferred != b.preferred)
        return a.preferred ? std::optional(Criterion::Preferred) : std::nullopt;
    if (a.pixels != b.pixels)
        return a.pixels > b.pixels ? std::optional(Criterion::MorePixels) : std::nullopt;
    if (a.colours != b.colours) {
        if (colourRank(a.colours) < colourRank(b.colours))
            return std::nullopt;
        return b.colours == EngPictureFacts::Colours::Greyscale ? Criterion::Colour : Criterion::FullColour;
    }
    if (a.quality != b.quality)
        return a.quality > b.quality ? std::optional(Criterion::Quality) : std::nullopt;
    if (ageKey(a) != ageKey(b))
        return ageKey(a) > ageKey(b) ? std::optional(Criterion::Older) : std::nullopt;
    if (a.size != b.size)
        return a.size > b.size ? std::optional(Criterion::LargerFile) : std::nullopt;
    return std::nullopt;
}

// Among encodings of the same pixels, higher is better: a preferred folder,
// then the camera's metadata, then the smaller file, then the older.
auto encodingKey(const EngImageSignature &image, const EngBestCopy::Standing &s)
{
    return std::tuple(!s.inTrash, s.preferred, image.pictureFacts().cameraMetadata, -static_cast<double>(s.size),
                      ageKey(s));
}

std::optional<Criterion> encodingDifference(const EngImageSignature &a, const EngBestCopy::Standing &sa,
                                            const EngImageSignature &b, const EngBestCopy::Standing &sb)
{
    if (sa.inTrash != sb.inTrash)
        return sb.inTrash ? std::optional(Criterion::OutsideTheTrash) : std::nullopt;
    if (sa.preferred != sb.preferred)
        return sa.preferred ? std::optional(Criterion::Preferred) : std::nullopt;
    const bool aCamera = a.pictureFacts().cameraMetadata, bCamera = b.pictureFacts().cameraMetadata;
    if (aCamera != bCamera)
        return aCamera ? std::optional(Criterion::CameraOriginal) : std::nullopt;
    if (sa.size != sb.size)
        return sa.size < sb.size ? std::optional(Criterion::SmallestEncoding) : std::nullopt;
    if (ageKey(sa) != ageKey(sb))
        return ageKey(sa) > ageKey(sb) ? std::optional(Criterion::Older) : std::nullopt;
    return std::nullopt;
}

} // namespace

// A picture with its standing and the pictures of the same pixels it stands for.
struct EngBestCopy::Ranked {
    std::shared_ptr<EngImageSignature> image;
    Standing standing;
    // The representative of the picture's pixels: the encoding kept of them.
    std::size_t representative = 0;
};

namespace {

QStringList homeTrashFolder()
{
    const std::optional<QString> trash = platform::TrashLocations::homeTrash();
    return trash ? QStringList{*trash} : QStringList{};
}

} // namespace

EngBestCopy::EngBestCopy(const QStringList &preferredFolders)
    : _preferredFolders(preferredFolders), _homeTrash(homeTrashFolder())
{
}

EngBestCopy::QualityTier EngBestCopy::qualityTierOf(std::uint8_t quality)
{
    if (quality == EngPictureFacts::kQualityUnknown || quality >= kPlainlyDegraded)
        return QualityTier::Standard;
    return QualityTier::Low;
}

bool EngBestCopy::ranksAbove(const Standing &a, const Standing &b)
{
    return keyOf(a) > keyOf(b);
}

bool EngBestCopy::isInPreferredFolder(const QString &path) const
{
    return _preferredFolders.holds(path);
}

EngBestCopy::Standing EngBestCopy::standingOf(const EngImageSignature &image) const
{
    const platform::Size resolution = image.resolution();
    const EngPictureFacts &facts = image.pictureFacts();
    const QString &path = image.pathfile();
    return Standing{_homeTrash.holds(path)
                        || platform::TrashLocations::liesInADeviceTrash(platform::FileSystem::cleanAbsolutePath(path)),
                    isInPreferredFolder(path),
                    std::uint64_t(resolution.width) * std::uint64_t(resolution.height),
                    facts.colours,
                    qualityTierOf(facts.quality),
                    facts.takenSeconds,
                    image.modifiedNanoseconds(),
                    image.size()};
}

// Every picture with its standing; pictures of the same pixels stand as their
// representative does, with the quality of the pixels (the lowest any of
// their encodings had: a lossless copy of a poor JPEG is as poor).
std::vector<EngBestCopy::Ranked> EngBestCopy::ranked(const EngSimilarImages::Pictures &pictures) const
{
    std::vector<Ranked> all;
    all.reserve(pictures.size());
    std::unordered_map<std::uint64_t, std::size_t> representativeOfPixels;
    for (const auto &image : pictures) {
        const std::size_t at = all.size();
        all.push_back({image, standingOf(*image), at});
        const std::uint64_t pixels = image->pictureFacts().pixelHash;
        if (pixels == 0)
            continue;
        const auto [found, isNew] = representativeOfPixels.try_emplace(pixels, at);
        if (isNew)
            continue;
        Ranked &representative = all[found->second];
        Ranked &mine = all[at];
        const QualityTier poorer = std::min(representative.standing.quality, mine.standing.quality);
        if (encodingKey(*mine.image, mine.standing) > encodingKey(*representative.image, representative.standing))
            found->second = at;
        representative.standing.quality = mine.standing.quality = poorer;
    }
    for (Ranked &each : all) {
        const std::uint64_t pixels = each.image->pictureFacts().pixelHash;
        if (pixels != 0)
            each.representative = representativeOfPixels.at(pixels);
    }
    return all;
}

EngBestCopy::Verdict EngBestCopy::verdictOf(const EngSimilarImages::Pictures &pictures) const
{
    const std::vector<Ranked> all = ranked(pictures);
    if (all.empty())
        return {};
    std::size_t best = all.front().representative;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].representative == i && ranksAbove(all[i].standing, all[best].standing))
            best = i;
    const Ranked &kept = all[best];
    std::array<bool, std::size_t(Criterion::FirstFound) + 1> decided{};
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i == best)
            continue;
        const Ranked &other = all[i];
        const std::optional<Criterion> why = other.representative == best
            ? encodingDifference(*kept.image, kept.standing, *other.image, other.standing)
            : firstDifference(kept.standing, all[other.representative].standing);
        decided[std::size_t(why.value_or(Criterion::FirstFound))] = true;
    }
    QStringList words;
    for (std::size_t c = 0; c < decided.size(); ++c)
        if (decided[c])
            words.append(wordsFor(Criterion(c)));
    return {kept.image, words.isEmpty() ? QStringLiteral("kept") : QStringLiteral("kept: ") + words.join(QStringLiteral(", "))};
}

std::shared_ptr<EngImageSignature> EngBestCopy::bestOf(const EngSimilarImages::Pictures &pictures) const
{
    return verdictOf(pictures).kept;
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
        // front() needs a non-empty list, hence the null for an empty group.
        group->checkAllBut(pictures.empty() ? nullptr : pictures.front());
    }
}

namespace {

// Why the marks after a scan leave a picture other than the kept copy as they do.
enum class Mark { SamePixels, Similar, AnotherShot, ThroughOthers };

QString wordsFor(Mark mark)
{
    switch (mark) {
    case Mark::SamePixels: return QStringLiteral("same pixels as the kept copy");
    case Mark::Similar: return QStringLiteral("similar to the kept copy");
    case Mark::AnotherShot: return QStringLiteral("another shot: the camera took it at another moment");
    case Mark::ThroughOthers: return QStringLiteral("similar to other pictures of the group");
    }
    return {};
}

// A picture is checked only when it is itself alike with the kept copy, and
// never when it is another camera original: the camera recorded both, at
// different moments, with other pixels. Two shots of one scene (a burst, a
// stereo pair) may well be alike, yet each is a photo of its own. Pictures
// of the same pixels are alike too, unless the user said they are not
// duplicates.
Mark markOf(const EngImageSignature &image, const EngImageSignature &kept, const EngBestCopy::Alike &alike)
{
    const EngPictureFacts &mine = image.pictureFacts(), &keptFacts = kept.pictureFacts();
    if (keptFacts.pixelHash != 0 && mine.pixelHash == keptFacts.pixelHash)
        return alike(image, kept) ? Mark::SamePixels : Mark::ThroughOthers;
    if (mine.takenSeconds != 0 && keptFacts.takenSeconds != 0 && mine.takenSeconds != keptFacts.takenSeconds)
        return Mark::AnotherShot;
    return alike(image, kept) ? Mark::Similar : Mark::ThroughOthers;
}

} // namespace

void EngBestCopy::markAfterScan(const Groups &groups, Kept kept, const Alike &alike) const
{
    for (const auto &group : groups) {
        const EngSimilarImages::Pictures pictures = group->landedPictures();
        if (pictures.empty())
            continue;
        const Verdict verdict = kept == Kept::FirstFound
            ? Verdict{pictures.front(), QStringLiteral("kept: ") + wordsFor(Criterion::FirstFound)}
            : verdictOf(pictures);
        EngSimilarImages::KeepReasons reasons;
        for (const auto &image : pictures) {
            if (image == verdict.kept) {
                image->setFlagSelected(false);
                reasons[image.get()] = verdict.reason;
                continue;
            }
            const Mark mark = markOf(*image, *verdict.kept, alike);
            image->setFlagSelected(mark == Mark::SamePixels || mark == Mark::Similar);
            reasons[image.get()] = wordsFor(mark);
        }
        group->setKeepReasons(std::move(reasons), verdict.kept);
    }
}
