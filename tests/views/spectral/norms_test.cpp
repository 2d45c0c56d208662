/*
 * Checks the limits behind the evaluation: a structure type and a frequency go in, five row texts
 * come out, and the limits are compared with the zone strokes drawn on a plot. The tests share no
 * state, and each passes in all that its result depends on.
 */
#include "views/spectral/norms.h"

#include <gtest/gtest.h>

using norms::evaluationRows;

TEST(Norms, SupportingStructuresRowsByFrequency)
{
    struct Case {
        float F;
        const char *r5, *r4, *r3, *r2, *r1;
    };
    // Five zones exist from 1 to 30 Hz; below and above that, up to 300 Hz, only row 1 has a
    // figure. Row 2 falls in a straight line from 180 at 1 Hz to 40 at 30 Hz: at 10 Hz, 180 - 140
    // * 9 / 29 = 136.55, shown as 136. Row 5 reaches zero by 13 Hz and stays there.
    const Case cases[] = {
        {0.5f, "", "", "", "", "180"},
        {1, "< 50", "< 100", "< 140", "< 180", "> 180"},
        {2, "< 45", "< 97", "< 136", "< 175", "> 175"},
        {10, "< 12", "< 75", "< 105", "< 136", "> 136"},
        {13, "0", "< 66", "< 94", "< 122", "> 122"},
        {15.5f, "0", "< 60", "< 85", "< 110", "> 110"},
        {30, "0", "< 20", "< 30", "< 40", "> 40"},
        {30.5f, "", "", "", "", "40"},
        {300, "", "", "", "", "40"},
        {301, "", "", "", "", ""},
        {0, "", "", "", "", ""},
        {-5, "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        const norms::EvaluationRows r = evaluationRows(norms::SupportingStructures, c.F);
        EXPECT_EQ(r.row(5), QString::fromUtf8(c.r5)) << c.F;
        EXPECT_EQ(r.row(4), QString::fromUtf8(c.r4)) << c.F;
        EXPECT_EQ(r.row(3), QString::fromUtf8(c.r3)) << c.F;
        EXPECT_EQ(r.row(2), QString::fromUtf8(c.r2)) << c.F;
        EXPECT_EQ(r.row(1), QString::fromUtf8(c.r1)) << c.F;
    }
}

TEST(Norms, StatorTypesHaveFixedRows)
{
    norms::EvaluationRows r = evaluationRows(norms::StatorSteel, 100);
    EXPECT_EQ(r.row(3), "< 30(50)");
    EXPECT_EQ(r.row(2), "> 30(50)");
    EXPECT_EQ(r.row(1), "> 30(50)");
    EXPECT_TRUE(r.row(5).isEmpty() && r.row(4).isEmpty());

    r = evaluationRows(norms::StatorSteel, 100.5f);
    EXPECT_EQ(r.row(3), "< 80");
    EXPECT_EQ(r.row(2), "< 180");
    EXPECT_EQ(r.row(1), "> 180");

    r = evaluationRows(norms::StatorEndWindings, 100);
    EXPECT_EQ(r.row(3), "< 50");
    EXPECT_EQ(r.row(2), "< 100");
    EXPECT_EQ(r.row(1), "> 100");
    EXPECT_TRUE(r.row(5).isEmpty() && r.row(4).isEmpty());
    // Zero frequency gives empty rows even for a type whose limits are fixed.
    EXPECT_EQ(evaluationRows(norms::StatorEndWindings, 0), norms::EvaluationRows{});
}

TEST(Norms, ZoneStrokesMeetTheLimitsAtTheirEnds)
{
    // The drawn bands are the tool's limits at 1 and 30 Hz and rounded down at 10 Hz.
    const auto &strokes = norms::supportingZoneStrokes();
    // Stops the test on a wrong count, since the checks below index up to stroke 4.
    ASSERT_EQ(strokes.size(), 5u);
    const norms::Limits at1 = norms::supportingLimits(1), at10 = norms::supportingLimits(10),
                        at30 = norms::supportingLimits(30);
    // Points 1, 2 and 3 lie at 1, 10 and 30 Hz, and strokes 0 to 3 follow L2 to L5.
    EXPECT_EQ(strokes[0].points[1].a, *at1.L2);
    EXPECT_EQ(strokes[0].points[2].a, std::floor(*at10.L2));
    EXPECT_EQ(strokes[0].points[3].a, *at30.L2);
    EXPECT_EQ(strokes[1].points[2].a, std::floor(*at10.L3));
    EXPECT_EQ(strokes[2].points[2].a, std::floor(*at10.L4));
    EXPECT_EQ(strokes[3].points[2].a, std::floor(*at10.L5));
    EXPECT_EQ(strokes[0].color, 0x0000FF);
    EXPECT_EQ(strokes[4].points.back().at, norms::ZonePoint::At::RightEdge);
}
