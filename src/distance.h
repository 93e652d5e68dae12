#pragma once

// Arithmetic on signatures: difference, norm and the normalised distance.

#include "src/context.h"
#include "src/signature.h"

// The entry-wise difference of a and b into an empty result, which the caller
// owns afterwards. With the fix for texts a jump between 0 and +-2 weighs 3.
int sig_signature_difference(const SigContext_ *context, SigSignature_ *result, const SigSignature_ *a,
                             const SigSignature_ *b, bool fix_for_texts);

double sig_signature_norm(const SigContext_ *context, const SigSignature_ *signature);

// |a - b| / (|a| + |b|); 1, the distance of unrelated signatures, when both
// norms are 0.
double sig_signature_distance(const SigContext_ *context, const SigSignature_ *a, const SigSignature_ *b,
                              bool fix_for_texts);

// The same distance with both norms given, as sig_signature_norm computed
// them: for callers that keep each signature's norm.
double sig_signature_distance_with_norms(const SigContext_ *context, const SigSignature_ *a, const SigSignature_ *b,
                                         bool fix_for_texts, double norm_a, double norm_b);
