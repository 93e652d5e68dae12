#include "engine/EngSignatureProjection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>

namespace {

// The directions are found by subspace iteration: a few more vectors than
// kept, so that the kept ones settle sooner, and a fixed number of rounds.
// How well they settle only decides how much the codes tell, never whether
// the bound holds.
constexpr int kSpareDirections = 8;
constexpr int kRounds = 8;
constexpr unsigned kSeed = 1;
// A code's unit is this fraction of the largest spread (standard deviation)
// along a direction: the leading coordinates use most of the codes' range,
// and the rare coordinate beyond it is clamped, which can only lower a bound.
constexpr double kUnitsPerDeviation = 32;
constexpr long kCodeReach = EngSignatureProjection::kCodeCentre - 1;

using Matrix = std::vector<double>; // rows one after the other

// The covariance of the sample, entries by entries. Signature entries are
// small integers, so the products are summed exactly on 32-bit integers (at
// most 4 a sample), over one half of the symmetric matrix.
Matrix covarianceOf(const std::vector<std::int8_t> &sample, std::size_t entries, std::vector<double> *mean)
{
    const std::size_t count = sample.size() / entries;
    std::vector<std::int32_t> products(entries * entries, 0);
    std::vector<std::int64_t> sums(entries, 0);
    std::vector<std::int32_t> row(entries);
    for (std::size_t s = 0; s < count; ++s) {
        const std::int8_t *x = sample.data() + s * entries;
        for (std::size_t j = 0; j < entries; ++j)
            row[j] = x[j];
        for (std::size_t i = 0; i < entries; ++i) {
            sums[i] += x[i];
            if (x[i] == 0)
                continue;
            std::int32_t *into = products.data() + i * entries;
            const std::int32_t weight = x[i];
            for (std::size_t j = i; j < entries; ++j)
                into[j] += weight * row[j];
        }
    }
    mean->assign(entries, 0);
    for (std::size_t i = 0; i < entries; ++i)
        (*mean)[i] = static_cast<double>(sums[i]) / static_cast<double>(count);
    Matrix covariance(entries * entries);
    for (std::size_t i = 0; i < entries; ++i) {
        for (std::size_t j = i; j < entries; ++j) {
            const double value = static_cast<double>(products[i * entries + j]) / static_cast<double>(count)
                - (*mean)[i] * (*mean)[j];
            covariance[i * entries + j] = covariance[j * entries + i] = value;
        }
    }
    return covariance;
}

double dot(const double *a, const double *b, std::size_t length)
{
    double sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum += a[i] * b[i];
    return sum;
}

// Modified Gram-Schmidt, twice over: orthonormal rows to working precision.
// A row that vanishes (the sample spans fewer directions) becomes zero.
void orthonormalise(Matrix *rows, std::size_t count, std::size_t length)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t r = 0; r < count; ++r) {
            double *row = rows->data() + r * length;
            for (std::size_t earlier = 0; earlier < r; ++earlier) {
                const double *other = rows->data() + earlier * length;
                const double along = dot(row, other, length);
                for (std::size_t i = 0; i < length; ++i)
                    row[i] -= along * other[i];
            }
            const double norm = std::sqrt(dot(row, row, length));
            for (std::size_t i = 0; i < length; ++i)
                row[i] = norm > 0 ? row[i] / norm : 0;
        }
    }
}

// The covariance times each row, in single precision with the rows side by
// side, so that the innermost loop runs along contiguous lanes: the
// directions need not be precise, only orthonormal afterwards.
Matrix times(const std::vector<float> &covariance, const Matrix &rows, std::size_t count, std::size_t length)
{
    std::vector<float> across(length * count); // across[j * count + r] = rows[r][j]
    for (std::size_t r = 0; r < count; ++r)
        for (std::size_t j = 0; j < length; ++j)
            across[j * count + r] = static_cast<float>(rows[r * length + j]);
    std::vector<float> product(length * count, 0);
    for (std::size_t i = 0; i < length; ++i) {
        float *out = product.data() + i * count;
        for (std::size_t j = 0; j < length; ++j) {
            const float weight = covariance[i * length + j];
            const float *in = across.data() + j * count;
            for (std::size_t r = 0; r < count; ++r)
                out[r] += weight * in[r];
        }
    }
    Matrix result(count * length);
    for (std::size_t r = 0; r < count; ++r)
        for (std::size_t i = 0; i < length; ++i)
            result[r * length + i] = product[i * count + r];
    return result;
}

// How far the rows are from orthonormal: by Gershgorin's theorem, no
// eigenvalue of their Gram matrix exceeds 1 plus this, so projecting on them
// lengthens no vector by more than the square root of that.
double gramExcess(const Matrix &rows, std::size_t count, std::size_t length)
{
    double worst = 0;
    for (std::size_t r = 0; r < count; ++r) {
        double excess = 0;
        for (std::size_t c = 0; c < count; ++c) {
            const double product = dot(rows.data() + r * length, rows.data() + c * length, length);
            excess += std::fabs(product - (r == c ? 1.0 : 0.0));
        }
        worst = std::max(worst, excess);
    }
    return worst;
}

} // namespace

EngSignatureProjection EngSignatureProjection::learn(const std::vector<std::int8_t> &sample, std::size_t entries)
{
    std::vector<double> mean;
    const Matrix exact = covarianceOf(sample, entries, &mean);
    const std::vector<float> covariance(exact.begin(), exact.end());

    const std::size_t tried = kDirections + kSpareDirections;
    Matrix rows(tried * entries);
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<double> start(-1, 1);
    for (double &value : rows)
        value = start(random);
    orthonormalise(&rows, tried, entries);
    for (int round = 0; round < kRounds; ++round) {
        rows = times(covariance, rows, tried, entries);
        orthonormalise(&rows, tried, entries);
    }

    // Keep the directions along which the sample spreads most.
    const Matrix spread = times(covariance, rows, tried, entries);
    std::vector<double> variance(tried);
    for (std::size_t r = 0; r < tried; ++r)
        variance[r] = dot(rows.data() + r * entries, spread.data() + r * entries, entries);
    std::vector<std::size_t> order(tried);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return variance[a] > variance[b]; });

    EngSignatureProjection projection;
    projection._entries = entries;
    Matrix kept(kDirections * entries);
    projection._columns.resize(entries * kDirections);
    // The directions are what single precision keeps of them: the stretch
    // is measured on those.
    for (int k = 0; k < kDirections; ++k) {
        const double *row = rows.data() + order[k] * entries;
        for (std::size_t j = 0; j < entries; ++j) {
            const float weight = static_cast<float>(row[j]);
            projection._columns[j * kDirections + k] = weight;
            kept[k * entries + j] = weight;
        }
        projection._centres[k] = dot(kept.data() + k * entries, mean.data(), entries);
    }
    const double widest = std::sqrt(std::max(0.0, variance[order[0]]));
    projection._unit = widest > 0 ? widest / kUnitsPerDeviation : 1;
    projection._stretch = std::sqrt(1 + gramExcess(kept, kDirections, entries));
    return projection;
}

EngSignatureProjection::Codes EngSignatureProjection::codes(const std::int8_t *signature) const
{
    // Entry by entry (many entries are 0, and the rest small integers), all
    // directions at once on vectors of four floats, which every processor of
    // the platform has: each direction's sum still adds its terms in entry
    // order, so the rounding is as described above.
    using Lanes = float __attribute__((vector_size(16)));
    constexpr int kPerLanes = sizeof(Lanes) / sizeof(float);
    static_assert(kDirections % kPerLanes == 0, "the directions fill whole vectors");
    Lanes along[kDirections / kPerLanes] = {};
    for (std::size_t j = 0; j < _entries; ++j) {
        const float entry = signature[j];
        if (entry == 0)
            continue;
        const float *column = _columns.data() + j * kDirections;
        for (int part = 0; part < kDirections / kPerLanes; ++part) {
            Lanes weights;
            std::memcpy(&weights, column + part * kPerLanes, sizeof weights);
            along[part] += entry * weights;
        }
    }
    Codes codes{};
    for (int k = 0; k < kDirections; ++k) {
        const double coordinate = along[k / kPerLanes][k % kPerLanes];
        const long units = std::clamp(std::lround((coordinate - _centres[k]) / _unit), -kCodeReach, kCodeReach);
        codes[k] = static_cast<std::uint8_t>(kCodeCentre + units);
    }
    return codes;
}
