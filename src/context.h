#pragma once

// The tunables of the signature computation and the invariant check shared by
// every signature unit.

#include <cstdint>

struct PuzzleContext_ {
    std::uint32_t puzzle_max_width;
    std::uint32_t puzzle_max_height;
    std::uint32_t puzzle_lambdas;
    double puzzle_p_ratio;
    double puzzle_noise_cutoff;
    double puzzle_contrast_barrier_for_cropping;
    double puzzle_max_cropping_ratio;
    std::int32_t puzzle_enable_autocrop;
    std::uint64_t magic;
};

inline constexpr std::uint64_t kPuzzleContextMagic = 0xDEADBEEF;

void sig_context_init(PuzzleContext_ *context);
void sig_context_release(PuzzleContext_ *context);

// Setters return 0 when the value was stored and -1 when it was rejected; a
// rejected value leaves the field as it was.
int sig_set_max_width(PuzzleContext_ *context, std::uint32_t width);
int sig_set_max_height(PuzzleContext_ *context, std::uint32_t height);
int sig_set_lambdas(PuzzleContext_ *context, std::uint32_t lambdas);
int sig_set_p_ratio(PuzzleContext_ *context, double p_ratio);
int sig_set_noise_cutoff(PuzzleContext_ *context, double noise_cutoff);
int sig_set_contrast_barrier_for_cropping(PuzzleContext_ *context, double barrier);
int sig_set_max_cropping_ratio(PuzzleContext_ *context, double ratio);
int sig_set_autocrop(PuzzleContext_ *context, int enable);

// Reports a broken internal invariant on standard error and aborts. Reached
// only through SIG_CHECK, and only when the signature units themselves are
// wrong: no file content can make a check fail.
[[noreturn]] void sig_fatal_report(const char *unit, int line);

#define SIG_CHECK(condition)                          \
    do {                                              \
        if (!(condition))                             \
            sig_fatal_report(__FILE__, __LINE__);     \
    } while (0)

#define SIG_CHECK_CONTEXT(context) SIG_CHECK((context)->magic == kPuzzleContextMagic)
