#include "shell/bandValues.h"

#include "core/libraryBinding.h"
#include "shell/modRecount.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <new>
#include <utility>

namespace bandValues {

namespace {

constexpr int32_t kMatrixRows = 1048576;
// The copy of a channel's rows beside the window's thread from this many rows on; shorter ones take
// less than starting a thread.
constexpr int32_t kRowsCopiedBeside = 1 << 17;
// While the recompute step runs or a protocol is made, values that arrive wait this long.
constexpr int kRetryMs = 20;
// Requests that come faster than the worker computes them (live ticks shorter than the band values
// of a long range): the worker rests twice as long as it computed before it takes the newest, so
// that the ticks have the cores two thirds of the time; never longer than kLongestPace.
constexpr double kRestAfterBusy = 2.0;
// The longest the values of a running measurement wait for their turn, whatever the refresh time,
// and the longest the worker rests.
constexpr double kLongestPace = 1.0;

bool validChannel(int32_t ch)
{
    return ch >= 1 && ch <= 32;
}

uint64_t digest(const int32_t *v, int32_t count)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (int32_t i = 0; i < count; ++i) {
        h ^= static_cast<uint32_t>(v[i]);
        h *= 1099511628211ull;
    }
    return h ^ static_cast<uint64_t>(count);
}

// The rows of the window and the selection together, as far as the record holds them: the range the
// band values analyse lies inside.
std::pair<int32_t, int32_t> rowsRead(const BandValuesKey &k)
{
    int32_t first = std::max(k.begin, 1), last = std::min(k.end, k.n);
    if (k.selBegin > 0 && k.selEnd > 0) {
        first = std::min(first, std::max(k.selBegin, 1));
        last = std::max(last, std::min(k.selEnd, k.n));
    }
    return {first, last};
}

bandworker::Inputs inputsOf(const MeasurementState &s, const BandValuesKey &k, int32_t lines)
{
    bandworker::Inputs in;
    in.ch = k.ch;
    in.ku = kernelKu(s);
    std::copy(s.ChannelType.data(), s.ChannelType.data() + 32, in.types.begin());
    in.begin = k.begin;
    in.end = k.end;
    in.selBegin = k.selBegin;
    in.selEnd = k.selEnd;
    in.n = k.n;
    in.step = k.step;
    in.lines = lines;
    in.rpm = k.rpm;
    in.blockSize = k.blockSize;
    in.marks.assign(s.Marks.data(), s.Marks.data() + std::clamp<int32_t>(s.MarkCount, 0, 10000));
    return in;
}

// The line spacing of the whole analysed range's spectrum and its line count.
std::pair<double, int32_t> spacing(const MeasurementState &s, const BandValuesKey &k)
{
    int32_t start = 0, stop = -1;
    dll::AccountSpectrRange(k.selBegin, k.selEnd, k.begin, k.end, kMatrixRows, k.n, k.markCount, s.Marks.data(), &start,
                            &stop, nullptr, nullptr);
    double step = 0;
    int32_t lines = 0;
    if (stop >= start)
        dll::AccountSpectrLines(s.FreqDesc, stop - start + 1, kMatrixRows, kMatrixRows, &step, &lines);
    return {step, lines};
}

// The requests handed to the worker whose results may still come, with what they were asked for.
struct Outstanding {
    uint64_t id;
    BandValuesKey key;
};
std::deque<Outstanding> &outstanding()
{
    static std::deque<Outstanding> list;
    return list;
}
uint64_t g_nextId = 0;

std::function<void()> &arrivedCall()
{
    static std::function<void()> call;
    return call;
}

// The object on the window's thread that the worker's word goes to; it goes with the application,
// and the worker with it.
QPointer<QObject> g_relay;
std::atomic<bool> g_wordPosted{false};

void arrivedHere();

bandworker::Worker &worker()
{
    static bandworker::Worker w(&dll::AccountVolumeFieldRows, kRestAfterBusy, kLongestPace);
    return w;
}

// Gives the worker somebody to tell on this (the window's) thread, once an application runs.
void relayWord()
{
    if (g_relay || !QCoreApplication::instance())
        return;
    auto *relay = new QObject(QCoreApplication::instance());
    g_relay = relay;
    // The worker ends before the object it tells goes.
    QObject::connect(relay, &QObject::destroyed, [] { worker().stop(); });
    worker().setArrived([relay] {
        if (!g_wordPosted.exchange(true))
            QMetaObject::invokeMethod(relay, &arrivedHere, Qt::QueuedConnection);
    });
}

void arrivedHere()
{
    g_wordPosted = false;
    // Not in the middle of a recompute step (one that lets window events run) nor of a protocol,
    // which reads the values of its own channels: a little later.
    if (modRecount::passRunning() || modValue.ReportRunning) {
        if (g_relay && !g_wordPosted.exchange(true))
            QTimer::singleShot(kRetryMs, g_relay.data(), [] { arrivedHere(); });
        return;
    }
    if (takeArrived() && arrivedCall())
        arrivedCall()();
}

// A result into the state: see takeArrived.
bool apply(const bandworker::Result &r)
{
    auto &list = outstanding();
    const auto it = std::find_if(list.begin(), list.end(), [&](const Outstanding &o) { return o.id == r.id; });
    if (it == list.end())
        return false;
    const BandValuesKey key = it->key;
    list.erase(list.begin(), it + 1); // nothing older can come now
    MeasurementState &s = modValue;
    const int32_t ch = s.FirstChannelActive;
    if (!validChannel(ch) || key.ch != ch)
        return false;
    const BandValuesKey now = keyOf(s, ch);
    if (!key.sameView(now))
        return false;
    const BandValuesHeld &held = s.CurrentBands;
    if (held.known && held.key.sameView(now) && held.key.samples >= key.samples && (held.key == now || key != now))
        return false;
    s.CurrentBands = BandValuesHeld{true, key, r.status, r.max, r.mean};
    return true;
}

} // namespace

BandValuesKey keyOf(const MeasurementState &s, int32_t ch)
{
    BandValuesKey k;
    if (!validChannel(ch))
        return k;
    // Samples of a record no pass has found yet (another record named, the matrix perhaps still
    // holding the one before) are of no tick: 0, which no pass takes.
    k.samples = s.SamplesRecord == s.RecordSerial ? s.SamplesGeneration : 0;
    k.record = s.RecordSerial;
    k.ch = ch;
    k.type = s.ChannelType(ch);
    k.ku = kernelKu(s)[static_cast<std::size_t>(ch - 1)];
    k.begin = s.SignalBegin;
    k.end = windowEndHeld(s);
    k.windowEnd = s.SignalEnd;
    k.selBegin = s.SelectBegin;
    k.selEnd = s.SelectEnd;
    k.n = s.SignalDataN;
    k.rate = s.FreqDesc;
    k.blockSize = s.BlockSizeFFT > 0 ? kMatrixRows : 0;
    k.rpm = s.FreqRotorN;
    k.markCount = std::clamp<int32_t>(s.MarkCount, 0, 10000);
    k.marks = digest(s.Marks.data(), k.markCount);
    k.step = spacing(s, k).first;
    return k;
}

namespace {

// The values held are shown for the view's values now: their own, or while a measurement runs an
// earlier tick's of the same view (of samples a pass found).
bool standsIn(const BandValuesHeld &held, const BandValuesKey &now, bool running)
{
    return held.known && (held.key == now || (running && held.key.samples != 0 && held.key.sameView(now)));
}

} // namespace

ShownBands shown(const MeasurementState &s, bool running)
{
    ShownBands b;
    const int32_t ch = s.FirstChannelActive;
    const BandValuesHeld &held = s.CurrentBands;
    if (!validChannel(ch) || !held.known)
        return b;
    const BandValuesKey now = keyOf(s, ch);
    if (standsIn(held, now, running)) {
        b.pending = false;
        b.result = held.result;
        b.max = held.max;
        b.mean = held.mean;
    }
    return b;
}

Asked &Asked::operator=(Asked &&other) noexcept
{
    submit();
    request_ = std::move(other.request_);
    other.request_.reset();
    copy_ = std::move(other.copy_);
    return *this;
}

Asked::~Asked()
{
    submit();
}

void Asked::submit()
{
    if (!request_)
        return;
    bandworker::Request request = std::move(*request_);
    request_.reset();
    request.column = copy_.take();
    if (request.column.codes.empty()) {
        // No memory for the copy: nothing computed, said at once.
        bandworker::Result none;
        none.id = request.id;
        apply(none);
        return;
    }
    worker().submit(std::move(request));
}

void computeHere(MeasurementState &s, int32_t ch, BandValuesHeld &out, const int16_t *codes, int32_t codesFirst,
                 int32_t codeCount)
{
    const BandValuesKey k = keyOf(s, ch);
    const int32_t lines = spacing(s, k).second;
    const ValueSpectrum v = valueSpectrum(s);
    const std::array<float, 32> ku = kernelKu(s);
    out = BandValuesHeld{};
    out.key = k;
    if (codes)
        out.result = dll::AccountVolumeFieldRows(ch, ku.data(), s.ChannelType.data(), k.begin, k.end, k.selBegin,
                                                 k.selEnd, codes, codesFirst, codeCount, out.max.data(),
                                                 out.mean.data(), k.n, s.SpectrRe.data(), s.SpectrIm.data(), v.saveRe,
                                                 v.saveIm, k.step, lines, k.rpm, k.blockSize, k.markCount,
                                                 s.Marks.data());
    else
        out.result = dll::AccountVolumeField(ch, ku.data(), s.ChannelType.data(), k.begin, k.end, k.selBegin,
                                             k.selEnd, s.SignalData.data(), out.max.data(), out.mean.data(), k.n,
                                             s.SpectrRe.data(), s.SpectrIm.data(), v.saveRe, v.saveIm, k.step, lines,
                                             k.rpm, k.blockSize, k.markCount, s.Marks.data());
    out.known = true;
}

namespace {

// Where the codes the pass's walk copied are those of the range the band values of `k` analyse
// (`rangeCount` codes from its first row on): that first row (from 1), else 0.
int32_t walkedRangeFirst(const MeasurementState &s, const BandValuesKey &k, const int16_t *rangeCodes,
                         int32_t rangeCount)
{
    if (!rangeCodes || rangeCount < 1)
        return 0;
    int32_t start = 0, stop = -1;
    dll::AccountSpectrRange(k.selBegin, k.selEnd, k.begin, k.end, kMatrixRows, k.n, k.markCount, s.Marks.data(),
                            &start, &stop, nullptr, nullptr);
    return start >= 1 && int64_t(stop) - start + 1 == rangeCount ? start : 0;
}

// The request's column: the codes the pass's walk copied where they are those of the range (from
// row `walkedFirst`), else the rows of the window and the selection copied from the matrix.
bandworker::ColumnCopy columnOf(const MeasurementState &s, const BandValuesKey &k, const int16_t *rangeCodes,
                                int32_t walkedFirst, int32_t rangeCount)
{
    if (walkedFirst > 0) {
        try {
            bandworker::Column made;
            made.first = walkedFirst;
            made.codes.assign(rangeCodes, rangeCodes + rangeCount);
            return bandworker::ColumnCopy(std::move(made));
        } catch (const std::bad_alloc &) {
            // No memory for them: nothing computed (said when the request is submitted).
            return bandworker::ColumnCopy(bandworker::Column{});
        }
    }
    const auto [first, last] = rowsRead(k);
    return bandworker::ColumnCopy(s.SignalData.data(), k.ch, first, last, kRowsCopiedBeside);
}

} // namespace

Asked ensure(bool running, const int16_t *rangeCodes, int32_t rangeCount)
{
    Asked a;
    MeasurementState &s = modValue;
    const int32_t ch = s.FirstChannelActive;
    if (!validChannel(ch) || (s.ChannelType(ch) != 0 && s.ChannelType(ch) != 1))
        return a;
    // A measurement that has started (another record) before its first tick has copied anything:
    // the matrix still holds the record before, nothing of the new one to compute yet.
    if (running && s.SamplesRecord != s.RecordSerial)
        return a;
    const BandValuesKey now = keyOf(s, ch);
    if ((s.CurrentBands.known && s.CurrentBands.key == now) || s.BandsAsked == now)
        return a;
    s.BandsAsked = now;
    const auto [first, last] = rowsRead(now);
    const int32_t walkedFirst = walkedRangeFirst(s, now, rangeCodes, rangeCount);
    if (now.type == 0 || (!running && last - first + 1 < kRowsComputedHere)) {
        computeHere(s, ch, s.CurrentBands, walkedFirst > 0 ? rangeCodes : nullptr, walkedFirst, rangeCount);
        return a;
    }
    // Bound on this thread, so that a missing export is reported here and not from the worker.
    int32_t none = 0;
    double noneDouble = 0;
    float noneKu = 0;
    if (dll::AccountVolumeFieldRows(0, &noneKu, &none, 0, 0, 0, 0, nullptr, 0, 0, &none, &none, 0, &noneDouble,
                                    &noneDouble, &noneDouble, &noneDouble, 0, 0, 0, 0, 0, &none)
        != 0) {
        s.CurrentBands = BandValuesHeld{true, now, dll::kNotBound, {}, {}};
        return a;
    }
    relayWord();
    bandworker::Request request;
    request.id = ++g_nextId;
    request.in = inputsOf(s, now, spacing(s, now).second);
    // While a measurement runs and an earlier tick's values of this view stand in, the newest need
    // not come more often than the refresh time brings new samples: the ticks, one a millisecond,
    // keep the cores and the memory between. Values held but not shown (of a window as it stood
    // before the measurement began) leave "…" on the read-outs: those are not kept waiting.
    if (running && standsIn(s.CurrentBands, now, running) && std::isfinite(s.TimeRefresh))
        request.paceSeconds = std::clamp(static_cast<double>(s.TimeRefresh), 0.0, kLongestPace);
    outstanding().push_back({request.id, now});
    a.request_ = std::move(request);
    a.copy_ = columnOf(s, now, rangeCodes, walkedFirst, rangeCount);
    return a;
}

ShownBands forReadOut()
{
    const bool running = modRecount::measurementRunning();
    ensure(running).submit();
    return shown(modValue, running);
}

bool takeArrived()
{
    bool changed = false;
    while (const std::optional<bandworker::Result> r = worker().take())
        changed = apply(*r) || changed;
    return changed;
}

void waitForAsked()
{
    const MeasurementState &s = modValue;
    if (s.BandsAsked.ch == 0 || (s.CurrentBands.known && s.CurrentBands.key == s.BandsAsked))
        return;
    const auto &list = outstanding();
    const auto it = std::find_if(list.begin(), list.end(), [&](const Outstanding &o) { return o.key == s.BandsAsked; });
    if (it == list.end())
        return;
    apply(worker().waitFor(it->id));
}

void setArrivedCall(std::function<void()> call)
{
    arrivedCall() = std::move(call);
}

void forget()
{
    worker().forget();
    outstanding().clear();
    modValue.BandsAsked = BandValuesKey{};
}

} // namespace bandValues
