#pragma once

#include "engine/EngSimilarImages.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Which picture of a group is the one to keep: the copy most likely to be
// the original. One rule, used by the default check marks after a scan, by
// the check commands and by the guard that keeps a fully checked group from
// losing every picture.
//
// The rule ranks a picture in a preferred folder first; then the one with the
// most pixels; then the largest file; then the oldest modification time; and
// last the order in which the scan found them.
class EngBestCopy {
public:
    using Groups = std::vector<std::shared_ptr<EngSimilarImages>>;

    // What decides between two pictures, in order of weight.
    struct Standing {
        bool preferred = false;
        std::uint64_t pixels = 0;
        std::uint64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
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

    // Each group: its best picture unchecked, every other one checked.
    void checkAllButTheBest(const Groups &groups) const;

    // The pair decision the marks after a scan ask of a picture and its
    // group's kept copy.
    using Alike = std::function<bool(const EngImageSignature &, const EngImageSignature &)>;
    // Which copy of each group a scan leaves unchecked.
    enum class Kept { BestCopy, FirstFound };
    // The check marks a scan leaves: each group's kept copy unchecked, and
    // every other picture checked only when it is itself alike with the kept
    // copy (one that reaches the group only through others stays unchecked).
    // Each picture's reason is noted on its group (EngSimilarImages::keepReason).
    void markAfterScan(const Groups &groups, Kept kept, const Alike &alike) const;
    // Each group: its first found picture unchecked, every other one checked.
    static void checkAllButTheFirstFound(const Groups &groups);

private:
    // Each ends with a separator, so "/a/b" does not cover "/a/bc".
    QStringList _preferredPrefixes;
};
