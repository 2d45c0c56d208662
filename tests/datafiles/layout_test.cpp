// The header layouts of every format version: the reader's field table and the fixture generator
// against the published offsets.
#include "datafiles/header.h"
#include "tests/datafiles/fixtures.h"

#include <gtest/gtest.h>

using vnx::Field;

namespace {

// Reads four bytes, lowest first, without the reader's own helpers, so an error there can't hide
// itself. The top byte is shifted as unsigned because a set high bit would not fit a signed int.
// The caller must keep offset + 3 inside the vector.
int32_t longAt(const std::vector<uint8_t> &b, int offset)
{
    return static_cast<int32_t>(b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | static_cast<uint32_t>(b[offset + 3]) << 24);
}

} // namespace

TEST(HeaderLayout, OffsetsOfEveryVersion)
{
    // Station, FileDateTime, ChannelOn, Place, Direct, Ku, SensorName, ChannelY, ProbeFreq, Filter,
    // SignalDataN, ViewStyle, E140SerialNumber, SolidMode, remark text, header size; -1 = absent.
    const Field fields[] = {Field::Station, Field::FileDateTime, Field::ChannelOn, Field::Place, Field::Direct,
                            Field::Ku, Field::SensorName, Field::ChannelY, Field::ProbeFreq, Field::Filter,
                            Field::SignalDataN, Field::ViewStyle, Field::E140SerialNumber, Field::SolidMode,
                            Field::Remark};
    // The row index is the minor version. A field that widens moves everything after it, as
    // between rows 2 and 3, where every present field shifts by 20. Rows 11 and 12 differ only in
    // size: the marker block adds 4 + 100 * 70 = 7004 bytes, from 7169 to 14173.
    const int table[13][16] = {
        {50, 154, 170, 554, 2154, 2954, -1, -1, 3210, 3850, 4234, -1, -1, -1, 4238, 5238},
        {50, 154, 170, 554, 2154, 2954, -1, -1, 3338, 3978, 4362, -1, -1, -1, 4366, 5366},
        {50, 154, 170, 554, 2154, 2954, -1, -1, 3466, 4106, 4490, -1, -1, -1, 4514, 5514},
        {70, 174, 190, 574, 2174, 2974, -1, -1, 3486, 4126, 4510, -1, -1, -1, 4534, 5534},
        {70, 174, 190, 574, 2174, 2974, 3486, -1, 4286, 4926, 5310, -1, -1, -1, 5334, 6334},
        {70, 174, 194, 578, 2178, 2978, 3490, 4290, 4546, 5186, 5570, -1, -1, -1, 5594, 6594},
        {70, 174, 202, 586, 2186, 2986, 3498, 4298, 4554, 5194, 5578, 5602, -1, -1, 5606, 6606},
        {70, 174, 202, 586, 2186, 2986, 3498, 4298, 4554, 5194, 5578, 5602, 5606, -1, 6622, 7622},
        {70, 174, 202, 586, 2186, 2986, 3498, 4298, 4554, 5450, 5834, 5858, 5862, -1, 5878, 6878},
        {70, 174, 202, 586, 2186, 2986, 3498, 4298, 4554, 5450, 5962, 5986, 5990, -1, 6006, 7006},
        {70, 174, 202, 586, 2186, 2986, 3626, 4426, 4682, 5578, 6090, 6114, 6118, -1, 6134, 7134},
        {70, 174, 202, 586, 2186, 2986, 3626, 4426, 4686, 5582, 6094, 6118, 6122, 6138, 6169, 7169},
        {70, 174, 202, 586, 2186, 2986, 3626, 4426, 4686, 5582, 6094, 6118, 6122, 6138, 6169, 14173},
    };
    for (int v = 0; v <= 12; ++v) {
        // Names the version in each failure below, since the line number is the same for all 13
        // turns.
        SCOPED_TRACE("version " + std::to_string(v));
        // Absent fields are checked too: fieldOffset must return -1 for them, the same value as in
        // the table.
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(vnx::fieldOffset(v, fields[i]), table[v][i]) << "field " << i;
        EXPECT_EQ(vnx::headerSize(v), table[v][15]);

        // The generator, written apart from the reader, puts the fields at the same places.
        const fixtures::VnxFile f = fixtures::sample(v);
        const std::vector<uint8_t> bytes = fixtures::headerBytes(f);
        EXPECT_EQ(static_cast<int>(bytes.size()), table[v][15]);
        EXPECT_EQ(longAt(bytes, table[v][2]), 1);  // ChannelOn(1)
        EXPECT_EQ(longAt(bytes, table[v][10]), f.SignalDataN);
        // The fixture's station name takes 16 bytes on disk; the padding after it is not compared.
        EXPECT_EQ(std::string(bytes.begin() + table[v][0], bytes.begin() + table[v][0] + 16), f.Station);
        // Versions 0 to 5 have no such field, and reading at offset -1 would go outside the
        // vector.
        if (table[v][11] >= 0) {
            EXPECT_EQ(longAt(bytes, table[v][11]), f.ViewStyle);
        }
        EXPECT_EQ(std::string(bytes.begin() + table[v][14], bytes.begin() + table[v][14] + 3), "0  ");
    }
    // Version 7's unread text sits between the serial number and the remark text.
    EXPECT_EQ(vnx::fieldOffset(7, Field::UnusedText), 5622);
    EXPECT_EQ(vnx::fieldOffset(8, Field::UnusedText), -1);
    // One past each end of the known versions: the size is 0, so a caller can tell an unknown
    // version from a real header.
    EXPECT_EQ(vnx::headerSize(13), 0);
    EXPECT_EQ(vnx::headerSize(-1), 0);
}

TEST(HeaderLayout, EveryFieldOfVersion12)
{
    // The fields are packed without alignment, each starting where the one before ends. ChannelOn
    // at 202 takes 32 * 4 bytes, so Active is at 330; SolidMode at 6138 takes 2, so the next is at
    // 6140.
    const std::pair<Field, int> table[] = {
        {Field::Magic, 0}, {Field::FileVersionMajor, 10}, {Field::FileVersionMinor, 14},
        {Field::FileVersionRevision, 18}, {Field::Polus, 22}, {Field::FreqSety, 26},
        {Field::NumberRotorRecord, 30}, {Field::StepDesc, 34}, {Field::RecordDuration, 42},
        {Field::FreqDesc, 46}, {Field::FreqDescR, 50}, {Field::FreqRotorN, 54}, {Field::FreqOneGarmonic, 62},
        {Field::Station, 70}, {Field::Agregat, 120}, {Field::Mode, 124}, {Field::FileDateTime, 174},
        {Field::Imposition, 182}, {Field::FirstChannelActive, 186}, {Field::BlockSizeFFT, 190},
        {Field::BlockSizeFFTa, 194}, {Field::BlockSizeFFTr, 198}, {Field::ChannelOn, 202}, {Field::Active, 330},
        {Field::ChannelType, 458}, {Field::Place, 586}, {Field::Direct, 2186}, {Field::Ku, 2986},
        {Field::Zero, 3114}, {Field::KS, 3242}, {Field::ChannelColor, 3370}, {Field::ChannelVolume, 3498},
        {Field::SensorName, 3626}, {Field::ChannelY, 4426}, {Field::ChannelYm, 4554},
        {Field::ChannelDifferential, 4682}, {Field::ProbeFreq, 4686}, {Field::Filter, 5582},
        {Field::SignalDataN, 6094}, {Field::InputMode, 6098}, {Field::SynchroAdType, 6102},
        {Field::SynchroAdMode, 6106}, {Field::SynchroAdChannel, 6110}, {Field::SynchroAdPorog, 6114},
        {Field::ViewStyle, 6118}, {Field::E140SerialNumber, 6122}, {Field::SolidMode, 6138},
        {Field::SolidFileName, 6140}, {Field::FreqADC, 6165}, {Field::Remark, 6169}, {Field::MarkerN, 7169},
        {Field::MarkerDate, 7173}, {Field::MarkerRemark, 7973}, {Field::MarkerColor, 12973},
        {Field::MarkerOn, 13373}, {Field::MarkerShift, 13773},
    };
    // Comparing the counts makes a field that is added to the layout but not to this table fail
    // the test.
    EXPECT_EQ(std::size(table), vnx::layout(12).size());
    for (const auto &[field, offset] : table)
        EXPECT_EQ(vnx::fieldOffset(12, field), offset) << static_cast<int>(field);
}

TEST(HeaderLayout, RemarkPacking)
{
    // 27 values of 10 characters take 270, and the last value gets the remaining 730 of the 1000.
    // Value 5 therefore starts at 50.
    QString values[28];
    values[0] = QStringLiteral("12345678901234");  // cut to ten
    values[5] = QStringLiteral("пять");
    // Longer than its 730 places, so the end must be cut and the total must stay 1000.
    values[27] = QString(800, u'x');
    const QString text = vnx::packRemark(values);
    ASSERT_EQ(text.size(), 1000);
    EXPECT_EQ(text.left(10), QStringLiteral("1234567890"));
    EXPECT_EQ(text.mid(50, 10), QStringLiteral("пять      "));
    EXPECT_EQ(text.mid(270), QString(730, u'x'));

    const auto back = vnx::splitRemark(text);
    EXPECT_EQ(back[0], QStringLiteral("1234567890"));
    // An empty value is stored as ten blanks and trimmed back to empty, so the file can't tell the
    // two apart.
    EXPECT_EQ(back[1], QString());
    EXPECT_EQ(back[5], QStringLiteral("пять"));
    EXPECT_EQ(back[27].size(), 730);

    // Leading blanks of the free text are lost; only blanks are trimmed, not other white space.
    values[27] = QStringLiteral("   free\t");
    EXPECT_EQ(vnx::splitRemark(vnx::packRemark(values))[27], QStringLiteral("free\t"));
}
