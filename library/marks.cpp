// Tachometer marks, resampling to whole revolutions and the circular shift of one channel.
#include "library/Varnetrix.h"
#include "library/kernelThreads.h"
#include "library/kernelmath.h"

#include <array>
#include <cstdlib>
#include <mutex>

using namespace kernelmath;

namespace {

constexpr int32_t TypeTachometer = 3;
constexpr int32_t MaxMarks = 9999;
// Capacity of the caller's marks array.
constexpr int32_t MarksCapacity = 10001;

// One column of the matrix on its way through CutSignal or ShiftSignal. The program calls the
// kernels from one thread; the lock only keeps a stray second caller from sharing the buffer.
int16_t workBuffer[MatrixRows];
std::mutex workBufferLock;

// The tachometer column, gathered once per call of Otmetchick so that the search for the pulses
// runs through two bytes a row instead of a whole row of the matrix; guarded like workBuffer.
int16_t tachometerBuffer[MatrixRows];
std::mutex tachometerBufferLock;

// Rows from which the column is gathered in stripes side by side.
constexpr int32_t RowsWorthThreads = 1 << 16;

struct ColumnStatistics {
    int32_t hi = 0;
    int32_t lo = 0;
    int64_t sum = 0;
};

// Copies column c of rows [0, rows) into out, with its largest and smallest code and its sum
// (integers: the stripes' values give those of the whole).
ColumnStatistics gatherColumn(const int16_t *samples, int32_t rows, int32_t c, int16_t *out)
{
    const int parts = rows >= RowsWorthThreads ? vnx::kernelThreads() : 1;
    std::array<ColumnStatistics, vnx::kMaxThreads> partStatistics{};
    vnx::runParts(parts, [&](int k) {
        const auto [from, to] = vnx::partBounds(rows, parts, k);
        if (from >= to)
            return;
        ColumnStatistics st;
        st.hi = st.lo = code(samples, static_cast<int32_t>(from), c);
        for (int64_t r = from; r < to; ++r) {
            const int32_t x = code(samples, static_cast<int32_t>(r), c);
            out[r] = static_cast<int16_t>(x);
            st.hi = x > st.hi ? x : st.hi;
            st.lo = x < st.lo ? x : st.lo;
            st.sum += x;
        }
        partStatistics[static_cast<std::size_t>(k)] = st;
    });
    ColumnStatistics all;
    if (rows > 0) {
        all.hi = all.lo = out[0];
        for (int k = 0; k < parts; ++k) {
            const ColumnStatistics &st = partStatistics[static_cast<std::size_t>(k)];
            all.hi = st.hi > all.hi ? st.hi : all.hi;
            all.lo = st.lo < all.lo ? st.lo : all.lo;
            all.sum += st.sum;
        }
    }
    return all;
}

} // namespace

VARNETRIX_API int32_t Otmetchick(const int16_t *samples, int32_t n, const int32_t *on, const int32_t *types,
                                 int32_t *markCount, int32_t *marks, int32_t rate, double rpmNominal,
                                 double *rpmStart, double *rpmEnd, int32_t *pctStart, int32_t *pctEnd,
                                 int32_t autoMode, int32_t *level, int32_t *direct, int32_t begin, int32_t end,
                                 int32_t selBegin, int32_t selEnd, int32_t deadTime, int32_t noise)
{
    *rpmStart = 0;
    *rpmEnd = 0;
    *pctStart = 0;
    *pctEnd = 0;
    auto fail = [&](int32_t result) {
        *markCount = 0;
        *rpmStart = 0;
        *rpmEnd = 0;
        *pctStart = 0;
        *pctEnd = 0;
        return result;
    };

    int32_t tach = -1;
    int32_t found = 0;
    for (int32_t c = 0; c < MatrixColumns; ++c) {
        if (on[c] == 1 && types[c] == TypeTachometer && found++ == 0)
            tach = c;
    }
    if (found == 0)
        return fail(1);
    if (found > 1)
        return fail(2);

    const int32_t rows = clampRows(n);
    std::lock_guard<std::mutex> hold(tachometerBufferLock);
    const int16_t *column = tachometerBuffer;
    const ColumnStatistics st = gatherColumn(samples, rows, tach, tachometerBuffer);
    if (autoMode == 1) {
        const int32_t hi = st.hi;
        const int32_t lo = st.lo;
        const double mean = rows > 0 ? static_cast<double>(st.sum) / rows : 0.0;
        if (hi - lo < noise)
            return fail(9);
        *level = lo + (hi - lo) / 2;
        *direct = truncToInt(hi - mean) > truncToInt(mean - lo) ? 1 : -1;
    }

    // One mark per pulse: the first row beyond the level, then a dead time, then the return.
    const int32_t lev = *level;
    const bool up = *direct == 1;
    const int64_t dead = deadTime > 0 ? deadTime : 0;
    auto beyond = [&](int64_t r) {
        const int32_t x = column[r];
        return up ? x > lev : x < lev;
    };
    auto back = [&](int64_t r) {
        const int32_t x = column[r];
        return up ? x < lev : x > lev;
    };
    int32_t count = 0;
    int64_t r = 0;
    while (r < rows) {
        while (r < rows && !beyond(r))
            ++r;
        if (r >= rows)
            break;
        if (count == MaxMarks)
            return fail(3);
        marks[count++] = static_cast<int32_t>(r);
        r += 1 + dead;
        while (r < rows && !back(r))
            ++r;
    }
    if (count == 0)
        return fail(4);
    if (count == 1)
        return fail(5);

    const int32_t lo = selBegin != 0 ? selBegin : begin;
    const int32_t hi = selBegin != 0 ? selEnd : end;
    double start = 0;
    double last = 0;
    for (int32_t k = 0; k + 1 < count; ++k) {
        if (marks[k] >= lo && marks[k + 1] <= hi) {
            start = rate * 60.0 / (marks[k + 1] - marks[k]);
            break;
        }
    }
    for (int32_t l = count - 1; l >= 1; --l) {
        if (marks[l - 1] >= lo && marks[l] <= hi) {
            last = rate * 60.0 / (marks[l] - marks[l - 1]);
            break;
        }
    }

    // A nominal speed of 0 has no percentage; no end speed means nothing to equalise.
    int32_t startPct = 0;
    int32_t endPct = 0;
    if (rpmNominal != 0) {
        startPct = roundHalfUp(start * 100 / rpmNominal);
        endPct = truncToInt(last * 100 / rpmNominal);
    }
    if (last != 0) {
        const int32_t differ = truncToInt(start / last * 100 - 100);
        if (differ >= -1 && differ <= 1)
            last = start;
    }

    if (start > 10000)
        return fail(6);
    if (start > 10 * rpmNominal)
        return fail(7);
    if (last > 10 * rpmNominal)
        return fail(8);

    *markCount = count;
    *rpmStart = start;
    *rpmEnd = last;
    *pctStart = startPct;
    *pctEnd = endPct;
    return 0;
}

VARNETRIX_API int32_t CutSignal(int16_t *samples, int32_t n, const int32_t *on, int32_t markCount,
                                const int32_t *marks, int32_t *revolutions, int32_t *rate, int32_t rateAcq,
                                double *step, double *f1, double rpmNominal, double *duration)
{
    *revolutions = markCount - 1;
    const int32_t rows = clampRows(n);

    // Marks the detection cannot have produced (outside the record, out of order) count as none.
    const bool usable = markCount >= 2 && markCount <= MarksCapacity && rows > 0 && marks[0] >= 0 &&
                        marks[markCount - 1] < rows && marks[markCount - 1] >= marks[0];
    if (!usable) {
        *rate = rateAcq;
        *step = rows > 0 ? static_cast<double>(rateAcq) / rows : 0.0;
        *f1 = rpmNominal * 0.016666666666666666;
        *duration = rateAcq != 0 ? static_cast<double>(rows / rateAcq) : 0.0;
        return 1;
    }

    const int32_t first = marks[0];
    const int32_t lastMark = marks[markCount - 1];
    const double d = static_cast<double>(lastMark + 1 - first) / rows;
    {
        std::lock_guard<std::mutex> hold(workBufferLock);
        for (int32_t c = 0; c < MatrixColumns; ++c) {
            if (on[c] != 1)
                continue;
            double p = first;
            for (int32_t i = 0; i < rows; ++i) {
                int32_t src = truncToInt(p);
                if (src > lastMark) // only rounding in the running sum can get here
                    src = lastMark;
                workBuffer[i] = static_cast<int16_t>(code(samples, src, c));
                p += d;
            }
            for (int32_t i = 0; i < rows; ++i)
                samples[static_cast<std::size_t>(i) * MatrixColumns + c] = workBuffer[i];
        }
    }

    *rate = truncToInt(*rate / d);
    *step = static_cast<double>(*rate) / rows;
    *f1 = *revolutions * *step;
    *duration = *rate != 0 ? static_cast<double>(rows / *rate) : 0.0;
    return 0;
}

VARNETRIX_API int32_t ShiftSignal(int16_t *samples, int32_t n, int32_t ch, int32_t angle, int32_t markCount,
                                  int32_t *cleared)
{
    if (cleared)
        cleared[0] = 0;
    const int32_t rows = clampRows(n);
    if (rows == 0 || ch < 1 || ch > MatrixColumns || markCount < 0)
        return 0;

    const int64_t perRevolution = rows / (static_cast<int64_t>(markCount) + 1);
    // An angle beyond a full turn shifts by the same amount as its remainder.
    const int64_t shift = (std::llabs(angle) * (perRevolution / 360)) % rows;
    if (shift == 0)
        return 0;

    std::lock_guard<std::mutex> hold(workBufferLock);
    const int32_t c = ch - 1;
    for (int32_t i = 0; i < rows; ++i)
        workBuffer[i] = samples[static_cast<std::size_t>(i) * MatrixColumns + c];
    // Row i takes the sample that was shift rows later (angle < 0) or earlier (angle >= 0).
    const int64_t from = angle < 0 ? shift : rows - shift;
    for (int32_t i = 0; i < rows; ++i) {
        int64_t j = i + from;
        if (j >= rows)
            j -= rows;
        samples[static_cast<std::size_t>(i) * MatrixColumns + c] = workBuffer[j];
    }
    return 0;
}
