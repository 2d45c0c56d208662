/*
 * Checks how calls reach the exports of a shared library chosen by file name, and what callers get
 * when the library or one of its exports is missing. The chosen file is shared by the whole
 * process, so tests that change it do so through a scoped object. Failures show in two ways, which
 * the tests compare: the value each call returns and the messages the scripted dialogs collect.
 */
#include "core/libraryBinding.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// Restores the real library file after a test that pointed the binding elsewhere.
struct LibraryFile {
    explicit LibraryFile(const QString &file) { dll::setLibraryFile(file); }
    ~LibraryFile() { dll::setLibraryFile(QStringLiteral("libVarnetrix.so")); }
};

} // namespace

TEST(LibraryBinding, BindsEveryExportByNameFromTheLibraryBesideTheProgram)
{
    EXPECT_EQ(dll::exportCount(), 51); // with LostFramesRDTF, FilledRowsRDTF, CopyLatestRDTF, FileGoneRDTF, SaveFileRDTF, WriteFailureRDTF, SaveProgressRDTF, AccountSpectrRange, AccountSpectrLines, AccountFirstHarmonic, CopyFirstHarmonicRows, AccountFirstHarmonicRows, AccountWindowValues, AccountSpectrFullCodes, AccountVolumeFieldRows
    EXPECT_EQ(dll::libraryFile(), "libVarnetrix.so");
    int32_t major = 0, minor = 0, revision = 0;
    EXPECT_EQ(dll::VarnetrixVersionDLL(&major, &minor, &revision), 0);
    EXPECT_EQ(QString("%1.%2.%3").arg(major).arg(minor).arg(revision), "1.9.12");
    EXPECT_EQ(dll::StopPotok(), 0) << "nothing running";
}

TEST(LibraryBinding, MissingLibraryIsReportedOnceAndEveryCallFails)
{
    LibraryFile file(QStringLiteral("libVarnetrixMissing.so"));
    ScriptedDialogs script;
    script.expectMessage("Не найдена библиотека libVarnetrixMissing.so.");
    int32_t major = 0, minor = 0, revision = 0;
    EXPECT_EQ(dll::VarnetrixVersionDLL(&major, &minor, &revision), dll::kNotBound);
    EXPECT_EQ(dll::StopPotok(), dll::kNotBound);
    // This result is compared as a floating-point number: an unbound call gives 0.0 here, not
    // kNotBound.
    EXPECT_EQ(dll::InformationFileData(), 0.0);
    EXPECT_EQ(major, 0);
    // Three calls have failed by now, but the missing file is reported for the library, not for
    // each call.
    EXPECT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0].icon(), dialogs::vbCritical);
}

TEST(LibraryBinding, MissingExportIsReportedByNameOnce)
{
    // A library that is there but has none of the exports.
    LibraryFile file(QStringLiteral("libLusbapi.so"));
    ScriptedDialogs script;
    // One message per missing export: StartPotok is called twice below and reported the first
    // time, while FFT still gets a message of its own.
    script.expectMessage("В библиотеке libLusbapi.so нет функции StartPotok.")
        .expectMessage("В библиотеке libLusbapi.so нет функции FFT.");
    int32_t rate = 1000;
    EXPECT_EQ(dll::StartPotok(1, nullptr, nullptr, 1, &rate, 1, 0, 0, 0, 0, 0, nullptr, 0), dll::kNotBound);
    EXPECT_EQ(dll::StartPotok(1, nullptr, nullptr, 1, &rate, 1, 0, 0, 0, 0, 0, nullptr, 0), dll::kNotBound);
    EXPECT_EQ(dll::FFT(nullptr, nullptr, 0, 1, 0), dll::kNotBound);
    EXPECT_EQ(rate, 1000);
}

TEST(LibraryBinding, DeviceTextsAreReadAsWindows1251)
{
    const char text[] = "\xcc\xee\xe4\xf3\xeb\xfc E140\n\xb8"; // "Модуль E140", a line feed, "ё"
    // sizeof counts the terminating zero too; the expected text ends before it.
    EXPECT_EQ(dll::fromAnsi(text, sizeof text), QString::fromUtf8("Модуль E140\nё"));
    const char unterminated[4] = {'A', 'B', 'C', 'D'};
    // There is no zero to stop at, so the length alone ends the text and "D" is left out.
    EXPECT_EQ(dll::fromAnsi(unterminated, 3), "ABC");
}
