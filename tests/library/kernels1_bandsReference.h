// Test support for the band values: the bands of a range worked out apart from the library, by the
// mirror image alone and as the bands of a long record.
#pragma once

#include "tests/library/kernels1_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace kernels1 {

// The band (1: up to 1 Hz, 2: 1-30 Hz, 3: 30-200 Hz, 0: none) of line j of the cosine transform of a
// range of v rows at `rate` carried on to P rows: the band of the nearest line of the v rows' own
// cosine transform (j x v / P, a half rounded up), which holds lines up to 2L for the spectrum lines
// up to L the band holds (L the whole part of the edge over rate / v).
inline int cosineLineBand(int64_t j, int64_t v, int64_t P, double rate)
{
    const double step = rate / static_cast<double>(v);
    const auto L1 = static_cast<int64_t>(1.0 / step), L30 = static_cast<int64_t>(30.0 / step),
               L200 = static_cast<int64_t>(200.0 / step);
    const auto nearest = static_cast<int64_t>(std::floor(static_cast<double>(j * v) / P + 0.5));
    return nearest <= 2 * L1 ? 1 : nearest <= 2 * L30 ? 2 : nearest <= 2 * L200 ? 3 : 0;
}

// The band values of the range x by its mirror image alone, worked out apart: its v rows carried on
// to P rows (the power of two at or above v) by their mirror image, and those followed by themselves
// reversed, 2P rows that repeat without a jump; the transform of those with every line outside a
// band cleared, and back. Line j lies at j x rate / 2P Hz and goes to the band of the nearest line
// of the v rows' own cosine transform (j x v / P, a half rounded up), which holds lines up to 2L for
// the spectrum lines up to L the band holds. The bands above 1 Hz are read one period of the first
// line above 30 Hz in from each end (every row of a range shorter than three such periods).
inline std::vector<double> mirrorImageBands(const std::vector<double> &x, int32_t rate)
{
    const auto v = static_cast<int64_t>(x.size());
    int64_t P = 1;
    while (P < v)
        P *= 2;
    const int64_t N = 2 * P;
    std::vector<double> re(static_cast<std::size_t>(N)), im(re.size(), 0.0);
    for (int64_t i = 0; i < P; ++i) {
        const double y = x[static_cast<std::size_t>(i < v ? i : 2 * v - 1 - i)];
        re[static_cast<std::size_t>(i)] = y;
        re[static_cast<std::size_t>(N - 1 - i)] = y;
    }
    ReferenceFFT(re.data(), im.data(), static_cast<int32_t>(N), 1, static_cast<int32_t>(N));
    auto bandOf = [&](int64_t j) { return cosineLineBand(j, v, P, rate); };
    int64_t edge = 1;
    while (edge < P && bandOf(edge) != 3)
        ++edge;
    const auto period = static_cast<int64_t>(std::ceil(2.0 * static_cast<double>(P) / static_cast<double>(edge)));
    const int64_t margin = period > v / 3 ? 0 : period;
    std::vector<double> values(4, 0.0);
    for (int b = 1; b <= 3; ++b) {
        std::vector<double> r(re.size(), 0.0), i(re.size(), 0.0);
        for (int64_t j = 0; j < P; ++j)
            if (bandOf(j) == b)
                for (int64_t k : {j, (N - j) % N}) {
                    r[static_cast<std::size_t>(k)] = re[static_cast<std::size_t>(k)];
                    i[static_cast<std::size_t>(k)] = im[static_cast<std::size_t>(k)];
                }
        ReferenceFFT(r.data(), i.data(), static_cast<int32_t>(N), -1, static_cast<int32_t>(N));
        const int64_t from = b == 1 ? 0 : margin, to = b == 1 ? v : v - margin;
        const auto [lo, hi] = std::minmax_element(r.begin() + from, r.begin() + to);
        values[static_cast<std::size_t>(b)] = (*hi - *lo) / static_cast<double>(N);
    }
    return values;
}


// The brick-wall bands (up to 1 Hz, above 1 to below 30 Hz, above 30 to below 200 Hz; elements 1..3)
// of the long record x, which repeats itself, row by row: its transform with every line outside a
// band cleared, and back.
inline std::vector<std::vector<double>> longRecordBandSignals(const std::vector<double> &x, double rate)
{
    const auto N = static_cast<int64_t>(x.size());
    std::vector<double> re = x, im(x.size(), 0.0);
    ReferenceFFT(re.data(), im.data(), static_cast<int32_t>(N), 1, static_cast<int32_t>(N));
    std::vector<std::vector<double>> bands(4);
    for (int b = 1; b <= 3; ++b) {
        std::vector<double> r(re.size(), 0.0), i(re.size(), 0.0);
        for (int64_t k = 1; k < N / 2; ++k) {
            const double f = static_cast<double>(k) * rate / static_cast<double>(N);
            if (b == 1 ? f <= 1.0 : b == 2 ? f > 1.0 && f < 30.0 : f > 30.0 && f < 200.0)
                for (int64_t j : {k, N - k}) {
                    r[static_cast<std::size_t>(j)] = re[static_cast<std::size_t>(j)];
                    i[static_cast<std::size_t>(j)] = im[static_cast<std::size_t>(j)];
                }
        }
        ReferenceFFT(r.data(), i.data(), static_cast<int32_t>(N), -1, static_cast<int32_t>(N));
        for (double &y : r)
            y /= static_cast<double>(N);
        bands[static_cast<std::size_t>(b)] = std::move(r);
    }
    return bands;
}

// The swings of those bands over the record's rows first .. first + count - 1 (from 0).
inline std::vector<double> longRecordBands(const std::vector<double> &x, double rate, int64_t first, int64_t count)
{
    const std::vector<std::vector<double>> bands = longRecordBandSignals(x, rate);
    std::vector<double> values(4, 0.0);
    for (int b = 1; b <= 3; ++b) {
        const auto &band = bands[static_cast<std::size_t>(b)];
        const auto [lo, hi] = std::minmax_element(band.begin() + first, band.begin() + first + count);
        values[static_cast<std::size_t>(b)] = *hi - *lo;
    }
    return values;
}

} // namespace kernels1
