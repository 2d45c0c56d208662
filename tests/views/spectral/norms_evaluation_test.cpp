/*
 * Drives the evaluation window through its own widgets and reads the answer back from its row
 * labels. The window opens on a frequency derived from the shared measurement state; typing or
 * choosing a type then rewrites the rows. The window is a single instance, so the fixture deletes
 * it and resets the state after each test to let the next one start fresh.
 */
#include "core/modValue.h"
#include "views/spectral/frmServiceEvaluation.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

class EvaluationTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        // Set before a window opens, because the opening text derives from it: 83.3 / 60 = 1.388,
        // shown as "1,39".
        modValue.FreqRotorN = 83.3;
    }
    void TearDown() override
    {
        // A test may have closed the window already; deleting the null instance then does nothing.
        delete frmServiceEvaluation::instance();
        resetMeasurementState();
    }
    static QStringList rows(const frmServiceEvaluation &t)
    {
        QStringList r;
        // Labels are indexed by row number, so the list runs from row 5 at index 0 to row 1 at
        // index 4.
        for (int k = 5; k >= 1; --k)
            r << t.lblEvaluation[static_cast<std::size_t>(k)]->text();
        return r;
    }
};

TEST_F(EvaluationTool, OpensOnTheNominalFrequencyAndSwitchesTypes)
{
    frmServiceEvaluation *t = frmServiceEvaluation::showTool(nullptr);
    EXPECT_EQ(frmServiceEvaluation::showTool(nullptr), t); // one instance
    EXPECT_EQ(t->windowTitle(), "Оценка вибрационного состояния");
    EXPECT_EQ(t->txtFreg->text(), "1,39");
    EXPECT_TRUE(t->optType[0]->isChecked());
    // 1.39 Hz: L5 = 48.5, L4 = 98.9, L3 = 138.5, L2 = 178.1.
    EXPECT_EQ(rows(*t), (QStringList{"< 48", "< 98", "< 138", "< 178", "> 178"}));

    // This type fixes the frequency at 100 and locks the field; the earlier text returns when
    // another type is chosen.
    t->optType[2]->click();
    EXPECT_EQ(t->txtFreg->text(), "100");
    EXPECT_FALSE(t->txtFreg->isEnabled());
    EXPECT_EQ(rows(*t), (QStringList{"", "", "< 50", "< 100", "> 100"}));

    t->optType[1]->click();
    EXPECT_EQ(t->txtFreg->text(), "1,39");
    EXPECT_TRUE(t->txtFreg->isEnabled());
    EXPECT_EQ(rows(*t), (QStringList{"", "", "< 80", "< 180", "> 180"}));
}

TEST_F(EvaluationTool, TypingEvaluatesOnlyNumbers)
{
    frmServiceEvaluation *t = frmServiceEvaluation::showTool(nullptr);
    t->txtFreg->clear();
    QTest::keyClicks(t->txtFreg, "1x0");
    EXPECT_EQ(t->txtFreg->text(), "10"); // the letter is dropped
    EXPECT_EQ(t->FrequencyText, "10");
    EXPECT_EQ(rows(*t), (QStringList{"< 12", "< 75", "< 105", "< 136", "> 136"}));

    // Not a number: the rows keep what they show, and come back when the text is a number again.
    QTest::keyClicks(t->txtFreg, "-");
    EXPECT_EQ(t->FrequencyText, "10-");
    QTest::keyClicks(t->txtFreg, "5");
    // The text is now "10-5", still not a number, so row 1 keeps its 10 Hz limit.
    EXPECT_EQ(rows(*t)[4], "> 136");
    // Two backspaces remove "5" and "-"; ",5" then makes "10,5", with the comma as decimal
    // separator.
    QTest::keyClick(t->txtFreg, Qt::Key_Backspace);
    QTest::keyClick(t->txtFreg, Qt::Key_Backspace);
    QTest::keyClicks(t->txtFreg, ",5");
    EXPECT_EQ(rows(*t)[4], "> 134"); // 10.5 Hz

    // Choosing a type while the text is no number shows no ranges.
    QTest::keyClicks(t->txtFreg, ",");
    // Type 0 is already checked, so the rows clear on the click itself, not on a change of
    // selection.
    t->optType[0]->click();
    EXPECT_EQ(rows(*t), (QStringList{"", "", "", "", ""}));

    // The typed text survives a visit to the fixed 100 Hz type.
    t->txtFreg->setText("300");
    // setText() sends no key event; End supplies one without altering the text.
    QTest::keyClick(t->txtFreg, Qt::Key_End);
    t->optType[2]->click();
    t->optType[0]->click();
    EXPECT_EQ(t->txtFreg->text(), "300");
    EXPECT_EQ(rows(*t), (QStringList{"", "", "", "", "40"}));
}

TEST_F(EvaluationTool, CloseUnloadsAndReopensFresh)
{
    QPointer<frmServiceEvaluation> t = frmServiceEvaluation::showTool(nullptr);
    t->optType[1]->click();
    t->cmdClose->click();
    // The deletion is deferred and no event loop runs here, so it has to be delivered by hand
    // before the pointer can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(t.isNull());
    EXPECT_EQ(frmServiceEvaluation::instance(), nullptr);
    frmServiceEvaluation *again = frmServiceEvaluation::showTool(nullptr);
    EXPECT_TRUE(again->optType[0]->isChecked());
}

TEST_F(EvaluationTool, NoCaptionIsCut)
{
    frmServiceEvaluation *t = frmServiceEvaluation::showTool(nullptr);
    // The row texts differ by type, so each type's captions are measured.
    for (int type : {0, 1, 2}) {
        t->optType[static_cast<std::size_t>(type)]->click();
        for (QWidget *w : t->findChildren<QWidget *>()) {
            QString text;
            if (auto *l = qobject_cast<QLabel *>(w))
                text = l->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                text = b->text();
            if (text.isEmpty())
                continue;
            SCOPED_TRACE(text.toStdString());
            // Wide enough for the text in the font it is drawn in, and inside its parent.
            EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(text));
            EXPECT_GE(w->height(), w->fontMetrics().height());
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()));
        }
    }
}
