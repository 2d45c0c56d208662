#include "core/axisLabels.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStaticText>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace axislabels {

namespace {

// What the calling thread knows of one text in one font, each part found the first time it is asked
// for: a view measures and writes the same labels, scale numbers and messages on every tick, and
// shaping and laying them out anew each time cost more than writing them.
struct KnownText {
    std::optional<int> advance;
    std::optional<QRect> tight;
    // Drawn with its top left at a point, the text drawn on the baseline the font's ascent below it.
    std::optional<QStaticText> laidOut;
};

// Past this many texts of one font a thread forgets them and begins again: a view's texts are a
// few hundred, so only texts that keep changing (a read-out's digits) ever fill it.
constexpr qsizetype kTextsKept = 4096;
// Past this many fonts likewise.
constexpr std::size_t kFontsKept = 32;

// The calling thread's entry for the text in the font of that key (QFont::key), empty when new.
// Each thread keeps its own, so no two threads share one.
KnownText &known(const QString &fontKey, const QString &text)
{
    thread_local std::unordered_map<QString, QHash<QString, KnownText>> fonts;
    auto font = fonts.find(fontKey);
    if (font == fonts.end()) {
        if (fonts.size() >= kFontsKept)
            fonts.clear();
        font = fonts.emplace(fontKey, QHash<QString, KnownText>()).first;
    }
    QHash<QString, KnownText> &texts = font->second;
    auto it = texts.find(text);
    if (it == texts.end()) {
        if (texts.size() >= kTextsKept)
            texts.clear();
        it = texts.insert(text, KnownText());
    }
    return it.value();
}

// The text laid out once in the font on the calling thread.
const QStaticText &laidOut(const QFont &font, const QString &text)
{
    KnownText &k = known(font.key(), text);
    if (!k.laidOut) {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText); // never taken for markup
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        k.laidOut = std::move(laid);
    }
    return *k.laidOut;
}

} // namespace

// The key names every property the font's measures depend on (family, size, weight, style, spacing,
// stretch, strategy).
TextMeasures::TextMeasures(const QFont &font)
    : key_(font.key()), fm_(font), height_(fm_.height()), ascent_(fm_.ascent())
{
}

int TextMeasures::advance(const QString &text) const
{
    KnownText &k = known(key_, text);
    if (!k.advance)
        k.advance = fm_.horizontalAdvance(text);
    return *k.advance;
}

QRect TextMeasures::tightBoundingRect(const QString &text) const
{
    KnownText &k = known(key_, text);
    if (!k.tight)
        k.tight = fm_.tightBoundingRect(text);
    return *k.tight;
}

TextWidth TextMeasures::width() const
{
    return [measures = *this](const QString &text) { return measures.advance(text); };
}

QRect textBox(QPoint topLeft, const QString &text, const TextWidth &width, int height)
{
    return QRect(topLeft, QSize(width ? width(text) : 0, height));
}

Label label(QPoint topLeft, const QString &text, const TextWidth &width, int height)
{
    return {text, textBox(topLeft, text, width, height)};
}

QRect cornersBox(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

int characterGap(const TextWidth &width)
{
    return std::max(width ? width(QStringLiteral("0")) : 0, 1);
}

std::vector<QString> wrappedLines(const QString &text, int room, int maxLines, const TextWidth &width)
{
    std::vector<QString> lines;
    if (room <= 0 || maxLines <= 0 || text.isEmpty())
        return lines;
    const QString more = QString(QChar(0x2026));
    // The text cut short to fit before "…".
    auto shortened = [&](QString t) {
        while (!t.isEmpty() && width(t + more) > room)
            t.chop(1);
        return t.isEmpty() ? QString() : t + more;
    };
    QString line;
    for (const QString &w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString word = width(w) <= room ? w : shortened(w);
        if (word.isEmpty())
            continue;
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (line.isEmpty() || width(longer) <= room) {
            line = longer;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.isEmpty())
        lines.push_back(line);
    if (lines.size() > static_cast<std::size_t>(maxLines)) {
        lines.resize(static_cast<std::size_t>(maxLines));
        const QString last = shortened(lines.back());
        lines.back() = last.isEmpty() ? more : last;
    }
    return lines;
}

bool meets(const Stroke &stroke, QRect box)
{
    if (box.isEmpty())
        return false;
    // The segment clipped to the box grown by half the pen's width (Liang-Barsky), in pixel
    // centres: a pixel column x spans x - 0.5 .. x + 0.5.
    const double half = std::max(stroke.width, 1) / 2.0;
    const double left = box.left() - half, right = box.right() + half;
    const double top = box.top() - half, bottom = box.bottom() + half;
    const double x0 = stroke.line.x1(), y0 = stroke.line.y1();
    const double dx = stroke.line.x2() - x0, dy = stroke.line.y2() - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

Room roomFor(QRect area, const TextWidth &width)
{
    Room room;
    room.area = area;
    room.gap = characterGap(width);
    return room;
}

QRect insideFrame(int W, int H) { return QRect(1, 1, std::max(W - 2, 0), std::max(H - 2, 0)); }

bool tooClose(QRect a, QRect b, int gap)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.adjusted(-gap, 0, gap, 0).intersects(b);
}

namespace {

bool clearOf(QRect box, const Room &room, const std::vector<QRect> &kept)
{
    if (box.isEmpty() || !room.area.contains(box))
        return false;
    for (const QRect &t : room.texts)
        if (tooClose(box, t, room.gap))
            return false;
    for (const QRect &k : kept)
        if (tooClose(box, k, room.gap))
            return false;
    for (const QRect &d : room.drawn)
        if (!d.isEmpty() && box.intersects(d))
            return false;
    for (const Stroke &s : room.strokes)
        if (meets(s, box))
            return false;
    return true;
}

} // namespace

std::vector<bool> apart(const std::vector<QRect> &boxes, const Room &room, const std::vector<int> &together)
{
    const std::size_t n = boxes.size();
    const auto group = [&together](std::size_t i) { return i < together.size() ? together[i] : -1; };
    std::vector<bool> keep(n, false), decided(n, false);
    std::vector<QRect> kept;
    for (std::size_t i = 0; i < n; ++i) {
        if (decided[i])
            continue;
        // The label and the later ones that stay or go with it.
        std::vector<std::size_t> members{i};
        if (group(i) >= 0)
            for (std::size_t k = i + 1; k < n; ++k)
                if (group(k) == group(i))
                    members.push_back(k);
        // Tried on the labels kept so far and the group's members before it; taken back when one
        // of the group cannot stand.
        const std::size_t before = kept.size();
        bool clear = true;
        for (std::size_t k : members) {
            if (!clearOf(boxes[k], room, kept)) {
                clear = false;
                break;
            }
            kept.push_back(boxes[k]);
        }
        if (!clear)
            kept.resize(before);
        for (std::size_t k : members) {
            decided[k] = true;
            keep[k] = clear;
        }
    }
    return keep;
}

std::vector<Label> keepApart(std::vector<Label> labels, const Room &room, const std::vector<int> &together)
{
    std::vector<QRect> boxes;
    boxes.reserve(labels.size());
    for (const Label &l : labels)
        boxes.push_back(l.box);
    const std::vector<bool> keep = apart(boxes, room, together);
    std::vector<Label> out;
    out.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (keep[i])
            out.push_back(std::move(labels[i]));
    return out;
}

int evenStep(const std::vector<QRect> &boxes, const std::vector<int> &numbers, int gap)
{
    const std::size_t n = std::min(boxes.size(), numbers.size());
    int largest = 1;
    for (std::size_t i = 0; i < n; ++i)
        largest = std::max(largest, numbers[i]);
    for (int k = 1; k < largest; ++k) {
        bool apart = true;
        for (std::size_t i = 0; i < n && apart; ++i) {
            if (numbers[i] < 0 || numbers[i] % k != 0 || boxes[i].isEmpty())
                continue;
            for (std::size_t j = i + 1; j < n && apart; ++j)
                if (numbers[j] >= 0 && numbers[j] % k == 0 && tooClose(boxes[i], boxes[j], gap))
                    apart = false;
        }
        if (apart)
            return k;
    }
    return largest;
}

std::vector<QRect> evenlySpaced(std::vector<QRect> boxes, const std::vector<int> &numbers, int gap)
{
    const int k = evenStep(boxes, numbers, gap);
    for (std::size_t i = 0; i < std::min(boxes.size(), numbers.size()); ++i)
        if (numbers[i] >= 0 && numbers[i] % k != 0)
            boxes[i] = QRect();
    return boxes;
}

namespace {

// The ink of the text written with its top left at the box's, and one pixel of air round it as far
// as the box reaches (a letter's edge may stand a pixel outside the box: its ink is grounded all the
// same).
Ground groundAt(const QImage &picture, QRect box, QRect ink)
{
    Ground g;
    // The picture's outermost rows and columns, where the views draw their frames, stay.
    g.rect = ink.adjusted(-1, -1, 1, 1).intersected(box.united(ink)).intersected(picture.rect().adjusted(1, 1, -1, -1));
    if (!g.rect.isEmpty())
        g.pixels = picture.copy(g.rect);
    return g;
}

} // namespace

Ground groundOf(const QImage &picture, const QFontMetrics &fm, QRect box, const QString &text)
{
    return groundAt(picture, box, fm.tightBoundingRect(text).translated(box.left(), box.top() + fm.ascent()));
}

Ground groundOf(const QImage &picture, const TextMeasures &tm, QRect box, const QString &text)
{
    return groundAt(picture, box, tm.tightBoundingRect(text).translated(box.left(), box.top() + tm.ascent()));
}

void writeOnGround(QPainter &p, const Ground &ground, QRect box, const QString &text)
{
    if (!ground.pixels.isNull()) {
        const QPainter::CompositionMode mode = p.compositionMode();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(ground.rect.topLeft(), ground.pixels);
        p.setCompositionMode(mode);
    }
    p.drawStaticText(box.topLeft(), laidOut(p.font(), text));
}

TextsOnGround::TextsOnGround(const QImage &picture, const QFont &font)
    : picture_(picture), font_(font), tm_(font)
{
}

void TextsOnGround::add(QPoint topLeft, const QString &text, const QColor &color)
{
    const QRect box(topLeft, QSize(tm_.advance(text), tm_.height()));
    texts_.push_back({box, text, color, groundOf(picture_, tm_, box, text)});
}

void TextsOnGround::write(QPainter &p) const
{
    p.setFont(font_);
    for (const Text &t : texts_) {
        p.setPen(t.color);
        writeOnGround(p, t.ground, t.box, t.text);
    }
}

} // namespace axislabels
