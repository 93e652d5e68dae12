/*
 * Fills a settings record with defaults and changes its fields one at a time through setters. A
 * setter that checks its argument returns -1 and leaves the old value in place when it is out of
 * range, and 0 once it is stored. sig_context_init() has to run first, as the setters touch only
 * their own field and leave the rest as found.
 */
#include "src/context.h"

#include <cstdio>
#include <cstdlib>

void sig_context_init(SigContext_ *context)
{
    context->max_width = 3000;
    context->max_height = 3000;
    context->lambdas = 9;
    context->p_ratio = 2.0;
    context->noise_cutoff = 2.0;
    context->contrast_barrier_for_cropping = 0.05;
    context->max_cropping_ratio = 0.25;
    context->enable_autocrop = 1;
    context->magic = kSigContextMagic;
}

void sig_context_release(SigContext_ *)
{
    // The record owns no memory.
}

int sig_set_max_width(SigContext_ *context, std::uint32_t width)
{
    if (width == 0 || width > kSigLargestSide)
        return -1;
    context->max_width = width;
    return 0;
}

int sig_set_max_height(SigContext_ *context, std::uint32_t height)
{
    if (height == 0 || height > kSigLargestSide)
        return -1;
    context->max_height = height;
    return 0;
}

int sig_set_lambdas(SigContext_ *context, std::uint32_t lambdas)
{
    constexpr std::uint32_t kFewestLambdas = 2;
    if (lambdas < kFewestLambdas)
        return -1;
    context->lambdas = lambdas;
    return 0;
}

int sig_set_p_ratio(SigContext_ *context, double p_ratio)
{
    // Written as a negation so that NaN, which fails every ordered comparison, is refused along
    // with ratios below 1.
    if (!(p_ratio >= 1.0))
        return -1;
    context->p_ratio = p_ratio;
    return 0;
}

int sig_set_noise_cutoff(SigContext_ *context, double noise_cutoff)
{
    context->noise_cutoff = noise_cutoff;
    return 0;
}

int sig_set_contrast_barrier_for_cropping(SigContext_ *context, double barrier)
{
    if (!(barrier > 0.0))
        return -1;
    context->contrast_barrier_for_cropping = barrier;
    return 0;
}

int sig_set_max_cropping_ratio(SigContext_ *context, double ratio)
{
    // Zero is refused and 1 accepted; the negation turns NaN away as well.
    if (!(ratio > 0.0 && ratio <= 1.0))
        return -1;
    context->max_cropping_ratio = ratio;
    return 0;
}

int sig_set_autocrop(SigContext_ *context, int enable)
{
    context->enable_autocrop = enable != 0 ? 1 : 0;
    return 0;
}

void sig_fatal_report(const char *unit, int line)
{
    std::fprintf(stderr, "*BUG* File: [%s] Line: [%d]\n", unit, line);
    // Ends the process at once, so control never returns to the caller.
    std::abort();
}
