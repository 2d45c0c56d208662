/*
 * Checks the conversions between values and their stored texts. Numbers are written with a decimal
 * comma but read with comma or point, and the strict readers return no value for text that is not
 * wholly a number or does not fit the type. The leading-number readers instead take what they can
 * from the start of the text. Dates are day counts whose fraction is the time of day.
 */
#include "core/oledate.h"
#include "core/settingsText.h"
#include "shell/toolbarRules.h"

#include <gtest/gtest.h>

using namespace settingsText;

TEST(SettingsText, NumbersAreWrittenInTheRussianForm)
{
    EXPECT_EQ(singleText(0.25f), "0,25");
    EXPECT_EQ(singleText(83.3f), "83,3");
    EXPECT_EQ(singleText(0.1f), "0,1");
    EXPECT_EQ(singleText(-1.0f), "-1");
    // The nearest float is 123456.703125; the text stops at the digits a float can hold, so the
    // excess does not show.
    EXPECT_EQ(singleText(123456.7f), "123456,7");
    EXPECT_EQ(doubleText(83.3), "83,3");
    EXPECT_EQ(doubleText(0.082), "0,082");
    EXPECT_EQ(doubleText(1048576), "1048576");
    // Doubles are cut at 15 significant digits, so a third does not read back as exactly the same
    // value.
    EXPECT_EQ(doubleText(1.0 / 3), "0,333333333333333");
    EXPECT_EQ(doubleText(0.00001), "0,00001");
    EXPECT_EQ(doubleText(1e-20), "1E-20");
    EXPECT_EQ(doubleText(1.5e20), "1,5E+20");
    EXPECT_EQ(doubleText(0), "0");
    EXPECT_EQ(wholeText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(boolText(true), "True");
    EXPECT_EQ(boolText(false), "False");
}

TEST(SettingsText, ReadingAcceptsCommaAndPointAndRejectsJunk)
{
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    // Spaces around a number are accepted, one inside it is not; 1e999 overflows a double and
    // gives no value rather than infinity.
    const Case cases[] = {
        {"0,25", 0.25}, {"0.25", 0.25}, {"83,3", 83.3}, {" -1 ", -1.0}, {"+7", 7.0}, {",5", 0.5},
        {"1e3", 1000.0}, {"1,5E+20", 1.5e20}, {"", std::nullopt}, {"abc", std::nullopt},
        {"1,2,3", std::nullopt}, {"1.2.3", std::nullopt}, {"--1", std::nullopt}, {"12abc", std::nullopt},
        {"1e999", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1 000", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toDouble(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(SettingsText, WholeNumbersRoundHalfToEvenAndStayInRange)
{
    // Ties go to the even neighbour, so 2,5 gives 2 but 3,5 gives 4.
    EXPECT_EQ(toWhole("2,5"), 2);
    EXPECT_EQ(toWhole("3,5"), 4);
    EXPECT_EQ(toWhole("-2,5"), -2);
    EXPECT_EQ(toWhole("2147483647"), 2147483647);
    EXPECT_EQ(toWhole("2147483648"), std::nullopt);
    EXPECT_EQ(toShort("-32768"), int16_t(-32768));
    EXPECT_EQ(toShort("40000"), std::nullopt);
    EXPECT_EQ(toSingle("1e40"), std::nullopt);
}

TEST(SettingsText, BooleansTakeWordsAndNumbers)
{
    EXPECT_EQ(toBool("True"), true);
    EXPECT_EQ(toBool("false"), false);
    EXPECT_EQ(toBool("1"), true);
    EXPECT_EQ(toBool("-1"), true);
    EXPECT_EQ(toBool("0"), false);
    // Not one of the words, so it is read as a number, and zero is false.
    EXPECT_EQ(toBool("0,0"), false);
    EXPECT_EQ(toBool("yes"), std::nullopt);
    EXPECT_EQ(toBool(""), std::nullopt);
}

TEST(SettingsText, LeadingNumberTakesTheStartOfTheText)
{
    EXPECT_EQ(leadingNumber("16,5"), 16);
    EXPECT_EQ(leadingNumber("16.5"), 16.5);
    EXPECT_EQ(leadingNumber("  12 34abc"), 1234);
    EXPECT_EQ(leadingNumber("-1.5e2x"), -150);
    EXPECT_EQ(leadingNumber(""), 0);
    EXPECT_EQ(leadingNumber("abc"), 0);
    EXPECT_EQ(leadingWhole("255 red"), 255);
    EXPECT_EQ(leadingWhole("2.5"), 2);
    EXPECT_EQ(leadingWhole("1e20"), std::nullopt);
}

TEST(SettingsText, DatesReadBackFromTheirTexts)
{
    // The texts dates are stored as (the general date form of the windows) read back to the second.
    const double t = oledate::fromDateTime(QDateTime(QDate(2021, 3, 25), QTime(8, 5, 7)));
    EXPECT_EQ(generalDateText(t), "25.03.2021 8:05:07");
    EXPECT_DOUBLE_EQ(*toDate(generalDateText(t)), t);
    EXPECT_DOUBLE_EQ(*toDate(generalDateText(std::trunc(t))), std::trunc(t));
    // A time alone falls on day 0, so noon is 0.5.
    EXPECT_DOUBLE_EQ(*toDate("12:00:00"), 0.5);
    EXPECT_DOUBLE_EQ(*toDate("0"), 0);
    EXPECT_EQ(toDate(generalDateText(0)), std::nullopt) << "no date is stored as no text; its key reads as 0";
    EXPECT_DOUBLE_EQ(*toDate("44280,75"), 44280.75);
    EXPECT_DOUBLE_EQ(*toDate("2021-03-25 18:00:00"), 44280.75);
    EXPECT_EQ(toDate("32.13.2021"), std::nullopt);
    EXPECT_EQ(toDate("вчера"), std::nullopt);
}
