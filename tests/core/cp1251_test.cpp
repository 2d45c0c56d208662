/*
 * Checks the Windows-1251 codec both ways: whole texts, fixed-width fields that are padded or cut,
 * and the table of all 256 byte values.
 */
#include "core/cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, CyrillicTextsAndFixedFields)
{
    const QString text = QStringLiteral("Ёж ГЭС №1 «щ»");
    const QByteArray bytes = cp1251::encode(text);
    EXPECT_EQ(bytes, QByteArray("\xA8\xE6 \xC3\xDD\xD1 \xB9\x31 \xAB\xF9\xBB"));
    EXPECT_EQ(cp1251::decode(bytes), text);

    char field[6];
    cp1251::encodeField(QStringLiteral("Я"), field, 6);
    EXPECT_EQ(QByteArray(field, 6), QByteArray("\xDF     "));
    // Seven letters for six places: "ж" is cut off. No terminating zero takes a place, so the
    // decode below is given the length.
    cp1251::encodeField(QStringLiteral("абвгдеж"), field, 6);
    EXPECT_EQ(cp1251::decode(field, 6), QStringLiteral("абвгде"));

    // A character the code page lacks takes one byte as every other.
    EXPECT_EQ(cp1251::encode(QStringLiteral("a中b")), QByteArray("a?b"));
}

TEST(Cp1251, EveryByteSurvivesReadAndWrite)
{
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<char>(b);
    const QString text = cp1251::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0xC0), QChar(u'А'));
    EXPECT_EQ(text.at(0xFF), QChar(u'я'));
    // Equality needs a distinct character for each byte, 0x98 included, which the code page leaves
    // unassigned.
    EXPECT_EQ(cp1251::encode(text), all);
}
