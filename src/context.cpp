#include "src/context.h"

#include <cstdio>
#include <cstdlib>

void sig_context_init(PuzzleContext_ *context)
{
    context->puzzle_max_width = 3000;
    context->puzzle_max_height = 3000;
    context->puzzle_lambdas = 9;
    context->puzzle_p_ratio = 2.0;
    context->puzzle_noise_cutoff = 2.0;
    context->puzzle_contrast_barrier_for_cropping = 0.05;
    context->puzzle_max_cropping_ratio = 0.25;
    context->puzzle_enable_autocrop = 1;
    context->magic = kPuzzleContextMagic;
}

void sig_context_release(PuzzleContext_ *)
{
    // The record owns no memory.
}

int sig_set_max_width(PuzzleContext_ *context, std::uint32_t width)
{
    if (width == 0)
        return -1;
    context->puzzle_max_width = width;
    return 0;
}

int sig_set_max_height(PuzzleContext_ *context, std::uint32_t height)
{
    if (height == 0)
        return -1;
    context->puzzle_max_height = height;
    return 0;
}

int sig_set_lambdas(PuzzleContext_ *context, std::uint32_t lambdas)
{
    if (lambdas == 0)
        return -1;
    context->puzzle_lambdas = lambdas;
    return 0;
}

int sig_set_p_ratio(PuzzleContext_ *context, double p_ratio)
{
    if (!(p_ratio >= 1.0))
        return -1;
    context->puzzle_p_ratio = p_ratio;
    return 0;
}

int sig_set_noise_cutoff(PuzzleContext_ *context, double noise_cutoff)
{
    context->puzzle_noise_cutoff = noise_cutoff;
    return 0;
}

int sig_set_contrast_barrier_for_cropping(PuzzleContext_ *context, double barrier)
{
    if (!(barrier > 0.0))
        return -1;
    context->puzzle_contrast_barrier_for_cropping = barrier;
    return 0;
}

int sig_set_max_cropping_ratio(PuzzleContext_ *context, double ratio)
{
    if (!(ratio > 0.0))
        return -1;
    context->puzzle_max_cropping_ratio = ratio;
    return 0;
}

int sig_set_autocrop(PuzzleContext_ *context, int enable)
{
    context->puzzle_enable_autocrop = enable != 0 ? 1 : 0;
    return 0;
}

void sig_fatal_report(const char *unit, int line)
{
    std::fprintf(stderr, "*BUG* File: [%s] Line: [%d]\n", unit, line);
    std::abort();
}
