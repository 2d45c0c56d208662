#include "core/axisLabels.h"

#include <gtest/gtest.h>

using namespace axislabels;

namespace {

// Texts 6 pixels a character, 12 high.
int width(const QString &t)
{
    return 6 * static_cast<int>(t.size());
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
    // "10", "20", "30" 12 pixels wide, 20 pixels apart: 8 pixels of air between each.
    std::vector<Label> row;
    for (int i = 0; i < 3; ++i)
        row.push_back(label(QPoint(20 * i, 88), QString::number(10 * (i + 1)), width, 12));
    EXPECT_EQ(row[1].box, QRect(20, 88, 12, 12));
    EXPECT_EQ(keepApart(row, QRect(0, 0, 200, 100)), row);
    // A column of labels exactly one text height apart.
    std::vector<Label> column;
    for (int i = 0; i < 5; ++i)
        column.push_back(label(QPoint(0, 12 * i), QStringLiteral("5"), width, 12));
    EXPECT_EQ(keepApart(column, QRect(0, 0, 200, 100)).size(), 5u);
}

TEST(AxisLabels, LaterLabelsThatWouldRunIntoEarlierOnesAreLeftOut)
{
    // "100", "200", ... every 18 pixels: 18 wide, they would read "100200300".
    std::vector<Label> row;
    for (int i = 0; i < 6; ++i)
        row.push_back(label(QPoint(18 * i, 0), QString::number(100 * (i + 1)), width, 12));
    EXPECT_EQ(texts(keepApart(row, QRect(0, 0, 300, 100))),
              (std::vector<QString>{"100", "300", "500"}));
    // Two pixels of air are too few, three enough.
    const Label a = label(QPoint(0, 0), QStringLiteral("10"), width, 12);
    EXPECT_EQ(keepApart({a, label(QPoint(14, 5), QStringLiteral("20"), width, 12)}, QRect(0, 0, 100, 100)).size(), 1u);
    EXPECT_EQ(keepApart({a, label(QPoint(15, 5), QStringLiteral("20"), width, 12)}, QRect(0, 0, 100, 100)).size(), 2u);
    // One above the other needs no air: touching rows both stay, overlapping ones do not.
    EXPECT_EQ(keepApart({a, label(QPoint(0, 12), QStringLiteral("20"), width, 12)}, QRect(0, 0, 100, 100)).size(), 2u);
    EXPECT_EQ(keepApart({a, label(QPoint(0, 11), QStringLiteral("20"), width, 12)}, QRect(0, 0, 100, 100)).size(), 1u);
    // The order given is the precedence.
    EXPECT_EQ(texts(keepApart({row[1], row[0], row[2]}, QRect(0, 0, 300, 100))), (std::vector<QString>{"200"}));
}

TEST(AxisLabels, OnlyWhatShowsInsideThePictureCounts)
{
    const QRect picture(0, 0, 100, 50);
    // Both reach past the bottom edge; inside they stand apart.
    const Label low = label(QPoint(0, 45), QStringLiteral("0"), width, 12);
    const Label lower = label(QPoint(0, 50), QStringLiteral("-5"), width, 12); // wholly below: shows nothing
    EXPECT_EQ(keepApart({low, lower}, picture).size(), 2u);
    // Texts the picture shows in any case take their place first.
    const QRect code(40, 0, 12, 12);
    const std::vector<bool> keep =
        apart({QRect(30, 0, 12, 12), QRect(60, 0, 12, 12), QRect(30, 20, 12, 12)}, picture, {code});
    EXPECT_EQ(keep, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(tooClose(QRect(0, 0, 10, 10), QRect(12, 0, 10, 10), picture));
    EXPECT_FALSE(tooClose(QRect(0, 0, 10, 10), QRect(13, 0, 10, 10), picture));
    EXPECT_FALSE(tooClose(QRect(95, 0, 10, 10), QRect(101, 0, 10, 10), picture));
}
