// Axis labels of the views' pictures: each view places its labels by its own rules, then keeps those
// that can be read and leaves the others out. Only the texts go; the grid lines they belong to are
// drawn all the same. One rule for every view:
// - a label lies wholly inside the picture (one the edge would cut is left out);
// - two texts side by side keep the width of one character between them, texts one above the
//   other do not overlap;
// - a label does not lie on what the view's model says it must keep clear (bars, a thick line);
// - a label is written last, on the picture's own ground, so no line, bar or trace runs over it.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLine>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace axislabels {

// A label as a picture writes it: the text and the box it covers, its top left where it is written,
// as wide as the text's advance and as high as one line of the font.
struct Label {
    QString text;
    QRect box;
    friend bool operator==(const Label &, const Label &) = default;
};

// The box of a text written with its top left at `topLeft`.
using TextWidth = std::function<int(const QString &)>;

// Measures of texts in one font, as QFontMetrics(font) gives them, remembered on the calling thread
// for every text measured (up to some thousands per font): a view measures the same labels, scale
// numbers and messages on every tick of a measurement, and shaping them anew each time cost a tenth
// of the live tick.
class TextMeasures {
public:
    explicit TextMeasures(const QFont &font);
    int advance(const QString &text) const;         // QFontMetrics::horizontalAdvance
    QRect tightBoundingRect(const QString &text) const; // QFontMetrics::tightBoundingRect
    int height() const { return height_; }
    int ascent() const { return ascent_; }
    // A TextWidth by the advance; it holds its own copy of the measures.
    TextWidth width() const;

private:
    QString key_; // the font's key, under which the calling thread keeps its texts
    QFontMetrics fm_;
    int height_;
    int ascent_;
};

QRect textBox(QPoint topLeft, const QString &text, const TextWidth &width, int height);
Label label(QPoint topLeft, const QString &text, const TextWidth &width, int height);

// The air kept between two texts side by side: the width of one character of the font (a digit,
// as the labels are numbers), at least one pixel.
int characterGap(const TextWidth &width);

// A message in lines of whole words that fit `room` pixels (a word wider than that keeps as many of
// its letters as fit before "…"), at most `maxLines` of them (past that the last line kept ends in
// "…"). No line at all where no room is.
std::vector<QString> wrappedLines(const QString &text, int room, int maxLines, const TextWidth &width);

// The box with `a` and `b` as opposite corners, both inside it, whichever way round they are given
// (QRect(a, b).normalized() drops a row or column at each end when b lies above or left of a).
QRect cornersBox(QPoint a, QPoint b);

// A line of the picture a label must keep off, with its pen's width.
struct Stroke {
    QLine line;
    int width = 1;
};
// The stroke covers a pixel of the box (its ends included, its width spread to both sides).
bool meets(const Stroke &stroke, QRect box);

// Where the labels of one picture may stand.
struct Room {
    QRect area;                  // the picture
    int gap = 1;                 // air between texts side by side
    std::vector<QRect> texts;    // texts the picture writes in any case (codes, captions)
    std::vector<QRect> drawn;    // bars and marks no label may lie on
    std::vector<Stroke> strokes; // lines no label may lie on
};
// The room of a picture `area` for texts of a font whose widths `width` gives: one character of
// air between texts side by side, nothing else kept clear yet.
Room roomFor(QRect area, const TextWidth &width);

// The part of a W x H picture inside its one-pixel frame: a label there keeps a pixel of air
// between its letters and the frame.
QRect insideFrame(int W, int H);

// Two texts too close to be read apart: their boxes overlap, or they share a row and less than
// `gap` pixels lie between them. Boxes one right above the other may touch.
bool tooClose(QRect a, QRect b, int gap);

// Which labels stay, in the order given (which is their precedence). A label stays when its box is
// not empty, lies wholly inside the area, is not too close to a text of the room nor to a label
// that stays before it, and meets nothing drawn of the room. `together` is empty or holds one
// number per label: labels with the same number (0 or more) stay or go together (the two ends of
// one grid line), decided where the first of them stands in the order; -1 stands alone.
std::vector<bool> apart(const std::vector<QRect> &boxes, const Room &room, const std::vector<int> &together = {});
// The labels that stay, in their order.
std::vector<Label> keepApart(std::vector<Label> labels, const Room &room, const std::vector<int> &together = {});

// The least step k (1 or more) such that the labels whose number is a multiple of k (0 included)
// stand apart from one another: a grid that numbers its lines from its origin outward keeps the
// labels of every k-th line, evenly spaced, rather than whichever happen to fit. Negative numbers
// and empty boxes never count.
int evenStep(const std::vector<QRect> &boxes, const std::vector<int> &numbers, int gap);
// The boxes with those of the labels between every k-th (evenStep) emptied, so that they take no
// part when the labels are kept apart; a label with a negative number is left as it is.
std::vector<QRect> evenlySpaced(std::vector<QRect> boxes, const std::vector<int> &numbers, int gap);

// ---- Writing ----

// The ground a label is written on: the picture's pixels round the text's ink (the ink and one
// pixel of air round it inside the label's box, all inside the picture's outermost rows and
// columns, which carry its frame) as they were before anything was drawn there.
struct Ground {
    QRect rect;
    QImage pixels;
};
// Taken from the cleared picture, before the drawing begins; `box` is the label's box.
Ground groundOf(const QImage &picture, const QFontMetrics &fm, QRect box, const QString &text);
Ground groundOf(const QImage &picture, const TextMeasures &tm, QRect box, const QString &text);
// Puts the ground back and writes the text over it, its top left at the box's top left, in the
// painter's font and pen.
void writeOnGround(QPainter &p, const Ground &ground, QRect box, const QString &text);

// The texts a picture writes over everything else it draws: each is added before the drawing
// begins (its ground taken from the picture then), and all are written at the end, each on its
// ground in its colour and in the font given here.
class TextsOnGround {
public:
    TextsOnGround(const QImage &picture, const QFont &font);
    // A text with its top left at `topLeft`, as wide as its advance and one line of the font high.
    void add(QPoint topLeft, const QString &text, const QColor &color);
    // Writes them in the order added; the painter keeps the font and the last colour.
    void write(QPainter &p) const;

private:
    struct Text {
        QRect box;
        QString text;
        QColor color;
        Ground ground;
    };
    const QImage &picture_;
    QFont font_;
    TextMeasures tm_;
    std::vector<Text> texts_;
};

} // namespace axislabels
