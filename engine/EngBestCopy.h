#pragma once

#include "engine/EngFolderSet.h"
#include "engine/EngSimilarImages.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Which picture of a group is the one to keep: the copy a person would keep,
// most likely the original. One rule, used by the default check marks after
// a scan, by the check commands and by the guard that keeps a fully checked
// group from losing every picture.
//
// Pictures with exactly the same decoded pixels are one picture in several
// encodings (a PNG, TIFF or BMP conversion of a JPEG): of those the camera
// original is kept, the file with the camera's metadata, else the smallest.
// Between different pictures the rule ranks first a picture outside a Trash
// (a scan never enters one, but a caller may give it one), then a picture in
// a preferred folder; then the one with the most pixels; colour before greyscale and full
// colour before a palette-reduced copy; the higher quality (only a plainly
// degraded JPEG loses on it); the oldest (the date the camera
// recorded, then the modification time); the larger file; and last the order
// in which the scan found them.
class EngBestCopy {
public:
    using Groups = std::vector<std::shared_ptr<EngSimilarImages>>;

    // Coarse quality, higher is better: only a plainly degraded JPEG ranks
    // low; lossless encodings and formats that do not tell are standard.
    enum class QualityTier : std::uint8_t { Low, Standard };
    static QualityTier qualityTierOf(std::uint8_t quality);

    // What decides between two different pictures, in order of weight.
    struct Standing {
        bool inTrash = false; // never kept over a picture still in the library
        bool preferred = false;
        std::uint64_t pixels = 0;
        EngPictureFacts::Colours colours = EngPictureFacts::Colours::Full;
        QualityTier quality = QualityTier::Standard;
        std::int64_t takenSeconds = 0; // 0: the camera's date is not known
        std::int64_t modifiedNanoseconds = 0;
        std::uint64_t size = 0;
    };

    // Pictures inside these folders (at any depth) rank first.
    explicit EngBestCopy(const QStringList &preferredFolders = {});

    // Whether a ranks strictly above b; equal standings leave the order found.
    static bool ranksAbove(const Standing &a, const Standing &b);
    Standing standingOf(const EngImageSignature &image) const;
    bool isInPreferredFolder(const QString &path) const;

    // The best of the pictures, the first found among equals; none for none.
    std::shared_ptr<EngImageSignature> bestOf(const EngSimilarImages::Pictures &pictures) const;
    // Once every queued addition has landed.
    std::shared_ptr<EngImageSignature> bestOf(EngSimilarImages &group) const;

    // The best of the pictures and why, in a few words ("kept: most pixels,
    // camera original").
    struct Verdict {
        std::shared_ptr<EngImageSignature> kept;
        QString reason;
    };
    Verdict verdictOf(const EngSimilarImages::Pictures &pictures) const;

    // Each group: its best picture unchecked, every other one checked.
    void checkAllButTheBest(const Groups &groups) const;
    // Each group: its first found picture unchecked, every other one checked.
    static void checkAllButTheFirstFound(const Groups &groups);

    // The pair decision the marks after a scan ask of a picture and its
    // group's kept copy.
    using Alike = std::function<bool(const EngImageSignature &, const EngImageSignature &)>;
    // Which copy of each group a scan leaves unchecked.
    enum class Kept { BestCopy, FirstFound };
    // The check marks a scan leaves: each group's kept copy unchecked, and
    // every other picture checked only when it is itself alike with the kept
    // copy (one that reaches the group only through others stays unchecked)
    // and is no other camera original (one the camera dated otherwise).
    // Each picture's reason is noted on its group (EngSimilarImages::keepReason).
    void markAfterScan(const Groups &groups, Kept kept, const Alike &alike) const;

private:
    struct Ranked;
    std::vector<Ranked> ranked(const EngSimilarImages::Pictures &pictures) const;

    // Each ends with a separator, so "/a/b" does not cover "/a/bc".
    EngFolderSet _preferredFolders;
    // The home trash, found once: the ranking asks about every picture.
    EngFolderSet _homeTrash;
};
