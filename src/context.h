#pragma once

// The tunables of the signature computation and the invariant check shared by
// every signature unit.

#include <cstdint>

struct SigContext_ {
    std::uint32_t max_width;
    std::uint32_t max_height;
    std::uint32_t lambdas;
    double p_ratio;
    double noise_cutoff;
    double contrast_barrier_for_cropping;
    double max_cropping_ratio;
    std::int32_t enable_autocrop;
    std::uint64_t magic;
};

inline constexpr std::uint64_t kSigContextMagic = 0xDEADBEEF;

// The largest side the size limits take: a picture of that many pixels each
// way still fits the luminance map and its 32-bit colour counts, so no file
// within the limits can overflow them.
inline constexpr std::uint32_t kSigLargestSide = 46340;
static_assert(std::uint64_t{kSigLargestSide} * kSigLargestSide <= std::uint64_t{0x7FFFFFFF});

void sig_context_init(SigContext_ *context);
void sig_context_release(SigContext_ *context);

// Setters return 0 when the value was stored and -1 when it was rejected; a
// rejected value leaves the field as it was. They take only values every
// picture can be signed with: sides from 1 to kSigLargestSide, at least two
// grid points each way (one has no neighbour to differ from), a crop ratio
// above 0 and at most 1.
int sig_set_max_width(SigContext_ *context, std::uint32_t width);
int sig_set_max_height(SigContext_ *context, std::uint32_t height);
int sig_set_lambdas(SigContext_ *context, std::uint32_t lambdas);
int sig_set_p_ratio(SigContext_ *context, double p_ratio);
int sig_set_noise_cutoff(SigContext_ *context, double noise_cutoff);
int sig_set_contrast_barrier_for_cropping(SigContext_ *context, double barrier);
int sig_set_max_cropping_ratio(SigContext_ *context, double ratio);
int sig_set_autocrop(SigContext_ *context, int enable);

// Reports a broken internal invariant on standard error and aborts. Reached
// only through SIG_CHECK, and only when the signature units themselves are
// wrong: no file content can make a check fail.
[[noreturn]] void sig_fatal_report(const char *unit, int line);

#define SIG_CHECK(condition)                          \
    do {                                              \
        if (!(condition))                             \
            sig_fatal_report(__FILE__, __LINE__);     \
    } while (0)

#define SIG_CHECK_CONTEXT(context) SIG_CHECK((context)->magic == kSigContextMagic)
