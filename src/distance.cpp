#include "src/distance.h"

#include "src/kernels.h"

#include <cmath>
#include <cstdlib>

namespace {

// The distance of two signatures with nothing in common (one all zero, the
// other without a strong entry).
constexpr double kUnrelatedDistance = 1.0;

// A jump between no difference and a strong one is what text edges produce;
// the fix for texts makes it weigh 3 instead of 2.
inline int entry_difference(int x, int y, bool fix_for_texts)
{
    constexpr int kTextJump = 3;
    if (fix_for_texts) {
        if ((x == 0 && y == -2) || (x == -2 && y == 0))
            return -kTextJump;
        if ((x == 0 && y == 2) || (x == 2 && y == 0))
            return kTextJump;
    }
    return x - y;
}

double norm_of_squares(std::uint64_t sumOfSquares)
{
    return std::sqrt(static_cast<double>(sumOfSquares));
}

void check_comparable(const SigSignature_ *a, const SigSignature_ *b)
{
    SIG_CHECK(a->sizeof_vec > 0 && a->sizeof_vec == b->sizeof_vec);
}

// The squared norm of the difference, without branches so that it runs on
// vector lanes: the grouping of a scan computes it for every pair it asks
// about. A text jump (0 against +-2, either way round) is a difference of 2
// whose entries multiply to 0; its square 9 is 4 + 5. Entries are in
// {-2 ... 2}, as quantisation makes them, so 16-bit lanes hold every product
// and a block of kBlock entries (at most 21 each) cannot overflow its sum.
[[gnu::always_inline]] inline std::uint64_t squared_difference_of(const std::int8_t *a, const std::int8_t *b,
                                                                  std::uint64_t count, bool fix_for_texts)
{
    constexpr std::int16_t kTextJumpExtra = 3 * 3 - 2 * 2;
    const std::int16_t extra = fix_for_texts ? kTextJumpExtra : 0;
    constexpr std::uint64_t kBlock = 2048;
    std::uint64_t total = 0;
    for (std::uint64_t start = 0; start < count; start += kBlock) {
        const std::uint64_t end = count - start < kBlock ? count : start + kBlock;
        std::uint16_t sum = 0;
        for (std::uint64_t i = start; i < end; ++i) {
            const std::int16_t x = a[i], y = b[i];
            const std::int16_t d = static_cast<std::int16_t>(x - y);
            const std::int16_t square = static_cast<std::int16_t>(d * d);
            const std::int16_t jump = static_cast<std::int16_t>((x * y == 0) & (square == 4));
            sum = static_cast<std::uint16_t>(sum + square + extra * jump);
        }
        total += sum;
    }
    return total;
}

// The plain kernel, which every processor runs, and the same built a second
// time for processors with 256-bit lanes.
std::uint64_t squared_difference_narrow(const std::int8_t *a, const std::int8_t *b, std::uint64_t count,
                                        bool fix_for_texts)
{
    return squared_difference_of(a, b, count, fix_for_texts);
}

#if SIG_VECTOR_KERNELS
__attribute__((target("avx2"))) std::uint64_t squared_difference_wide(const std::int8_t *a, const std::int8_t *b,
                                                                        std::uint64_t count, bool fix_for_texts)
{
    return squared_difference_of(a, b, count, fix_for_texts);
}
#endif

// The squared difference on 256-bit lanes where the processor has them, else plainly.
struct SquaredDifferenceWays {
    enum class Kernel { Wide, Narrow };
    using Function = std::uint64_t (*)(const std::int8_t *, const std::int8_t *, std::uint64_t, bool);
    static constexpr Kernel kFastestFirst[] = {Kernel::Wide, Kernel::Narrow};
    static Function function(Kernel kernel)
    {
        switch (kernel) {
        case Kernel::Wide:
#if SIG_VECTOR_KERNELS
            return __builtin_cpu_supports("avx2") ? squared_difference_wide : nullptr;
#else
            return nullptr;
#endif
        case Kernel::Narrow:
            return squared_difference_narrow;
        }
        return nullptr;
    }
};

std::uint64_t squared_difference(const std::int8_t *a, const std::int8_t *b, std::uint64_t count, bool fix_for_texts)
{
    return SigKernelChoice<SquaredDifferenceWays>::fastest()(a, b, count, fix_for_texts);
}

} // namespace

int sig_signature_difference(const SigContext_ *, SigSignature_ *result, const SigSignature_ *a,
                             const SigSignature_ *b, bool fix_for_texts)
{
    check_comparable(a, b);
    SIG_CHECK(result->sizeof_vec == 0 && result->vec == nullptr);
    const std::uint64_t count = a->sizeof_vec;
    result->vec = static_cast<std::int8_t *>(std::malloc(count));
    if (result->vec == nullptr)
        return -1;
    result->sizeof_vec = count;
    for (std::uint64_t i = 0; i < count; ++i)
        result->vec[i] = static_cast<std::int8_t>(entry_difference(a->vec[i], b->vec[i], fix_for_texts));
    return 0;
}

double sig_signature_norm(const SigContext_ *, const SigSignature_ *signature)
{
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < signature->sizeof_vec; ++i)
        sum += static_cast<std::uint64_t>(signature->vec[i] * signature->vec[i]);
    return norm_of_squares(sum);
}

// The norm of the difference is summed directly rather than through a
// temporary difference record: the same integers, no allocation per pair,
// and so no way for the distance to fail.
double sig_signature_distance(const SigContext_ *context, const SigSignature_ *a, const SigSignature_ *b,
                              bool fix_for_texts)
{
    return sig_signature_distance_with_norms(context, a, b, fix_for_texts, sig_signature_norm(context, a),
                                             sig_signature_norm(context, b));
}

double sig_signature_distance_with_norms(const SigContext_ *, const SigSignature_ *a, const SigSignature_ *b,
                                         bool fix_for_texts, double norm_a, double norm_b)
{
    check_comparable(a, b);
    const std::uint64_t sum = squared_difference(a->vec, b->vec, a->sizeof_vec, fix_for_texts);
    const double norms = norm_a + norm_b;
    // Two pictures without any structure (flat colours) share nothing the
    // signature can show: only their histograms may call them alike.
    if (norms == 0)
        return kUnrelatedDistance;
    return norm_of_squares(sum) / norms;
}
