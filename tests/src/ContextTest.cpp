/*
 * Checks that sig_context_init gives a context known values, that the setters either store their
 * argument and return 0 or return -1 and change nothing, and that SIG_CHECK_CONTEXT ends the
 * process on a context without its magic number. The setter checks are driven by a table: a
 * SetterCase row carries a call, the result it must give and, for an accepted value, a test of the
 * stored field. Each row starts from a newly initialised context, so the rows do not depend on
 * their order.
 */
#include "src/context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

TEST(Context, InitWritesTheDefaults)
{
    SigContext_ context{};
    sig_context_init(&context);
    EXPECT_EQ(context.max_width, 3000u);
    EXPECT_EQ(context.max_height, 3000u);
    EXPECT_EQ(context.lambdas, 9u);
    EXPECT_EQ(context.p_ratio, 2.0);
    EXPECT_EQ(context.noise_cutoff, 2.0);
    EXPECT_EQ(context.contrast_barrier_for_cropping, 0.05);
    EXPECT_EQ(context.max_cropping_ratio, 0.25);
    EXPECT_EQ(context.enable_autocrop, 1);
    EXPECT_EQ(context.magic, 0xDEADBEEFu);
}

// expected decides how a row is judged. With 0, stored is called and must return true; with -1,
// stored stays a null function, which would throw if called, and the context is compared with its
// earlier copy instead.
struct SetterCase {
    const char *name;
    std::function<int(SigContext_ *)> set;
    std::function<bool(const SigContext_ &)> stored;
    int expected;
};

class Setters : public ::testing::TestWithParam<SetterCase> {};

TEST_P(Setters, StoreOrRejectLeavingTheFieldAsItWas)
{
    SigContext_ context{};
    sig_context_init(&context);
    // The copy is taken after initialisation, so a rejected call is compared with the defaults
    // across the whole struct. A setter that refused its value but touched some other field would
    // fail too.
    const SigContext_ before = context;
    EXPECT_EQ(GetParam().set(&context), GetParam().expected);
    if (GetParam().expected == 0)
        EXPECT_TRUE(GetParam().stored(context));
    else
        EXPECT_EQ(std::memcmp(&context, &before, sizeof context), 0);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    All, Setters,
    ::testing::Values(
        SetterCase{"WidthZeroRejected", [](auto *c) { return sig_set_max_width(c, 0); }, nullptr, -1},
        SetterCase{"Width", [](auto *c) { return sig_set_max_width(c, 10000); },
                   [](const auto &c) { return c.max_width == 10000u; }, 0},
        SetterCase{"HeightZeroRejected", [](auto *c) { return sig_set_max_height(c, 0); }, nullptr, -1},
        // Larger sides than these could make a picture within the limits
        // that the luminance map and its 32-bit counts cannot hold.
        SetterCase{"WidthAtTheLargestSide", [](auto *c) { return sig_set_max_width(c, kSigLargestSide); },
                   [](const auto &c) { return c.max_width == kSigLargestSide; }, 0},
        SetterCase{"WidthOverTheLargestSideRejected", [](auto *c) { return sig_set_max_width(c, kSigLargestSide + 1); },
                   nullptr, -1},
        SetterCase{"HeightOverTheLargestSideRejected", [](auto *c) { return sig_set_max_height(c, 65535); },
                   nullptr, -1},
        SetterCase{"LambdasZeroRejected", [](auto *c) { return sig_set_lambdas(c, 0); }, nullptr, -1},
        // One grid point has no neighbour to differ from: no signature.
        SetterCase{"LambdasOneRejected", [](auto *c) { return sig_set_lambdas(c, 1); }, nullptr, -1},
        SetterCase{"Lambdas", [](auto *c) { return sig_set_lambdas(c, 11); },
                   [](const auto &c) { return c.lambdas == 11u; }, 0},
        SetterCase{"PRatioBelowOneRejected", [](auto *c) { return sig_set_p_ratio(c, 0.5); }, nullptr, -1},
        SetterCase{"PRatioOne", [](auto *c) { return sig_set_p_ratio(c, 1.0); },
                   [](const auto &c) { return c.p_ratio == 1.0; }, 0},
        SetterCase{"NoiseCutoffAnyValue", [](auto *c) { return sig_set_noise_cutoff(c, -3.5); },
                   [](const auto &c) { return c.noise_cutoff == -3.5; }, 0},
        SetterCase{"BarrierZeroRejected", [](auto *c) { return sig_set_contrast_barrier_for_cropping(c, 0.0); },
                   nullptr, -1},
        SetterCase{"Barrier", [](auto *c) { return sig_set_contrast_barrier_for_cropping(c, 5.0); },
                   [](const auto &c) { return c.contrast_barrier_for_cropping == 5.0; }, 0},
        SetterCase{"CropRatioNegativeRejected", [](auto *c) { return sig_set_max_cropping_ratio(c, -0.1); },
                   nullptr, -1},
        SetterCase{"CropRatioOfTheWholeAxis", [](auto *c) { return sig_set_max_cropping_ratio(c, 1.0); },
                   [](const auto &c) { return c.max_cropping_ratio == 1.0; }, 0},
        SetterCase{"CropRatioOverTheWholeAxisRejected", [](auto *c) { return sig_set_max_cropping_ratio(c, 1e30); },
                   nullptr, -1},
        SetterCase{"AutocropAnyNonzeroIsOne", [](auto *c) { return sig_set_autocrop(c, 7); },
                   [](const auto &c) { return c.enable_autocrop == 1; }, 0},
        SetterCase{"AutocropOff", [](auto *c) { return sig_set_autocrop(c, 0); },
                   [](const auto &c) { return c.enable_autocrop == 0; }, 0}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST(ContextDeathTest, BrokenMagicIsReportedAsABug)
{
    // The context is zeroed but not initialised, so magic is 0 instead of 0xDEADBEEF. EXPECT_DEATH
    // runs the check in a child process, which leaves the test program alive, and matches the
    // pattern against what the child wrote to standard error.
    SigContext_ context{};
    EXPECT_DEATH(SIG_CHECK_CONTEXT(&context), "\\*BUG\\* File: \\[.*\\] Line: \\[[0-9]+\\]");
}
