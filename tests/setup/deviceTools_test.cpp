// Device information and digital lines: the text and the word <-> boxes as plain functions, and the
// two windows against the simulated module.
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "setup/deviceTools.h"
#include "setup/frmDigitalLines.h"
#include "setup/frmViewInfoADC.h"
#include "tests/library/device_sim.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace dt = devicetools;

// Checks the text built from four numbers and eight buffers. The first three numbers form the
// version, and a zero fourth one lets the buffers into the text.
TEST(DeviceTools, InfoText)
{
    std::array<QByteArray, 8> buffers;
    // Each buffer starts as 1001 zero bytes, so a buffer that is not filled below counts as an
    // empty text.
    for (QByteArray &b : buffers)
        b = QByteArray(1001, '\0');
    // Seven bytes replace seven, which keeps the buffer at 1001 bytes. The bare line feed inside
    // must come out as CR LF.
    buffers[0].replace(0, 7, "one\ntwo");
    buffers[4].replace(0, 3, "\xc0\xc1\xc2"); // Windows-1251 "АБВ"
    const QString text = dt::infoText(1, 9, 12, 0, buffers);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Библиотека Varnetrix.dll версии 1.9.12\r\none\r\ntwo\r\n\r\n")));
    // Buffers 1, 2 and 3 are empty and give one pair of line ends each, which makes the six line
    // ends before buffer 4.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n\r\n\r\n\r\n\r\n\r\nАБВ\r\n\r\n"))) << "empty texts give empty line pairs";
    // With the non-zero code 3 the filled buffers are ignored: the whole text is the library line
    // and the no-data line, with no line end after it.
    EXPECT_EQ(dt::infoText(1, 9, 12, 3, buffers), QStringLiteral("Библиотека Varnetrix.dll версии 1.9.12\r\n> Нет данных АЦП!!!"));
    // The longest text: 1000 characters and the terminator at index 1000. The line end must follow
    // the last character directly.
    QByteArray full(1001, 'x');
    full[1000] = '\0';
    buffers[1] = full;
    EXPECT_TRUE(dt::infoText(1, 9, 12, 0, buffers).contains(QString(1000, QLatin1Char('x')) + QStringLiteral("\r\n")));
}

// Bit i of the word belongs to box i in both directions. 0x8001 is 1 + 32768, so just boxes 0 and
// 15 are set.
TEST(DeviceTools, WordsAndBoxes)
{
    const std::array<bool, 16> boxes = dt::wordToBoxes(0x8001);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(boxes[static_cast<size_t>(i)], i == 0 || i == 15) << i;
    std::array<bool, 16> out{};
    EXPECT_EQ(dt::boxesToWord(out), 0);
    out[1] = out[3] = true;
    // Boxes 1 and 3 give 2 + 8 = 10.
    EXPECT_EQ(dt::boxesToWord(out), 10);
}

TEST(DeviceTools, InfoWindow)
{
    // The inner block ends the first module's life before the second, with another set-up, is
    // created.
    resetMeasurementState();
    {
        SimulatedModule module;
        frmViewInfoADC *w = frmViewInfoADC::Show(nullptr);
        EXPECT_TRUE(w->text().startsWith(QStringLiteral("Библиотека Varnetrix.dll версии 1.9.12\r\n")));
        EXPECT_TRUE(w->text().contains(QStringLiteral("Модуль E140")));
        EXPECT_TRUE(modValue.InfoADCShown);
        EXPECT_EQ(frmViewInfoADC::Show(nullptr), w) << "one instance";
        CloseAllViews();
        // The closed window is deleted through a posted event. No event loop runs here, so the
        // event is delivered by hand before instance() is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frmViewInfoADC::instance(), nullptr);
        EXPECT_FALSE(modValue.InfoADCShown);
    }
    SimulatedModule missing("slot = -1\n");
    ScriptedDialogs boxes;
    // The answer has to be queued before Show, because the message comes up while the window
    // opens. Only a part of its text is given.
    boxes.expectMessage(QStringLiteral("Error #"));
    frmViewInfoADC *w = frmViewInfoADC::Show(nullptr);
    EXPECT_EQ(w->text(), QStringLiteral("Библиотека Varnetrix.dll версии 1.9.12\r\n> Нет данных АЦП!!!"));
    EXPECT_TRUE(modValue.InfoADCShown) << "so closing all views closes it too";
    CloseAllViews();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmViewInfoADC::instance(), nullptr);
}

TEST(DeviceTools, DigitalLinesWindow)
{
    // 32769 is 0x8001, so the first reading must tick inputs 0 and 15.
    SimulatedModule module("ttl_in = 32769\nttl_loopback = 1\n");
    frmDigitalLines *w = frmDigitalLines::Show(nullptr);
    for (QCheckBox *b : w->chkCnannelIn)
        EXPECT_FALSE(b->isChecked()) << "nothing read at opening";
    w->cmdRead_Click();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(w->chkCnannelIn[static_cast<size_t>(i)]->isChecked(), i == 0 || i == 15) << i;
    // With the loopback the inputs read the outputs while they are enabled.
    w->chkDigitalLinesEnable->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called directly.
    w->chkDigitalLinesEnable_Click();
    w->chkCnannelOut[1]->setChecked(true);
    w->chkCnannelOut[3]->setChecked(true);
    // The ticked outputs 1 and 3 go out as the word 10. The next reading must show them in place
    // of inputs 0 and 15.
    w->cmdRecord_Click();
    EXPECT_EQ(w->status(), 0);
    w->cmdRead_Click();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(w->chkCnannelIn[static_cast<size_t>(i)]->isChecked(), i == 1 || i == 3) << i;

    // The fault setting is static and outlives this reading, so it is cleared again before the
    // window is unloaded.
    SimulatedModule::setFaults("TTL_IN");
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Error #25"));
    w->cmdRead_Click();
    EXPECT_EQ(w->status(), 25);
    EXPECT_TRUE(w->chkCnannelIn[1]->isChecked()) << "the boxes keep their state";
    SimulatedModule::setFaults("");
    frmDigitalLines::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmDigitalLines::instance(), nullptr);
}

TEST(DeviceTools, DigitalLinesColumnsLineUp)
{
    frmDigitalLines *w = frmDigitalLines::Show(nullptr);
    w->show();
    // Positions are valid only after the layout has run, which takes a shown window and processed
    // events.
    QCoreApplication::processEvents();
    // Positions are mapped to the window, since coordinates relative to different parents cannot
    // be compared.
    auto at = [w](QWidget *box) { return box->mapTo(w, QPoint(0, 0)); };
    for (size_t i = 0; i < 16; ++i) {
        // Box i of "Вход" and of "Выход" stand one above the other.
        EXPECT_EQ(at(w->chkCnannelIn[i]).x(), at(w->chkCnannelOut[i]).x()) << "channel " << i + 1;
        // Channels 1-8 in one column, 9-16 in the next, each line beside its neighbour.
        EXPECT_EQ(at(w->chkCnannelIn[i]).x(), at(w->chkCnannelIn[i / 8 * 8]).x()) << "channel " << i + 1;
        // i % 8 is the row: box 11 must stand level with box 3, while 11 / 8 * 8 = 8 names the top
        // of its column.
        EXPECT_EQ(at(w->chkCnannelOut[i]).y(), at(w->chkCnannelOut[i % 8]).y()) << "channel " << i + 1;
    }
    // x + width - 1 is the last pixel column of box 0, so the second column must begin beyond it
    // without overlap.
    EXPECT_GT(at(w->chkCnannelIn[8]).x(), at(w->chkCnannelIn[0]).x() + w->chkCnannelIn[0]->width() - 1);
    // The frame's other controls lie below the boxes.
    EXPECT_GT(at(w->chkDigitalLinesEnable).y(), at(w->chkCnannelOut[7]).y());
    EXPECT_GT(at(w->cmdRead).y(), at(w->chkCnannelIn[7]).y());
    frmDigitalLines::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
