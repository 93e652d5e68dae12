#pragma once

#include "engine/EngImageSignature.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Finds the groups of a scan that could accept a new picture, so that the
// grouping rule asks only those, newest first, and still decides exactly as
// if it had asked every group.
//
// A group accepts a picture when some member's colour histogram equals the
// picture's, or when the picture's average signature distance to the members
// is below the threshold; the average can only be below it if some member's
// distance is. A group is passed over only when lower bounds that hold
// exactly rule out both for every member:
//
// - Histograms: each panel's chi-square distance is at least
//   2 (m(p) - m(q))^2 / 255^2, m being the mean value under the picture's
//   proportions (by Cauchy-Schwarz, the sum of |p - q| is at most the square
//   root of twice the chi-square distance), and at least the same distance
//   taken over coarse bins (merging bins never increases it). The mean and
//   the coarse proportions are kept per member.
// - Signatures: the squared difference is summed exactly from packed sign
//   and magnitude bits, a word at a time, and the member is ruled out as
//   soon as the partial sum shows its distance cannot be below the threshold.
//
// Bounds are compared with a small relative margin, so rounding can never
// rule out a group the exact rule would accept; groups within the margin are
// simply asked.
class EngGroupIndex {
public:
    // The member joins the group at that position of the scan's group list.
    void addMember(std::size_t group, const EngImageSignature &image);

    // Positions of the groups that could accept the picture, newest first.
    std::vector<std::size_t> candidateGroups(const EngImageSignature &image, double level, double threshold,
                                             bool fixForTexts) const;

    std::size_t numberOfMembers() const { return _groupOfMember.size(); }

    static constexpr int kPanels = 3;
    static constexpr int kCoarseBins = 8;

private:
    // What the histogram bounds need of a picture's colour counts.
    struct HistogramSummary {
        double mean[kPanels];
        double coarse[kPanels][kCoarseBins];
    };

    static HistogramSummary summaryOf(const PuzzleHistogram_ &histogram);
    void pack(const PuzzleCvec_ &signature, std::uint64_t *planes) const;
    bool histogramMayBeEqual(const HistogramSummary &picture, std::size_t member, double bound) const;
    bool distanceMayBeBelow(const std::uint64_t *picture, double pictureNorm, std::size_t member, double threshold,
                            bool fixForTexts) const;

    std::size_t _entries = 0; // signature length; fixed by the first member
    std::size_t _words = 0;   // 64-entry words per plane
    std::vector<std::uint32_t> _order; // sketch position -> signature entry

    std::vector<std::uint32_t> _groupOfMember;
    std::vector<double> _norms;
    std::vector<HistogramSummary> _histograms;
    std::vector<std::uint64_t> _planes; // per member, per word: positive, negative, strong
};
