#include "core/axisLabels.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

#include <thread>

using namespace axislabels;

namespace {

// Texts 6 pixels a character, 12 high: one character of air is 6 pixels.
int width(const QString &t)
{
    return 6 * static_cast<int>(t.size());
}

Room roomOf(QRect area)
{
    Room r;
    r.area = area;
    r.gap = characterGap(width);
    return r;
}

std::vector<QString> texts(const std::vector<Label> &labels)
{
    std::vector<QString> out;
    for (const Label &l : labels)
        out.push_back(l.text);
    return out;
}

} // namespace

TEST(AxisLabels, LabelsThatFitAllStay)
{
    EXPECT_EQ(characterGap(width), 6);
    EXPECT_EQ(characterGap(nullptr), 1);
    // "10", "20", "30" 12 pixels wide, 20 pixels apart: 8 pixels of air between each.
    std::vector<Label> row;
    for (int i = 0; i < 3; ++i)
        row.push_back(label(QPoint(20 * i, 88), QString::number(10 * (i + 1)), width, 12));
    EXPECT_EQ(row[1].box, QRect(20, 88, 12, 12));
    EXPECT_EQ(keepApart(row, roomOf(QRect(0, 0, 200, 100))), row);
    // A column of labels exactly one text height apart, the last one's foot on the bottom row.
    std::vector<Label> column;
    for (int i = 0; i < 5; ++i)
        column.push_back(label(QPoint(0, 12 * i), QStringLiteral("5"), width, 12));
    EXPECT_EQ(keepApart(column, roomOf(QRect(0, 0, 200, 60))).size(), 5u);
}

// Side by side a label keeps one character of air from the labels before it and from the texts the
// picture writes in any case; one above the other boxes may touch but not overlap.
TEST(AxisLabels, NeighboursKeepOneCharacterOfAir)
{
    const QRect picture(0, 0, 200, 100);
    const Label first = label(QPoint(0, 0), QStringLiteral("10"), width, 12); // columns 0..11
    struct Case {
        QPoint second;
        bool stays;
    };
    const Case cases[] = {
        {{17, 5}, false}, // 5 pixels of air
        {{18, 5}, true},  // 6: one character
        {{18, 0}, true},
        {{6, 12}, true},  // right below, touching
        {{6, 11}, false}, // one row over it
        {{-20, 20}, false}, // cut by the left edge
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.second.x() * 1000 + c.second.y());
        const Label second = label(c.second, QStringLiteral("20"), width, 12);
        EXPECT_EQ(keepApart({first, second}, roomOf(picture)).size(), c.stays ? 2u : 1u);
        EXPECT_EQ(tooClose(first.box, second.box, 6), !c.stays && c.second.x() >= 0);
        // The same against a text the picture writes in any case ("ВБ" at the first's place).
        Room withCode = roomOf(picture);
        withCode.texts = {first.box};
        EXPECT_EQ(apart({second.box}, withCode), std::vector<bool>{c.stays});
    }

    // "100", "200", ... every 18 pixels, 18 wide: they would read "100200300".
    std::vector<Label> row;
    for (int i = 0; i < 6; ++i)
        row.push_back(label(QPoint(18 * i, 0), QString::number(100 * (i + 1)), width, 12));
    EXPECT_EQ(texts(keepApart(row, roomOf(QRect(0, 0, 300, 100)))), (std::vector<QString>{"100", "300", "500"}));
    // The order given is the precedence.
    EXPECT_EQ(texts(keepApart({row[1], row[0], row[2]}, roomOf(QRect(0, 0, 300, 100)))),
              (std::vector<QString>{"200"}));
}

// A label is left out when the picture's edge would cut it, however little, and when it is wholly
// outside; an empty text has nothing to show.
TEST(AxisLabels, LabelsTheEdgeWouldCutAreLeftOut)
{
    const QRect picture(0, 0, 100, 50);
    struct Case {
        QPoint at;
        const char *text;
        bool stays;
    };
    const Case cases[] = {
        {{76, 38}, "0000", true},  // ends on the last column and row
        {{77, 38}, "0000", false}, // one column past the right edge ("00:0...")
        {{76, 39}, "0000", false}, // one row below
        {{0, -1}, "5", false},     // above the top
        {{0, 50}, "-5", false},    // wholly below
        {{10, 10}, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Label l = label(c.at, QString::fromLatin1(c.text), width, 12);
        EXPECT_EQ(apart({l.box}, roomOf(picture)), std::vector<bool>{c.stays});
    }
    // A label left out takes no room: the one after it stays.
    const Label cut = label(QPoint(90, 0), QStringLiteral("100"), width, 12);
    const Label next = label(QPoint(80, 0), QStringLiteral("2"), width, 12);
    EXPECT_EQ(apart({cut.box, next.box}, roomOf(picture)), (std::vector<bool>{false, true}));
}

// The two labels of one grid line stay or go together, decided where the first of them stands.
TEST(AxisLabels, PairsStayOrGoTogether)
{
    const QRect picture(0, 0, 300, 100);
    Room room = roomOf(picture);
    room.texts = {QRect(100, 88, 12, 12)}; // "НБ" at the foot
    // Column at x 96: its top label is clear, its foot runs into the code; column at x 140 clear.
    const std::vector<QRect> boxes = {QRect(96, 0, 24, 12), QRect(96, 88, 24, 12), QRect(140, 0, 24, 12),
                                      QRect(140, 88, 24, 12), QRect(100, 0, 12, 12)};
    EXPECT_EQ(apart(boxes, room, {0, 0, 1, 1, -1}), (std::vector<bool>{false, false, true, true, true}));
    // Alone, the top label of the first column would stay and keep the last label out.
    EXPECT_EQ(apart(boxes, room), (std::vector<bool>{true, false, true, true, false}));
    // Two labels of one group that run into each other both go.
    EXPECT_EQ(apart({QRect(0, 0, 24, 12), QRect(10, 0, 24, 12)}, room, {3, 3}), (std::vector<bool>{false, false}));
}

// Lines numbered from an origin keep the labels of every k-th line, k as small as keeps them apart.
TEST(AxisLabels, EvenStepsKeepEveryKthLabel)
{
    // "-1200"-wide labels (30 pixels) on lines 12.7 pixels apart, right of the origin at 0.
    const auto row = [](double pitch, int count, int wide) {
        std::vector<QRect> boxes;
        std::vector<int> numbers;
        for (int k = 1; k <= count; ++k) {
            boxes.push_back(QRect(static_cast<int>(k * pitch) - wide, 0, wide, 12));
            numbers.push_back(k);
        }
        return std::make_pair(boxes, numbers);
    };
    struct Case {
        double pitch;
        int wide, gap, step;
    };
    const Case cases[] = {
        {40, 30, 6, 1},   // 10 pixels of air
        {35, 30, 6, 2},   // 5: too little; every second line has 40
        {12.7, 30, 6, 3}, // 8.1 and 38.1: every third line has 8
        {12.7, 30, 9, 4},
        {100, 30, 6, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pitch * 100 + c.gap);
        const auto [boxes, numbers] = row(c.pitch, 40, c.wide);
        EXPECT_EQ(evenStep(boxes, numbers, c.gap), c.step);
    }
    // The two sides of an origin count alike; negative numbers and empty boxes do not count.
    auto [boxes, numbers] = row(20, 10, 15);
    for (int k = 1; k <= 10; ++k) {
        boxes.push_back(QRect(-k * 20, 0, 15, 12));
        numbers.push_back(k);
    }
    EXPECT_EQ(evenStep(boxes, numbers, 6), 2);
    boxes.push_back(QRect(0, 0, 15, 12));
    numbers.push_back(-1);
    boxes.push_back(QRect());
    numbers.push_back(1);
    EXPECT_EQ(evenStep(boxes, numbers, 6), 2);
    // Counted from 0: the first label and every k-th after it (poles "1".."12" 14 apart: "1", "3",
    // ... once the numbers have two digits).
    std::vector<QRect> poles;
    std::vector<int> fromFirst;
    for (int i = 0; i < 12; ++i) {
        poles.push_back(QRect(14 * i, 0, i < 9 ? 6 : 12, 12));
        fromFirst.push_back(i);
    }
    EXPECT_EQ(evenStep(poles, fromFirst, 6), 2);
    poles.resize(9); // "1".."9": 8 of air
    fromFirst.resize(9);
    EXPECT_EQ(evenStep(poles, fromFirst, 6), 1);
    for (QRect &r : poles)
        r.setWidth(20);
    EXPECT_EQ(evenStep(poles, fromFirst, 6), 2); // 28 apart: 8 of air
    EXPECT_EQ(evenStep(poles, fromFirst, 9), 3);
    EXPECT_EQ(evenStep({}, {}, 6), 1);
    // The labels between every third take no part; one with a negative number stays as it was.
    poles.push_back(QRect(200, 0, 20, 12));
    fromFirst.push_back(-1);
    const std::vector<QRect> spaced = evenlySpaced(poles, fromFirst, 9);
    for (std::size_t i = 0; i < poles.size(); ++i)
        EXPECT_EQ(spaced[i], i % 3 == 0 || i == 9 ? poles[i] : QRect()) << i;
}

// Bars and lines the model names keep labels off them: a stroke counts with its width, ends included.
TEST(AxisLabels, LabelsStayOffBarsAndLines)
{
    const QRect box(20, 20, 12, 12); // columns and rows 20..31
    struct Case {
        QLine line;
        int width;
        bool meets;
    };
    const Case cases[] = {
        {QLine(0, 0, 50, 50), 1, true},   // the diagonal through it
        {QLine(0, 40, 40, 0), 1, true},   // the other diagonal
        {QLine(19, 0, 19, 50), 1, false}, // the column left of it
        {QLine(19, 0, 19, 50), 3, true},  // three pixels wide: 18..20
        {QLine(18, 0, 18, 50), 3, false}, // 17..19
        {QLine(0, 32, 50, 32), 1, false}, // the row below it
        {QLine(25, 0, 25, 19), 1, false}, // ends a row above it
        {QLine(25, 0, 25, 20), 1, true},  // ends on its top row
        {QLine(0, 0, 60, 10), 1, false},  // passes above
        {QLine(26, 26, 26, 26), 1, true}, // a dot inside
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.x1() * 1000000 + c.line.y1() * 10000 + c.line.x2() * 100 + c.line.y2());
        EXPECT_EQ(meets({c.line, c.width}, box), c.meets);
        Room room = roomOf(QRect(0, 0, 100, 100));
        room.strokes = {{c.line, c.width}};
        EXPECT_EQ(apart({box}, room), std::vector<bool>{!c.meets});
    }
    Room room = roomOf(QRect(0, 0, 100, 100));
    room.drawn = {QRect(30, 25, 5, 40)}; // a bar over the label's right edge
    EXPECT_EQ(apart({box, QRect(40, 20, 12, 12)}, room), (std::vector<bool>{false, true}));
    // A bar drawn from its foot up to its top, given either way round, covers both ends.
    for (const auto &[a, b] : {std::pair{QPoint(33, 60), QPoint(36, 31)}, {QPoint(36, 31), QPoint(33, 60)}})
        EXPECT_EQ(cornersBox(a, b), QRect(33, 31, 4, 30));
    room.drawn = {cornersBox(QPoint(33, 60), QPoint(36, 31))}; // its top row the label's last
    EXPECT_EQ(apart({QRect(25, 20, 12, 12)}, room), std::vector<bool>{false});
}

// A label written over lines drawn after the ground was taken: inside its ground only the ground
// and the text's colour show, the line runs on outside it.
TEST(AxisLabels, LabelsAreWrittenOnThePicturesGround)
{
    QImage picture(120, 60, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(200, 220, 240 - 2 * y)); // a gradient, as the views have
    const QImage cleared = picture.copy();
    QFont font;
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::NoAntialias); // ink or ground, nothing between
    const QFontMetrics fm(font);
    const QString text = QStringLiteral("-200");
    const QRect box(30, 20, fm.horizontalAdvance(text), fm.height());
    const Ground ground = groundOf(picture, fm, box, text);
    EXPECT_TRUE(box.contains(ground.rect));
    EXPECT_TRUE(ground.rect.contains(fm.tightBoundingRect(text).translated(box.left(), box.top() + fm.ascent())));

    const QColor trace(255, 0, 0), ink(0, 0, 0);
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(QPen(trace, 3));
    p.drawLine(0, box.center().y(), 119, box.center().y()); // a trace right through the label
    p.setPen(ink);
    writeOnGround(p, ground, box, text);
    p.end();

    int inked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (!ground.rect.contains(x, y))
                continue;
            EXPECT_NE(c, trace.rgb()) << x << "," << y;
            if (c == ink.rgb())
                ++inked;
            else
                EXPECT_EQ(c, cleared.pixel(x, y)) << x << "," << y;
        }
    EXPECT_GT(inked, 10);
    EXPECT_EQ(picture.pixel(5, box.center().y()), trace.rgb());
    // The picture's outermost rows and columns (its frame) are never part of a ground.
    EXPECT_TRUE(QRect(1, 1, 118, 58).contains(groundOf(picture, fm, QRect(0, 0, 40, 20), text).rect));
}

// The remembered measures are those QFontMetrics gives for the same font, whichever fonts were
// measured before and in whatever order, on any thread, and after a thread's store of texts filled
// and began again.
TEST(AxisLabels, RememberedMeasuresAreTheFontsOwn)
{
    QFont bold;
    bold.setBold(true);
    QFont large;
    large.setPointSize(large.pointSize() + 9);
    QFont spaced;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    const std::vector<QFont> fonts = {QFont(), bold, large, spaced};
    const std::vector<QString> words = {QStringLiteral("0"), QStringLiteral("1250"), QStringLiteral("-0.75"),
                                        QStringLiteral("Траектория"), QStringLiteral("ЛБ"), QString()};
    auto check = [&] {
        for (int round = 0; round < 2; ++round)
            for (const QFont &font : fonts)
                for (const QString &w : words) {
                    const QFontMetrics fm(font);
                    const TextMeasures tm(font);
                    EXPECT_EQ(tm.advance(w), fm.horizontalAdvance(w)) << font.key().toStdString() << ' ' << w.toStdString();
                    EXPECT_EQ(tm.tightBoundingRect(w), fm.tightBoundingRect(w)) << font.key().toStdString();
                    EXPECT_EQ(tm.width()(w), fm.horizontalAdvance(w));
                    EXPECT_EQ(tm.height(), fm.height());
                    EXPECT_EQ(tm.ascent(), fm.ascent());
                }
    };
    check();
    std::thread other(check);
    other.join();
    // Many texts of one font: the store begins again and still answers right.
    const TextMeasures tm(large);
    const QFontMetrics fm(large);
    for (int i = 0; i < 10000; i += 7)
        ASSERT_EQ(tm.advance(QString::number(i)), fm.horizontalAdvance(QString::number(i))) << i;
    check();
}

// A text written on its ground is the text the painter writes on the baseline the font's ascent
// below the box's top, in whichever font the painter holds, markup-like texts as they stand.
TEST(AxisLabels, TextsWrittenOnGroundAreThePaintersTexts)
{
    QFont large;
    large.setPointSize(large.pointSize() + 7);
    QFont bold;
    bold.setBold(true);
    for (int round = 0; round < 2; ++round)
        for (const QFont &font : {QFont(), large, bold})
            for (const QString &text : {QStringLiteral("12.5"), QStringLiteral("Гц"), QStringLiteral("<b>5</b>")}) {
                QImage written(160, 60, QImage::Format_RGB32), drawn(160, 60, QImage::Format_RGB32);
                written.fill(Qt::white);
                drawn.fill(Qt::white);
                const QRect box(7, 9, 100, 30);
                {
                    QPainter p(&written);
                    p.setFont(font);
                    writeOnGround(p, Ground(), box, text);
                }
                {
                    QPainter p(&drawn);
                    p.setFont(font);
                    p.drawText(QPoint(box.left(), box.top() + QFontMetrics(font).ascent()), text);
                }
                EXPECT_EQ(written, drawn) << text.toStdString() << ' ' << font.key().toStdString();
                // Written before it was ever measured, the text still measures as the font has it.
                const TextMeasures tm(font);
                const QFontMetrics fm(font);
                EXPECT_EQ(tm.advance(text), fm.horizontalAdvance(text)) << text.toStdString();
                EXPECT_EQ(tm.tightBoundingRect(text), fm.tightBoundingRect(text)) << text.toStdString();
            }
}
