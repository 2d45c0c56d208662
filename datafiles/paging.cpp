#include "datafiles/paging.h"

#include "core/libraryBinding.h"
#include "core/modError.h"
#include "reports/notice.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace paging {

namespace {

// The largest scale kept: its double would not fit the state's 32 bits.
constexpr int32_t kMaxScale = 1 << 30;

Hooks &hooks()
{
    static Hooks h;
    return h;
}

} // namespace

Hooks setHooks(Hooks h)
{
    return std::exchange(hooks(), std::move(h));
}

int32_t solidBlockPages(int32_t blockCount, int32_t blockScale)
{
    if (blockScale < 1 || blockCount < 1)
        return blockCount < 1 ? 0 : blockCount;
    return blockCount / blockScale + (blockCount % blockScale != 0 ? 1 : 0);
}

void BlockFirst(MeasurementState &s)
{
    s.BlockNumber = 1;
}

void BlockPrevious(MeasurementState &s)
{
    s.BlockNumber -= 1;
}

void BlockNext(MeasurementState &s)
{
    s.BlockNumber += 1;
}

void BlockLast(MeasurementState &s)
{
    s.BlockNumber = solidBlockPages(s.BlockCount, s.BlockScale);
}

void BlockMin(MeasurementState &s)
{
    int64_t scale = 1;
    while (scale <= s.BlockCount && scale < kMaxScale)
        scale <<= 1;
    s.BlockScale = static_cast<int32_t>(scale);
    s.BlockNumber = 1;
}

void BlockMinus(MeasurementState &s)
{
    s.BlockScale = s.BlockScale >= kMaxScale ? kMaxScale : std::max(1, s.BlockScale) * 2;
    s.BlockNumber = 1;
}

void BlockPlus(MeasurementState &s)
{
    s.BlockScale = std::max(1, s.BlockScale / 2);
    s.BlockNumber = 1;
}

void BlockMax(MeasurementState &s)
{
    s.BlockScale = 1;
    s.BlockNumber = 1;
}

bool solidBlockRate(int32_t freqADC, int32_t channelOnCount, int32_t blockScale, int32_t &rate)
{
    if (channelOnCount < 1 || blockScale < 1)
        return false;
    rate = static_cast<int32_t>(std::nearbyint(static_cast<double>(freqADC) / channelOnCount / blockScale));
    return true;
}

SolidBlockControls solidBlockControls(const MeasurementState &s, bool recording)
{
    SolidBlockControls c;
    c.save = !recording;
    if (!s.SolidRecordLoaded)
        return c;
    c.visible = true;
    if (recording) {
        c.pageText = QString::number(s.BlockNumber);
        c.scaleText = QStringLiteral("1:1");
        return c;
    }
    if (s.BlockCount <= 1) {
        c.pageText = QStringLiteral("1");
        c.scaleText = QStringLiteral("1:1");
        return c;
    }
    const int32_t pages = solidBlockPages(s.BlockCount, s.BlockScale);
    const double perScale = static_cast<double>(s.BlockCount) / std::max(1, s.BlockScale);
    c.pageField = perScale >= 1.0;
    c.first = c.previous = c.pageField && s.BlockNumber > 1;
    c.next = c.last = c.pageField && s.BlockNumber < pages;
    c.minus = c.min = perScale > 1.0;
    c.plus = c.max = s.BlockScale != 1;
    c.scaleField = true;
    c.pageText = QString::number(s.BlockNumber) + QStringLiteral(" / ") + QString::number(pages);
    c.scaleText = QStringLiteral("1:") + QString::number(s.BlockScale);
    return c;
}

int64_t wholeFrames(int64_t fileLength, int64_t dataOffset, int32_t channels)
{
    if (channels < 1 || dataOffset < 0 || fileLength <= dataOffset)
        return 0;
    return (fileLength - dataOffset) / 2 / channels;
}

int32_t pageRowsHeld(int64_t frames, int32_t rows, int64_t firstPage, int32_t scale)
{
    if (rows < 1 || firstPage < 1 || scale < 1 || frames < 1)
        return 0;
    // Row r comes from scale-1 page firstPage + j - 1, where j is the first of the `scale` pages whose
    // share of the rows (floor((j - 1) rows / scale) up to floor(j rows / scale)) reaches past r; it
    // is that page's frame (r - first row of the share) x scale. The frames rise with r.
    const int64_t n = rows, k = scale;
    auto frameOf = [&](int64_t r) {
        const int64_t j = ((r + 1) * k + n - 1) / n;
        const int64_t share = (j - 1) * n / k;
        return (firstPage - 1 + j - 1) * n + (r - share) * k;
    };
    int64_t lo = 0, hi = n; // rows below lo hold frames; rows from hi on do not
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (frameOf(mid) < frames)
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<int32_t>(lo);
}

int32_t ReadSolidPage(int32_t firstPage)
{
    MeasurementState &s = modValue;
    const QByteArray name = QFile::encodeName(s.PathFileData);
    s.SolidPageScale = std::max(1, s.BlockScale);
    // The page's clock: the scale-1 pages before it, of SignalDataN frames each.
    s.PageFirstFrame = solidPageFirstFrame(firstPage, 1, s.SignalDataN);
    const QFileInfo file(s.PathFileData);
    const int64_t frames = file.isFile() ? wholeFrames(file.size(), s.SolidDataOffset, s.ChannelOnCount) : 0;
    const int32_t status =
        dll::ReadSolidBlock(s.SignalDataN, s.ChannelOnCount, s.SolidDataOffset, firstPage, name.constData(),
                            s.ChannelDifferential, s.ChannelOn.data(), s.SignalData.data(), s.BlockScale);
    s.PageRowsHeld = status == 0 ? pageRowsHeld(frames, s.SignalDataN, firstPage, s.SolidPageScale) : 0;
    // Another page is other samples for every view and read-out (read or not, the matrix no longer
    // holds the page before): nothing found on that page (a cursor's reading, the cascade's blocks
    // and scale, the rotor shape) is shown over this one, nor the revolutions a cut of the page
    // before counted.
    ++s.RecordSerial;
    s.NumberRotorCut = 0;
    s.RecordEmpty = false;
    return status;
}

int32_t pagesOfFrames(int64_t frames, int32_t rows)
{
    const int64_t perPage = std::max(1, rows);
    const int64_t pages = std::max<int64_t>(1, (std::max<int64_t>(0, frames) + perPage - 1) / perPage);
    return static_cast<int32_t>(std::min<int64_t>(pages, std::numeric_limits<int32_t>::max()));
}

void sizePagesFromFile(MeasurementState &s, int64_t fileLength)
{
    const int64_t frames = wholeFrames(fileLength, s.SolidDataOffset, s.ChannelOnCount);
    s.SolidSamples = static_cast<double>(frames);
    s.BlockCount = pagesOfFrames(frames, s.SignalDataN);
}

int32_t SubReadSolidBlock()
{
    MeasurementState &s = modValue;
    ShowNotice(QStringLiteral("Подождите, идет чтение данных ..."), QString(), QString());
    if (int32_t rate = 0; solidBlockRate(s.FreqADC, s.ChannelOnCount, s.BlockScale, rate))
        s.FreqDesc = s.FreqDescR = rate;
    if (hooks().refreshToolbarMainMenu)
        hooks().refreshToolbarMainMenu();
    // Pages past the end read as zeros; a page number no 32 bits hold is one of them.
    const int64_t first = (static_cast<int64_t>(s.BlockNumber) - 1) * std::max(1, s.BlockScale) + 1;
    const auto firstPage = static_cast<int32_t>(std::clamp<int64_t>(first, 1, std::numeric_limits<int32_t>::max()));
    const int32_t status = ReadSolidPage(firstPage);
    CloseNotice();
    if (status == 0) {
        if (hooks().recountAll)
            hooks().recountAll();
    } else {
        modError::ShowLibraryError(status);
    }
    return status;
}

} // namespace paging
