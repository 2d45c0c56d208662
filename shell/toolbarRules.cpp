/*
 * Turns the measurement state into plain structs and strings that widgets copy onto themselves, so
 * the display rules run without a window. Fixed tables give the order of buttons and panels and
 * the command behind a main button, while channelToolbarState() and statusBarPanels() derive the
 * changing part afresh on each call. Keys tie the pieces together, so a key must be spelled alike
 * in the layouts, the command table and the click rules. selectActiveChannel() is the one function
 * here that changes the state; the toolbar state and the panels must be computed after it to show
 * the new selection. Channel numbers start at 1, vector indexes at 0.
 */
#include "shell/toolbarRules.h"

#include "core/modValue.h"
#include "core/oledate.h"
#include "shell/commandEnabling.h"

#include <algorithm>
#include <cmath>

namespace {

// A non-empty key makes a separator findable: MainToolbar registers it under that key, so
// placeField() can use it as a spacer.
ToolbarPosition sep(int position, const char *key = "")
{
    return {position, QString::fromUtf8(key), QString(), true, false};
}
ToolbarPosition btn(int position, const char *key, const char *tooltip, bool checkStyle = false)
{
    return {position, QString::fromUtf8(key), QString::fromUtf8(tooltip), false, checkStyle};
}

// Accepts 1..32 whatever inputCount() says, so channel 20 passes even with 16 differential inputs.
bool validChannel(int i)
{
    return i >= 1 && i <= 32;
}

// nearbyint() follows the floating-point rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. shortenedPath() depends on this for its character
// counts.
int roundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

// Built on the first call and kept for the rest of the run, so the reference stays valid.
// MainToolbar adds entries in vector order and does not sort by the position number; a new entry
// must therefore be in the right place and also renumber those after it.
const std::vector<ToolbarPosition> &mainToolbarLayout()
{
    static const std::vector<ToolbarPosition> layout = {
        sep(1),
        btn(2, "Record", "Пуск измерений (F9)", true),
        sep(3),
        btn(4, "Open", "Открыть ..."),
        btn(5, "Save", "Сохранить ..."),
        sep(6),
        btn(7, "Copy", "Копировать"),
        sep(8),
        btn(9, "BlockFirst", "Первый блок"),
        btn(10, "BlockPrevious", "Предыдущий блок"),
        btn(11, "Block1", ""),
        btn(12, "Block2", ""),
        btn(13, "Block3", ""),
        btn(14, "BlockNext", "Следующий блок"),
        btn(15, "BlockLast", "Последний блок"),
        sep(16, "Block4"),
        btn(17, "BlockMin", "Минимальный"),
        btn(18, "BlockMinus", "Уменьшить"),
        btn(19, "Block5", ""),
        btn(20, "Block6", ""),
        btn(21, "BlockPlus", "Увеличить"),
        btn(22, "BlockMax", "Максимальный"),
        sep(23, "Block7"),
        btn(24, "Signal", "Сигнал (F5)"),
        btn(25, "Spectr", "Спектр (F6)"),
        btn(26, "Spectrum", "Каскад спектров (F7)"),
        btn(27, "Traectoria", "Траектория (F8)"),
        btn(28, "FormaRotor", "Форма ротора (Ctrl + F5)"),
        btn(29, "FormaRotorDiagram", "Диаграмма формы ротора  (Ctrl + F6)"),
        btn(30, "FormaRotorSpectr", "Спектр формы ротора  (Ctrl + F7)"),
        sep(31),
        btn(32, "Object", "Описание режима (F3)"),
        btn(33, "SetupRecord", "Установка записи (F4)"),
        btn(34, "ProbeFreq", "Проверочные частоты (F11)"),
        btn(35, "Filtr", "Фильтр (F12)"),
        sep(36),
        btn(37, "ADC", "Информация АЦП"),
        sep(38),
        btn(39, "WinCascade", "Окна каскадом"),
        btn(40, "WinHorizont", "Окна мозаикой по горизонтали"),
        btn(41, "WinVertical", "Окна мозаикой по вертикали"),
        btn(42, "WinClose", "Закрыть все окна"),
        sep(43),
    };
    return layout;
}

const std::vector<ToolbarPosition> &channelToolbarLayout()
{
    static const std::vector<ToolbarPosition> layout = [] {
        std::vector<ToolbarPosition> l;
        l.push_back(sep(1));
        l.push_back(btn(2, "Setup", "Настройка каналов (F2)"));
        l.push_back(sep(3));
        // Three entries come before the channels, so Ch1 lands at position 4 and Ch32 at 35, just
        // before the separator at 36. The tooltip stays empty here because ChannelToolbar::apply()
        // sets it from the state.
        for (int i = 1; i <= 32; ++i)
            l.push_back({i + 3, QStringLiteral("Ch%1").arg(i), QString(), false, true});
        l.push_back(sep(36));
        l.push_back(btn(37, "Imposition", "Наложение сигналов", true));
        l.push_back(sep(38));
        return l;
    }();
    return layout;
}

std::optional<ToolbarCommand> mainToolbarCommand(const QString &key)
{
    struct Row {
        const char *key;
        const char *command;
        int index;
    };
    static const Row rows[] = {
        {"Record", "mnuFileRecord", -1},
        {"Open", "mnuFileOpen", -1},
        {"Save", "mnuFileSave", -1},
        {"Copy", "mnuFileCopy", -1},
        {"BlockFirst", "mnuViewBlockFirst", -1},
        {"BlockPrevious", "mnuViewBlockPrevious", -1},
        {"BlockNext", "mnuViewBlockNext", -1},
        {"BlockLast", "mnuViewBlockLast", -1},
        {"BlockMin", "mnuViewBlockMin", -1},
        {"BlockMinus", "mnuViewBlockMinus", -1},
        {"BlockPlus", "mnuViewBlockPlus", -1},
        {"BlockMax", "mnuViewBlockMax", -1},
        {"Signal", "mnuViewSignal", -1},
        {"Spectr", "mnuViewSpectr", -1},
        {"Spectrum", "mnuViewSpectrum", -1},
        {"Traectoria", "mnuViewTraectoia", -1},
        {"FormaRotor", "mnuViewFormaRotor", -1},
        {"FormaRotorDiagram", "mnuViewFormaRotorDiagram", -1},
        {"FormaRotorSpectr", "mnuViewFormaRotorSpectr", -1},
        {"Object", "mnuSetupObject", -1},
        {"SetupRecord", "mnuSetupRecord", -1},
        {"ProbeFreq", "mnuSetupCheckF", -1},
        {"Filtr", "mnuSetupFiltr", -1},
        {"ADC", "mnuHelpADC", -1},
        {"WinCascade", "mnuWindowArrange", 0},
        {"WinHorizont", "mnuWindowArrange", 1},
        {"WinVertical", "mnuWindowArrange", 2},
        {"WinClose", "mnuWindowClose", -1},
    };
    // The match is exact and case-sensitive. A key without a row, such as "Block1" or an empty
    // one, drops out of the loop, so the caller must test the result before using it.
    for (const Row &r : rows)
        if (key == QLatin1String(r.key))
            return ToolbarCommand{QString::fromLatin1(r.command), r.index};
    return std::nullopt;
}

// statusBarPanels() delivers states for the first eight of these keys; none comes from it for
// "FileData" and "Start".
const std::vector<StatusPanelInfo> &statusPanelLayout()
{
    static const std::vector<StatusPanelInfo> layout = {
        {"DateTime", "Дата и время"},
        {"Station", "Наименование ГЭС"},
        {"Agregat", "Гидроагрегат ст. №"},
        {"Mode", "Режим"},
        {"Type", "Вид измерения"},
        {"Place", "Место расположения"},
        {"Direction", "Направление расположения"},
        {"FreqRotor", "Частота вращения, об/мин"},
        {"FileData", "Файл данных"},
        {"Start", ""},
    };
    return layout;
}

// The value 1 alone selects 16 inputs; anything else, not just 0, gives 32. The result bounds the
// channel loops of the toolbar state, the selection and the stepping.
int inputCount(const MeasurementState &s)
{
    return s.ChannelDifferential == 1 ? 16 : 32;
}

// Numbers run through the 32 channels of one palette entry before the next entry starts: palette
// 1, channel 1 is 3, and palette 2, channel 5 is 32 + 2 + 5 = 39. The arguments are not checked,
// so callers must pass values in range.
int channelPictureIndex(int palette, int channel)
{
    return (palette - 1) * 32 + 2 + channel;
}

// Inverse of channelPictureIndex(): for 39, (39 - 3) / 32 + 1 = 2 is the palette and 36 % 32 + 1 =
// 5 the channel. The upper bound works out to 63 * 32 + 2 + 32 = 2050.
std::optional<ChannelPicture> channelPictureOf(int index)
{
    if (index < 3 || index > channelPictureIndex(64, 32))
        return std::nullopt;
    return ChannelPicture{(index - 3) / 32 + 1, (index - 3) % 32 + 1};
}

QString channelTypeName(const MeasurementState &s, int type)
{
    return type >= 0 && type < s.TypeNames.size() ? s.TypeNames[type] : QString();
}

namespace {
// Palette entry of a type's colour; a type code or stored entry out of range falls back to entry 1.
int typePalette(const MeasurementState &s, int type)
{
    // The code is checked before it is used to look up ColorTypeKit().
    if (type < 0 || type > 9)
        return 1;
    const int kit = s.ColorTypeKit(type);
    // Without this check a stored 0 would run into the pictures of other buttons: palette 0 with
    // channel 32 gives -32 + 2 + 32 = 2, the Imposition picture.
    return kit >= 1 && kit <= 64 ? kit : 1;
}
} // namespace

// The range test comes first, so ChannelOn() is not asked about a channel outside 1..32. Empty
// parts are not skipped: a channel whose type has no name gets a tooltip that starts with ": ".
QString channelTooltip(const MeasurementState &s, int i)
{
    if (!validChannel(i) || s.ChannelOn(i) == 0)
        return QString();
    return channelTypeName(s, s.ChannelType(i)) + QStringLiteral(": ") + s.Place(i) + QLatin1Char(' ') + s.Direct(i);
}

// Fills one entry per input in use, 16 or 32, and ChannelToolbar::apply() leaves buttons beyond
// the last entry alone. The state is read, not changed.
ChannelToolbarState channelToolbarState(const MeasurementState &s)
{
    ChannelToolbarState out;
    const int n = inputCount(s);
    out.channels.resize(n);
    for (int i = 1; i <= n; ++i) {
        ChannelButtonState &b = out.channels[i - 1];
        const bool on = s.ChannelOn(i) != 0;
        // With VisibleChannels set, channels that are off disappear, and menuEnabled stays unset
        // so the menu item keeps its enabled state. Otherwise every channel in use is shown and
        // those that are off are disabled.
        if (s.VisibleChannels) {
            b.visible = on;
            b.enabled = on;
            b.menuVisible = on;
        } else {
            b.visible = true;
            b.enabled = on;
            b.menuVisible = true;
            b.menuEnabled = on;
        }
        b.tooltip = channelTooltip(s, i);
        b.picture = channelPictureIndex(typePalette(s, s.ChannelType(i)), i);
        b.pressed = s.Active(i) == 1;
        b.menuCheck = b.pressed;
    }
    // A stored current channel outside 1..32 becomes 0, for which ChannelToolbar finds no button
    // to check.
    out.current = validChannel(s.FirstChannelActive) ? s.FirstChannelActive : 0;
    out.imposition = s.Imposition;
    return out;
}

// Without imposition one channel replaces the others; with it, k is switched on or off among those
// shown. The caller gets the menu checks and the settings to store, both in an order that matters
// because later entries override earlier ones.
ChannelSelection selectActiveChannel(MeasurementState &s, int k)
{
    ChannelSelection out;
    if (!validChannel(k))
        return out;
    const int n = inputCount(s);
    const QString channel = QStringLiteral("Channel");
    auto activeKey = [](int i) { return QStringLiteral("Active%1").arg(i); };

    // Clearing runs before k is set, so k itself is first written as 0 and unchecked, then written
    // as 1 and checked. Applying the lists in another order could leave k off.
    if (!s.Imposition) {
        for (int i = 1; i <= n; ++i) {
            s.Active(i) = 0;
            out.writes.push_back({channel, activeKey(i), QStringLiteral("0")});
            out.menuChecks.push_back({i, false});
        }
        s.Active(k) = 1;
        out.writes.push_back({channel, activeKey(k), QStringLiteral("1")});
        s.FirstChannelActive = k;
        out.menuChecks.push_back({k, true});
    } else if (s.Active(k) != 0) {
        // The last shown channel cannot be removed.
        s.Active(k) = 0;
        // k is already cleared, so the scan cannot find it again. With 3, 7 and 9 shown, removing
        // 3 makes 7 current; with 3 alone the scan ends at 0 and 3 is switched back on.
        int first = 0;
        for (int i = 1; i <= n && first == 0; ++i)
            if (s.Active(i) == 1)
                first = i;
        if (first == 0)
            s.Active(k) = 1;
        else
            s.FirstChannelActive = first;
        out.menuChecks.push_back({k, false});
    } else {
        // The added channel becomes current, and the channels already shown stay shown.
        s.Active(k) = 1;
        s.FirstChannelActive = k;
        out.menuChecks.push_back({k, true});
    }
    // Active is read back instead of writing a constant, because the removal branch may have
    // restored k to 1.
    out.writes.push_back({channel, activeKey(k), QString::number(s.Active(k))});
    out.writes.push_back({QStringLiteral("Config"), QStringLiteral("FirstChannelActive"),
                          QString::number(s.FirstChannelActive)});
    return out;
}

// Searches in two passes, first from the current channel to the end of the range, then from the
// other end back towards it. With 2, 5 and 9 on and 5 current, no modifier gives 9 and a modifier
// gives 2; stepping down from 2 wraps to 9. Neither pass tests the current channel, so 0 comes
// back when it is the only one on.
int steppedChannel(const MeasurementState &s, int button, int shift)
{
    if (button != 2 || s.Imposition)
        return 0;
    const int n = inputCount(s);
    const int current = s.FirstChannelActive;
    auto on = [&](int i) { return s.ChannelOn(i) == 1; };
    if (shift != 0) {
        // The start is capped at n because the current channel may lie beyond the inputs in use:
        // with 20 current and 16 inputs the search begins at 16.
        for (int i = std::min(current - 1, n); i >= 1; --i)
            if (on(i))
                return i;
        // The extra test for i >= 1 keeps a negative current channel from leading the loop below
        // channel 1.
        for (int i = n; i >= current + 1 && i >= 1; --i)
            if (on(i))
                return i;
    } else {
        for (int i = std::max(current + 1, 1); i <= n; ++i)
            if (on(i))
                return i;
        for (int i = 1; i <= std::min(current - 1, n); ++i)
            if (on(i))
                return i;
    }
    return 0;
}

QString generalDateText(double date)
{
    // 0 is the date of a record that has none: it shows as nothing, never as 30.12.1899.
    if (date == 0)
        return QString();
    const QDateTime dt = oledate::toDateTime(date);
    if (!dt.isValid())
        return QString();
    // Values between -1 and 1 have day part 0 and so show a time alone: 0.25 gives "6:00:00",
    // while 1.25 gives date and time.
    const bool hasDate = std::trunc(date) != 0;
    // Midnight is judged on the converted time, not on the fraction of the double, so this test
    // agrees with the time printed below.
    const bool hasTime = dt.time().msecsSinceStartOfDay() != 0;
    QString text;
    // The second condition keeps a non-zero value that converts to midnight of day 0 from giving
    // an empty text.
    if (hasDate || !hasTime)
        text = dt.date().toString(QStringLiteral("dd.MM.yyyy"));
    if (hasTime) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += dt.time().toString(QStringLiteral("H:mm:ss"));
    }
    return text;
}

// The channel panels follow FirstChannelActive; if that is out of range, their texts shrink to the
// blank and "Type" still stays visible.
std::vector<StatusPanelState> statusBarPanels(const MeasurementState &s)
{
    const QString blank = QStringLiteral(" ");
    const int c = s.FirstChannelActive;
    const bool valid = validChannel(c);
    const QString place = valid ? s.Place(c) : QString();
    const QString direct = valid ? s.Direct(c) : QString();
    const QString type = valid ? channelTypeName(s, s.ChannelType(c)) : QString();
    // Visibility is tested on the bare values, since with the blank appended no text would be
    // empty.
    return {
        {QStringLiteral("DateTime"), s.FileDateTime != 0, generalDateText(s.FileDateTime) + blank},
        {QStringLiteral("Station"), !s.Station.isEmpty(), s.Station + blank},
        {QStringLiteral("Agregat"), s.Agregat != 0, QStringLiteral("г/а №") + QString::number(s.Agregat) + blank},
        {QStringLiteral("Mode"), !s.Mode.isEmpty(), s.Mode + blank},
        {QStringLiteral("Type"), true, type + blank},
        {QStringLiteral("Place"), !place.isEmpty(), place + blank},
        {QStringLiteral("Direction"), !direct.isEmpty(), direct + blank},
        freqRotorPanel(s),
    };
}

// Two marks are the least that enclose one interval. Trimming serves the test alone: a speed text
// of blanks hides the panel, but a shown text is passed on untrimmed. A hidden panel gets an empty
// text, so no earlier speed remains in it.
StatusPanelState freqRotorPanel(const MeasurementState &s)
{
    const bool shown =
        enabling::tachometerChannelOn(s) && s.MarkCount >= 2 && !s.RotorSpeedText.trimmed().isEmpty();
    return {QStringLiteral("FreqRotor"), shown, shown ? s.RotorSpeedText : QString()};
}

QString shortenedPath(const QString &path, double panelWidthTwips)
{
    // At 1800 twips n is 20. A 40-character path then gives h = roundEven(7.5) = 8, so its first 8
    // and last 9 characters are kept around the dots.
    const int n = roundEven(std::nearbyint(panelWidthTwips) / 90.0);
    if (path.size() <= n)
        return path;
    const int h = roundEven((n - 5) / 2.0);
    // The smallest n to pass is 8, where 1.5 rounds to 2; 7 gives 1 and so "-".
    if (h < 2)
        return QStringLiteral("-");
    return path.left(h) + QStringLiteral(" ... ") + path.right(h + 1);
}

QString statusPanelLine(const QString &text)
{
    // Cutting first limits the loop to 512 characters however long the text is. Each break is
    // replaced one for one, so a "\r\n" pair becomes two blanks.
    QString line = text.left(512);
    for (QChar &c : line)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return line;
}

int statusPanelWidth(int needed, int barWidth)
{
    // A bar of 1200 pixels allows 300; one of 200 would allow 50 and is raised to 80. The floor
    // also keeps the upper limit above 0, which std::clamp() needs even for a bar without width.
    const int most = std::max(barWidth / 4, 80);
    return std::clamp(needed, 0, most);
}

// With a bar of 1200 pixels the limit is 150, so a panel of 300 may shrink to 150 while one of 90
// keeps its 90.
int statusPanelLeast(int width, int barWidth)
{
    return std::min(width, std::max(barWidth / 8, 60));
}

// Focus numbers restart at 1 for each dialog. A key without a rule, "Start" among them, returns
// the default: Nothing with focus 0.
StatusPanelClick statusPanelClick(const QString &key)
{
    if (key == QLatin1String("DateTime"))
        return {StatusPanelClick::DateEditor, 0};
    if (key == QLatin1String("Station"))
        return {StatusPanelClick::ObjectDialog, 1};
    if (key == QLatin1String("Agregat"))
        return {StatusPanelClick::ObjectDialog, 2};
    if (key == QLatin1String("Mode"))
        return {StatusPanelClick::ObjectDialog, 3};
    if (key == QLatin1String("Type"))
        return {StatusPanelClick::ChannelDialog, 1};
    if (key == QLatin1String("Place"))
        return {StatusPanelClick::ChannelDialog, 2};
    if (key == QLatin1String("Direction"))
        return {StatusPanelClick::ChannelDialog, 3};
    if (key == QLatin1String("FreqRotor"))
        return {StatusPanelClick::TachometerSetup, 0};
    if (key == QLatin1String("FileData"))
        return {StatusPanelClick::SaveCommand, 0};
    return {};
}
