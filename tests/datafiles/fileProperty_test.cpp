// The file properties window: the texts by file kind, the size and record kind, and the window
// following the file in memory.
#include "core/modValue.h"
#include "datafiles/frmViewFileProperty.h"
#include "datafiles/modFile.h"
#include "shell/modRecount.h"
#include "tests/datafiles/fixtures.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tests write into the shared modValue and open a window that has a static instance, so each
// one starts from a reset state and ends with the window unloaded, even when an ASSERT leaves the
// test early.
class FileProperty : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetMeasurementState();
    }
    void TearDown() override { frmViewFileProperty::Unload(); }
    // A failed write is reported with EXPECT, since gtest's ASSERT macros can't be used in a
    // function that returns a value; the path comes back either way.
    QString put(const char *name, const std::vector<uint8_t> &bytes) const
    {
        const QString p = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(fixtures::writeFile(p.toStdString(), bytes));
        return p;
    }
};

TEST_F(FileProperty, KindTextsBySizeAndRecordKind)
{
    // Digits are grouped in threes from the right, and zero still gets its digit and unit.
    EXPECT_EQ(fileProperty::sizeText(1234567), QStringLiteral("1 234 567 байт"));
    EXPECT_EQ(fileProperty::sizeText(0), QStringLiteral("0 байт"));

    // An ending in capitals is matched too, and the key comes out in small letters.
    const fileProperty::KindTexts wav = fileProperty::kindTexts(QStringLiteral("REC.WAV"));
    EXPECT_EQ(wav.key, QStringLiteral("wav"));
    EXPECT_EQ(wav.fileType, QStringLiteral("RIFF WAVE файл"));
    EXPECT_EQ(wav.application, QStringLiteral("WaveLab"));
    EXPECT_EQ(wav.system, QStringLiteral("-"));
    EXPECT_EQ(fileProperty::kindTexts(QStringLiteral("a.tvl")).application, QStringLiteral("trvl"));
    // An unknown ending gives an empty key, which the window test below relies on.
    EXPECT_TRUE(fileProperty::kindTexts(QStringLiteral("a.txt")).key.isEmpty());

    // A file of 1 234 567 bytes; a WAVE file has no version of ours even after a vnx set the numbers.
    const QString big = put("big.wav", std::vector<uint8_t>(1234567, 0));
    modValue.FileVersionMajor = 1, modValue.FileVersionMinor = 12, modValue.FileVersionRevision = 379;
    fileProperty::Fields f = fileProperty::fields(big, modValue);
    EXPECT_EQ(f.fileName, QStringLiteral("big.wav"));
    EXPECT_EQ(f.fileDir, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(f.size, QStringLiteral("1 234 567 байт"));
    EXPECT_EQ(f.version, QStringLiteral("-"));
    EXPECT_FALSE(f.dateEdit.isEmpty());
    // The record kind comes from the state passed in, not from the file: big.wav holds nothing but
    // zeros, and the flag set next turns the answer to continuous for a path that doesn't exist.
    EXPECT_EQ(f.recordKind, QStringLiteral("Циклический"));
    modValue.SolidRecordLoaded = true;
    // This file is never written. The version is still joined from the three numbers in the state,
    // while size and date need a file on disk and stay empty.
    f = fileProperty::fields(dir.filePath(QStringLiteral("gone.vnx")), modValue);
    EXPECT_EQ(f.recordKind, QStringLiteral("Непрерывный"));
    EXPECT_EQ(f.version, QStringLiteral("1.12.379"));
    EXPECT_EQ(f.fileName, QStringLiteral("gone.vnx")) << "a missing file keeps its name";
    EXPECT_TRUE(f.size.isEmpty());
    EXPECT_TRUE(f.dateEdit.isEmpty());
}

TEST_F(FileProperty, WindowFollowsTheFileInMemory)
{
    fixtures::VnxFile v = fixtures::sample(12);
    // Sixteen characters fill the header's serial number field exactly, so no filling blanks can
    // hide a cut or shifted read.
    v.E140SerialNumber = "1234567890ABCDEF";
    // OpenDataFile takes no path: it has to be in modValue first.
    modValue.PathFileData = put("one.vnx", fixtures::fileBytes(v));
    ASSERT_TRUE(modFile::OpenDataFile());
    frmViewFileProperty *w = frmViewFileProperty::Show(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(modValue.FilePropertyShown);
    EXPECT_EQ(w->txtFileType->text(), QStringLiteral("Файл данных Varnetrix"));
    EXPECT_EQ(w->txtFileName->text(), QStringLiteral("one.vnx"));
    EXPECT_EQ(w->txtE140sn->text(), QStringLiteral("1234567890ABCDEF"));
    EXPECT_EQ(w->txtSolidFile->text(), QStringLiteral("Циклический"));
    EXPECT_EQ(w->txtFileSize->text(), fileProperty::sizeText(QFileInfo(modValue.PathFileData).size()));

    // Another file: the recompute refreshes the open window.
    modValue.PathFileData = put("two.txt", std::vector<uint8_t>(10, 0));
    modRecount::RecountAll();
    EXPECT_EQ(w->txtFileName->text(), QStringLiteral("two.txt"));
    EXPECT_EQ(w->txtFileSize->text(), QStringLiteral("10 байт"));
    EXPECT_EQ(w->txtFileType->text(), QStringLiteral("Файл данных Varnetrix")) << "an unknown ending keeps the kind";
    EXPECT_EQ(w->iconKey(), QStringLiteral("vnx"));

    // From here on w is left alone; the result is read from the shared flag and the static
    // instance().
    w->cmdClose_Click();
    EXPECT_FALSE(modValue.FilePropertyShown);
    EXPECT_EQ(frmViewFileProperty::instance(), nullptr);
}

// "Тип записи" is the kind of the file shown, whatever the record command's setting says.
TEST_F(FileProperty, RecordKindIsTheFilesNotTheSetting)
{
    fixtures::VnxFile continuous = fixtures::sample(12);
    // -1 in the header marks a continuous record; the 0 that sample() leaves there marks a cyclic
    // one.
    continuous.SolidMode = -1;
    const QString continuousPath = put("continuous.vnx", fixtures::fileBytes(continuous));
    const QString cyclicPath = put("cyclic.vnx", fixtures::fileBytes(fixtures::sample(12)));
    // Both files meet both settings. In the first two rows the setting contradicts the file, so a
    // window that showed the setting would fail there.
    const struct {
        QString path;
        bool setting;
        const char *kind;
    } cases[] = {
        {continuousPath, false, "Непрерывный"},
        {cyclicPath, true, "Циклический"},
        {continuousPath, true, "Непрерывный"},
        {cyclicPath, false, "Циклический"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.setting ? " setting on" : " setting off"));
        modValue.SolidMode = c.setting;
        modValue.PathFileData = c.path;
        ASSERT_TRUE(modFile::OpenDataFile());
        frmViewFileProperty *w = frmViewFileProperty::Show(nullptr);
        w->OutData();
        EXPECT_EQ(w->txtSolidFile->text(), QString::fromUtf8(c.kind));
        // Closing in every round makes the next Show start without an existing instance.
        w->cmdClose_Click();
    }
}

TEST_F(FileProperty, FieldsAreAsWideAsTheirTexts)
{
    modValue.PathFileData = put("one.vnx", fixtures::fileBytes(fixtures::sample(12)));
    ASSERT_TRUE(modFile::OpenDataFile());
    frmViewFileProperty *w = frmViewFileProperty::Show(nullptr);
    ASSERT_NE(w, nullptr);
    // Pending layout and show events have to run first, or the widths read below may not be the
    // final ones.
    QApplication::processEvents();
    // The system's full name is the longest text: shown whole, not scrolled.
    for (const QLineEdit *box : {w->txtSystem, w->txtFileType, w->txtFileDir, w->txtDateCreate}) {
        SCOPED_TRACE(box->objectName().toStdString());
        // The 8 pixels leave room for the box's frame and margins: a text 200 pixels wide needs a
        // box of at least 208.
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->text()) + 8);
    }
    // Wide boxes must not push the window off the screen; frameGeometry counts the title bar and
    // borders as well.
    EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));
}

} // namespace
