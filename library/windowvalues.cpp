// Values read straight from the sample matrix: window peaks and means, the per-column display
// envelope of one channel, and the gap check of the runout sensors.
#include "library/Varnetrix.h"
#include "library/kernelThreads.h"
#include "library/kernelmath.h"
#include "library/spectral_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

using namespace kernelmath;

namespace {

constexpr int32_t TypeRunout = 0;
constexpr int32_t OverloadPeak = 8191;
constexpr int32_t EmptyColumn = 65536;
// Constant components are held within this bound so that |code - z| stays a 32-bit value.
constexpr int32_t ZeroCodeBound = 1 << 30;
// Rows summed in 32 bits before the sum moves to 64 bits: 65536 x 32768 still fits.
constexpr int32_t SumBlock = 65536;
// Rows from which the window values are taken in stripes side by side.
constexpr int64_t RowsWorthThreads = int64_t(1) << 16;

// The largest and smallest code and the sum of every column over some rows.
struct ColumnSpans {
    int32_t high[MatrixColumns];
    int32_t low[MatrixColumns];
    int64_t sum[MatrixColumns];
};

// The spans of rows [begin, end) (from 0), and with `copy` channel ch's codes (ch from 0) into
// out[0 .. end - begin): each row is one cache line, read once.
template <bool copy>
inline __attribute__((always_inline)) void columnSpans(const int16_t *samples, int64_t begin, int64_t end,
                                                       int32_t ch, int16_t *out, ColumnSpans &spans)
{
    int32_t high[MatrixColumns], low[MatrixColumns];
    int64_t total[MatrixColumns];
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        high[c] = INT32_MIN;
        low[c] = INT32_MAX;
        total[c] = 0;
    }
    for (int64_t b = begin; b < end; b += SumBlock) {
        const int64_t e = std::min<int64_t>(end, b + SumBlock);
        int32_t part[MatrixColumns] = {};
        for (int64_t r = b; r < e; ++r) {
            const int16_t *row = samples + r * MatrixColumns;
            for (int32_t c = 0; c < MatrixColumns; ++c) {
                const int32_t v = row[c];
                high[c] = high[c] > v ? high[c] : v;
                low[c] = low[c] < v ? low[c] : v;
                part[c] += v;
            }
            if constexpr (copy)
                out[r - begin] = row[ch];
        }
        for (int32_t c = 0; c < MatrixColumns; ++c)
            total[c] += part[c];
    }
    std::copy(high, high + MatrixColumns, spans.high);
    std::copy(low, low + MatrixColumns, spans.low);
    std::copy(total, total + MatrixColumns, spans.sum);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(VARNETRIX_NO_CLONES)
__attribute__((target_clones("avx2", "default")))
#endif
void spansOnly(const int16_t *samples, int64_t begin, int64_t end, ColumnSpans &spans)
{
    columnSpans<false>(samples, begin, end, 0, nullptr, spans);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(VARNETRIX_NO_CLONES)
__attribute__((target_clones("avx2", "default")))
#endif
void spansAndCopy(const int16_t *samples, int64_t begin, int64_t end, int32_t ch, int16_t *out, ColumnSpans &spans)
{
    columnSpans<true>(samples, begin, end, ch, out, spans);
}

// Spans that hold no row yet.
ColumnSpans noRows()
{
    ColumnSpans spans;
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        spans.high[c] = INT32_MIN;
        spans.low[c] = INT32_MAX;
        spans.sum[c] = 0;
    }
    return spans;
}

// `more`'s rows added to `all`.
void merge(ColumnSpans &all, const ColumnSpans &more)
{
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        all.high[c] = std::max(all.high[c], more.high[c]);
        all.low[c] = std::min(all.low[c], more.low[c]);
        all.sum[c] += more.sum[c];
    }
}

// The spans of rows [begin, end) (from 0) in stripes side by side, added to `all` (rows there
// already count); with `out`, channel ch's codes (ch from 0) into out[0 .. end - begin).
void addSpans(const int16_t *samples, int64_t begin, int64_t end, int32_t ch, int16_t *out, ColumnSpans &all)
{
    if (end <= begin)
        return;
    const int64_t rows = end - begin;
    const int parts = rows >= RowsWorthThreads ? vnx::kernelThreads() : 1;
    std::array<ColumnSpans, vnx::kMaxThreads> partSpans;
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(rows, parts, k);
        ColumnSpans &spans = partSpans[static_cast<std::size_t>(k)];
        if (out)
            spansAndCopy(samples, begin + from, begin + to, ch, out + from, spans);
        else
            spansOnly(samples, begin + from, begin + to, spans);
    });
    for (int k = 0; k < parts; ++k)
        merge(all, partSpans[static_cast<std::size_t>(k)]);
}

int32_t saturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// The window values of the channels that are on, from the spans of the window's `count` rows, the
// last of them row `lastRow` (from 1): the largest distance from the constant component is that of
// one of the two extremes.
void windowValuesOf(const ColumnSpans &spans, int64_t count, const int16_t *samples, int32_t lastRow,
                    const int32_t *on, const int32_t *zeroCode, int32_t *peak, int32_t *mean, int32_t *lastValue)
{
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        if (on[c] != 1)
            continue;
        const int32_t z = std::clamp(zeroCode[c], -ZeroCodeBound, ZeroCodeBound);
        peak[c] = std::max(spans.high[c] - z, z - spans.low[c]);
        mean[c] = static_cast<int32_t>(spans.sum[c] / count);
        lastValue[c] = saturate(static_cast<int64_t>(code(samples, lastRow - 1, c)) - zeroCode[c]);
    }
}

} // namespace

VARNETRIX_API int32_t AccountSignalMax(const int16_t *samples, int32_t first, int32_t last, int32_t *peak,
                                       const int32_t *on, const int32_t *zeroCode, int32_t *mean,
                                       int32_t *lastValue)
{
    if (first < 1)
        first = 1;
    if (last > MatrixRows)
        last = MatrixRows;
    if (last < first)
        return 0;

    // A long window is walked in stripes of rows side by side; the largest and smallest codes and
    // the sums (integers) of the stripes give those of the whole.
    ColumnSpans spans = noRows();
    addSpans(samples, first - 1, last, 0, nullptr, spans);
    windowValuesOf(spans, static_cast<int64_t>(last) - first + 1, samples, last, on, zeroCode, peak, mean,
                   lastValue);
    return 0;
}

VARNETRIX_API int32_t AccountWindowValues(int32_t selBegin, int32_t selEnd, int32_t begin, int32_t end,
                                          int32_t capacity, int32_t n, const int16_t *samples, uint32_t channels,
                                          int32_t *zeroCode, const int32_t *types, int32_t constFlag,
                                          int32_t markCount, const int32_t *marks, int32_t first, int32_t last,
                                          int32_t *peak, const int32_t *on, int32_t *mean, int32_t *lastValue,
                                          int32_t ch, int16_t *out, int32_t room, int32_t *count, int32_t *fitted)
{
    if (count)
        *count = 0;
    if (fitted)
        *fitted = 0;
    if (!samples || !zeroCode || !types || capacity <= 0 || !peak || !on || !mean || !lastValue)
        return 0;
    const int64_t held = std::clamp<int64_t>(n, 0, capacity);
    const spectral::RevolutionRange range = spectral::analysedRange(selBegin, selEnd, begin, end, held, markCount, marks);
    const int64_t rangeRows = int64_t(range.stop) - range.start + 1;
    const int32_t from = std::max(first, 1);
    const int32_t to = std::min(last, MatrixRows);
    // A range reaching past the window's rows (or none): the steps one after the other, nothing copied.
    if (rangeRows < 1 || range.start < from || range.stop > to) {
        AccountZeroCodes(selBegin, selEnd, begin, end, capacity, n, samples, channels, zeroCode, types, constFlag,
                         markCount, marks);
        AccountSignalMax(samples, first, last, peak, on, zeroCode, mean, lastValue);
        return 0;
    }
    const bool copy = count && out && ch >= 1 && ch <= 32 && rangeRows <= room;

    // The window's rows before the range, the range's (whose sums give the constant components), and
    // those after it.
    ColumnSpans before = noRows(), inRange = noRows(), after = noRows();
    addSpans(samples, from - 1, range.start - 1, 0, nullptr, before);
    addSpans(samples, range.start - 1, range.stop, ch - 1, copy ? out : nullptr, inRange);
    addSpans(samples, range.stop, to, 0, nullptr, after);
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        if (!(channels & (uint32_t(1) << c)))
            continue;
        zeroCode[c] = spectral::constantComponent(types[c], constFlag, inRange.sum[c], rangeRows);
    }
    ColumnSpans window = before;
    merge(window, inRange);
    merge(window, after);
    windowValuesOf(window, int64_t(to) - from + 1, samples, to, on, zeroCode, peak, mean, lastValue);
    if (copy) {
        *count = static_cast<int32_t>(rangeRows);
        if (fitted)
            *fitted = !range.byMarks && rangeRows > 16 ? 1 : 0;
    }
    return 0;
}

namespace {

// The screen row of a code of one channel: y = a - b * (code * 1.25 - zg), truncated, within the
// 32-bit range. It never decreases as the code decreases when b >= 0, never increases when b < 0.
struct RowMapping {
    double a = 0;
    double b = 0;
    double zg = 0;
    bool valid = false;

    RowMapping(int32_t y0, double yScale, int32_t index, const float *ku, const int32_t *zero, const int32_t *range,
               const int32_t *zeroCode)
    {
        static constexpr double Gain[4] = {1, 4, 16, 64};
        const int32_t rangeCode = range[index];
        zg = zero[index] * (rangeCode >= 0 && rangeCode <= 3 ? Gain[rangeCode] : 1.0);
        const double k = ku[index];
        a = y0 + yScale * zeroCode[index] * 1.25 / k;
        b = yScale / k;
        // An uncalibrated channel (ku 0) or a scale without a value has no screen rows.
        valid = std::isfinite(a) && std::isfinite(b);
    }
    int32_t row(int32_t code) const
    {
        const double v = a - b * (code * 1.25 - zg);
        return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    }
};

// The column of sample s: (s - first) x xStep with the fraction dropped, a product and not a
// running sum (so that ten samples of step 0.1 fill exactly one column), kept on the picture.
struct ColumnMapping {
    int32_t first;
    double xStep;
    int32_t width;

    int32_t column(int64_t s) const
    {
        const double p = static_cast<double>(s - first) * xStep;
        return p >= width - 1 ? width - 1 : (p >= 0 ? static_cast<int32_t>(p) : 0);
    }
};

// One sample's row into its column's pair (highest row, lowest row), both EmptyColumn at first: a
// row above the highest becomes the highest; else a row below the lowest becomes the lowest (and
// the highest too while the column has none).
inline void addRow(int32_t *pair, int32_t y)
{
    int32_t &maxRow = pair[0];
    int32_t &minRow = pair[1];
    if (y > maxRow) {
        maxRow = y;
    } else if (y < minRow) {
        minRow = y;
        if (maxRow == EmptyColumn)
            maxRow = y;
    }
}

} // namespace

VARNETRIX_API int32_t AccountDataBuildSignal(int32_t width, int32_t y0, double xStep, double yScale, int32_t index,
                                             const int16_t *samples, int32_t n, int32_t first, int32_t last,
                                             const float *ku, const int32_t *zero, const int32_t *range,
                                             const int32_t *zeroCode, int32_t *envelope)
{
    if (width < 1)
        return 0;
    std::fill(envelope, envelope + 2 * static_cast<std::size_t>(width), EmptyColumn);
    if (index < 0 || index >= MatrixColumns)
        return 0;
    const RowMapping rows(y0, yScale, index, ku, zero, range, zeroCode);
    if (!rows.valid)
        return 0;

    // Samples before the first row or beyond the record are not read; columns stay on the picture.
    const ColumnMapping columns{first, xStep, width};
    const int64_t endSample = std::min<int64_t>(last, clampRows(n));
    for (int64_t s = std::max<int64_t>(first, 1); s <= endSample; ++s)
        addRow(envelope + 2 * static_cast<std::size_t>(columns.column(s)),
               rows.row(code(samples, static_cast<int32_t>(s - 1), index)));
    return 0;
}

namespace {

// A run of neighbouring samples that fall into one column, with the smallest and largest code of
// every channel over it.
struct ColumnRun {
    int32_t column;
    int64_t firstSample;
    int64_t lastSample;
    int16_t low[MatrixColumns];
    int16_t high[MatrixColumns];
};

// The runs of samples [from, to] in order, all 32 channels in one walk over the rows.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(VARNETRIX_NO_CLONES)
__attribute__((target_clones("avx2", "default")))
#endif
void columnRuns(const int16_t *samples, const ColumnMapping &columns, int64_t from, int64_t to,
                std::vector<ColumnRun> &runs)
{
    int64_t s = from;
    while (s <= to) {
        ColumnRun run;
        run.column = columns.column(s);
        run.firstSample = s;
        int16_t low[MatrixColumns], high[MatrixColumns];
        const int16_t *row = samples + (s - 1) * MatrixColumns;
        for (int32_t c = 0; c < MatrixColumns; ++c)
            low[c] = high[c] = row[c];
        for (++s; s <= to && columns.column(s) == run.column; ++s) {
            row = samples + (s - 1) * MatrixColumns;
            for (int32_t c = 0; c < MatrixColumns; ++c) {
                low[c] = row[c] < low[c] ? row[c] : low[c];
                high[c] = row[c] > high[c] ? row[c] : high[c];
            }
        }
        run.lastSample = s - 1;
        std::copy(low, low + MatrixColumns, run.low);
        std::copy(high, high + MatrixColumns, run.high);
        runs.push_back(run);
    }
}

using RunLists = std::vector<std::vector<ColumnRun>>;

// Lists of runs kept from one call to the next, so that a call allocates nothing once the lists
// have grown: a call takes a set (or a new one) and gives it back at its end.
struct KeptRunLists {
    std::unique_ptr<RunLists> lists;

    KeptRunLists()
    {
        std::lock_guard hold(lock());
        if (spare().empty()) {
            lists = std::make_unique<RunLists>();
        } else {
            lists = std::move(spare().back());
            spare().pop_back();
        }
    }
    ~KeptRunLists()
    {
        std::lock_guard hold(lock());
        try {
            spare().push_back(std::move(lists));
        } catch (const std::bad_alloc &) {
            // No room to keep them: they go, and a later call makes new ones.
        }
    }
    KeptRunLists(const KeptRunLists &) = delete;
    KeptRunLists &operator=(const KeptRunLists &) = delete;

    static std::mutex &lock()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::unique_ptr<RunLists>> &spare()
    {
        static std::vector<std::unique_ptr<RunLists>> lists;
        return lists;
    }
};

// A run's samples of one channel into its column's pair, as one sample after the other would put
// them. The mapping is monotonic, so the rows of the run lie between the rows of its extreme
// codes: into a column still empty go the highest of them and the lowest of those below
// EmptyColumn (none: EmptyColumn), as the samples one by one would leave it unless one of them
// lands on EmptyColumn itself. When EmptyColumn lies between the extremes, or the column already
// holds rows, the samples go in one by one.
void addRun(int32_t *pair, const ColumnRun &run, const RowMapping &rows, const int16_t *samples, int32_t index)
{
    const int32_t y1 = rows.row(run.low[index]);
    const int32_t y2 = rows.row(run.high[index]);
    const int32_t highest = std::max(y1, y2);
    const int32_t lowest = std::min(y1, y2);
    if (pair[0] == EmptyColumn && pair[1] == EmptyColumn && !(lowest <= EmptyColumn && EmptyColumn <= highest)) {
        pair[0] = highest;
        pair[1] = lowest < EmptyColumn ? lowest : EmptyColumn;
        return;
    }
    for (int64_t s = run.firstSample; s <= run.lastSample; ++s)
        addRow(pair, rows.row(code(samples, static_cast<int32_t>(s - 1), index)));
}

} // namespace

VARNETRIX_API int32_t AccountDataBuildSignals(int32_t width, int32_t count, const int32_t *indexes, const int32_t *y0s,
                                              double xStep, const double *yScales, const int16_t *samples, int32_t n,
                                              int32_t first, int32_t last, const float *ku, const int32_t *zero,
                                              const int32_t *range, const int32_t *zeroCode, int32_t *envelopes)
{
    if (width < 1 || count < 1)
        return 0;
    const std::size_t pairs = 2 * static_cast<std::size_t>(width);
    std::fill(envelopes, envelopes + pairs * static_cast<std::size_t>(count), EmptyColumn);
    const int64_t from = std::max<int64_t>(first, 1);
    const int64_t to = std::min<int64_t>(last, clampRows(n));
    if (to < from)
        return 0;

    // The runs of every column, in stripes of rows side by side; a column cut by a stripe's edge
    // comes as two runs, one after the other, and is joined again.
    const ColumnMapping columns{first, xStep, width};
    const int64_t sampleCount = to - from + 1;
    const int parts = sampleCount >= RowsWorthThreads ? vnx::kernelThreads() : 1;
    // The lists, each with room for a run per column its stripe reaches, made here: a part only
    // fills its own. Without the memory for them, each envelope is made as AccountDataBuildSignal
    // makes it, which needs none, and is the same.
    std::optional<KeptRunLists> kept;
    try {
        kept.emplace();
        RunLists &lists = *kept->lists;
        if (lists.size() < static_cast<std::size_t>(parts))
            lists.resize(static_cast<std::size_t>(parts));
        for (int k = 0; k < parts; ++k) {
            std::vector<ColumnRun> &list = lists[static_cast<std::size_t>(k)];
            list.clear();
            const auto [a, b] = vnx::partBounds(sampleCount, parts, k);
            if (a < b)
                list.reserve(static_cast<std::size_t>(columns.column(from + b - 1)) + 2
                             - static_cast<std::size_t>(std::min(columns.column(from + a), columns.column(from + b - 1))));
        }
    } catch (const std::bad_alloc &) {
        for (int32_t k = 0; k < count; ++k)
            AccountDataBuildSignal(width, y0s[k], xStep, yScales[k], indexes[k], samples, n, first, last, ku, zero,
                                   range, zeroCode, envelopes + pairs * static_cast<std::size_t>(k));
        return 0;
    }
    RunLists &partRuns = *kept->lists;
    vnx::runParts(parts, [&](int k) {
        const auto [a, b] = vnx::partBounds(sampleCount, parts, k);
        if (a < b)
            columnRuns(samples, columns, from + a, from + b - 1, partRuns[static_cast<std::size_t>(k)]);
    });
    constexpr int32_t Joined = -1; // a run joined to the run before it
    ColumnRun *previous = nullptr;
    for (int k = 0; k < parts; ++k)
        for (ColumnRun &run : partRuns[static_cast<std::size_t>(k)]) {
            if (previous && previous->column == run.column) {
                previous->lastSample = run.lastSample;
                for (int32_t c = 0; c < MatrixColumns; ++c) {
                    previous->low[c] = std::min(previous->low[c], run.low[c]);
                    previous->high[c] = std::max(previous->high[c], run.high[c]);
                }
                run.column = Joined;
            } else {
                previous = &run;
            }
        }
    std::size_t runCount = 0;
    for (int k = 0; k < parts; ++k)
        runCount += partRuns[static_cast<std::size_t>(k)].size();

    // Each channel's envelope from the runs, channels side by side when there are many runs (a run
    // costs a few operations, unless its samples must go in one by one).
    const bool many = runCount * static_cast<std::size_t>(count) >= (std::size_t(1) << 16);
    const int channelParts = many ? std::min(count, vnx::kernelThreads()) : 1;
    vnx::runParts(channelParts, [&](int part) {
        const auto [k0, k1] = vnx::partBounds(count, channelParts, part);
        for (int64_t k = k0; k < k1; ++k) {
            const int32_t index = indexes[k];
            if (index < 0 || index >= MatrixColumns)
                continue;
            const RowMapping rows(y0s[k], yScales[k], index, ku, zero, range, zeroCode);
            if (!rows.valid)
                continue;
            int32_t *envelope = envelopes + pairs * static_cast<std::size_t>(k);
            for (int p = 0; p < parts; ++p)
                for (const ColumnRun &run : partRuns[static_cast<std::size_t>(p)])
                    if (run.column != Joined)
                        addRun(envelope + 2 * static_cast<std::size_t>(run.column), run, rows, samples, index);
        }
    });
    return 0;
}

VARNETRIX_API int32_t ControlClearance(int32_t n, const int16_t *samples, const int32_t *on, const int32_t *types,
                                       const float *ks, const float *ku, int32_t clearance, int32_t *low,
                                       int32_t *high, const int32_t *peak, int32_t minGap, int32_t maxGap)
{
    const int32_t rows = clampRows(n);
    int32_t result = 0;
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        if (on[c] != 1)
            continue;
        if (types[c] == TypeRunout) {
            if (ku[c] == 0 || rows == 0) {
                // No calibration or no samples: no gap to judge.
                low[c] = 0;
                high[c] = 0;
            } else {
                int32_t hi = code(samples, 0, c);
                int32_t lo = hi;
                for (int32_t r = 1; r < rows; ++r) {
                    const int32_t x = code(samples, r, c);
                    hi = x > hi ? x : hi;
                    lo = x < lo ? x : lo;
                }
                const int32_t smallest = truncToInt(clearance - (hi - static_cast<double>(ks[c])) * 1.25 / ku[c]);
                const int32_t largest = truncToInt(clearance - (lo - static_cast<double>(ks[c])) * 1.25 / ku[c]);
                low[c] = smallest < minGap ? 1 : 0;
                high[c] = largest > maxGap ? 1 : 0;
            }
        }
        if (peak[c] >= OverloadPeak)
            result = 1;
    }
    return result;
}
