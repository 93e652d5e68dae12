#pragma once

// The quantised signature of a picture and the colour histogram test.

#include "src/context.h"
#include "src/differences.h"

#include <cstdint>

// One signed entry in {-2 ... 2} per difference of the difference vector.
struct SigSignature_ {
    std::uint64_t sizeof_vec;
    std::int8_t *vec;
};

inline constexpr int kSigHistogramPanels = 4;

void sig_signature_init(const SigContext_ *context, SigSignature_ *signature);
void sig_signature_release(const SigContext_ *context, SigSignature_ *signature);

// SIG_OK, or SIG_OUT_OF_MEMORY.
SigStatus_ sig_fill_signature_from_diffvec(const SigContext_ *context, SigSignature_ *signature,
                                           const SigDiffVec_ *diffvec);

// The split point between weak and strong differences of one sign, from the
// two values that sorting would put at the middle. Reorders the values in
// place.
double sig_central_value(double *values, std::uint64_t count);

// Signature and histogram of a picture file, from one decode. The caller
// passes a cleared signature and histogram and releases the signature after a
// failure too. SIG_OK, or why the picture could not be signed; the visitor
// and the size are those of sig_fill_diffvec_from_open_file_visiting.
SigStatus_ sig_fill_signature_from_file(const SigContext_ *context, SigSignature_ *signature,
                                        SigHistogram_ *histogram, const char *path);
SigStatus_ sig_fill_signature_from_open_file_visiting(const SigContext_ *context, SigSignature_ *signature,
                                                      SigHistogram_ *histogram, const SigPictureFile_ *file,
                                                      const SigRowVisitor_ *visitor, SigPictureSize_ *size);

// The chi-square distance of each panel's normalised counts.
void sig_histogram_distances(const SigHistogram_ *first, const SigHistogram_ *second,
                             double distances[kSigHistogramPanels]);

// The largest mean panel distance at which two histograms count as equal.
double sig_histogram_bound(double level);

// sig_histogram_distances, stopped as soon as the mean over each picture's
// own panels is known to exceed `bound`: false then, and the distances are
// the sums so far. An invalid panel count's mean counts as exceeding it.
bool sig_histogram_distances_within(const SigHistogram_ *first, const SigHistogram_ *second, double bound,
                                    double distances[kSigHistogramPanels]);

bool sig_histograms_equal(const SigContext_ *context, const SigHistogram_ *first,
                          const SigHistogram_ *second, double level);
