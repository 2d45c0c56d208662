/*
 * Shows the range of each vibration class for a chosen structure type and frequency. The
 * constructor builds the controls by hand and then calls Form_Load, which takes the first
 * frequency from the shared measurement state. Radio clicks and key releases in the frequency
 * field both lead to AccountEvaluation, which reads the controls afresh, asks norms for the rows
 * and writes them to the labels. FrequencyText keeps the entered frequency apart from the field,
 * because the third type puts a fixed 100 there.
 */
#include "views/spectral/frmServiceEvaluation.h"

#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "views/spectral/norms.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <optional>

#include "core/settingsText.h"

namespace {

// Design geometry in twips, 15 to the pixel.
QRect twips(int left, int top, int width, int height)
{
    // Each value is rounded by itself, so 3885 twips become 259 pixels and 255 become 17; a half
    // would go to the even neighbour in the default rounding mode.
    const auto px = [](int t) { return static_cast<int>(std::nearbyint(t / 15.0)); };
    return QRect(px(left), px(top), px(width), px(height));
}

// The frequency the text gives: a number with a decimal comma (or point), digit groups allowed.
std::optional<float> frequencyOf(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0));
    return settingsText::toSingle(text);
}

} // namespace

frmServiceEvaluation::frmServiceEvaluation(QWidget *owner) : QWidget(owner, Qt::Window | Qt::Tool)
{
    setObjectName(QStringLiteral("frmServiceEvaluation"));
    setWindowTitle(QStringLiteral("Оценка вибрационного состояния"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twips(0, 0, 3885, 4470).size());

    auto *group = new QButtonGroup(this);
    const int tops[] = {120, 480, 840};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(norms::structureCaption(i), this);
        b->setObjectName(QStringLiteral("optType%1").arg(i));
        b->setGeometry(twips(120, tops[i], 3615, 255));
        group->addButton(b, i);
        optType.push_back(b);
        connect(b, &QRadioButton::clicked, this, [this, i] { optType_Click(i); });
    }
    Frame2 = new QFrame(this);
    Frame2->setFrameShape(QFrame::HLine);
    Frame2->setGeometry(twips(120, 1080, 3615, 120));
    txtFreg = new QLineEdit(this);
    txtFreg->setObjectName(QStringLiteral("txtFreg"));
    txtFreg->setGeometry(twips(240, 1320, 975, 285));
    txtFreg->installEventFilter(this);
    Label5 = new QLabel(QStringLiteral("Частота, Гц"), this);
    Label5->setGeometry(twips(1320, 1320, 1095, 255));
    Frame3 = new QFrame(this);
    Frame3->setFrameShape(QFrame::HLine);
    Frame3->setGeometry(twips(120, 1560, 3615, 120));
    Frame1 = new QGroupBox(QStringLiteral("Границы"), this);
    Frame1->setGeometry(twips(120, 1800, 3615, 2055));

    // Index 0 is a filler that makes the class number the index; row 5 lies at the top (240) and
    // row 1 at the bottom (1680).
    const int rowTop[6] = {0, 1680, 1320, 960, 600, 240}; // by row 1..5
    lblEvaluation.assign(6, nullptr);
    for (int k = 1; k <= 5; ++k) {
        auto *l = new QLabel(Frame1);
        l->setObjectName(QStringLiteral("lblEvaluation%1").arg(k));
        l->setGeometry(twips(120, rowTop[k], 975, 255));
        lblEvaluation[static_cast<std::size_t>(k)] = l;
    }
    const auto caption = [this, &rowTop](int row) {
        auto *l = new QLabel(norms::classCaption(row), Frame1);
        l->setGeometry(twips(1200, rowTop[row], 1695, 255));
        return l;
    };
    Label1 = caption(5);
    Label2 = caption(4);
    Label3 = caption(3);
    Label4 = {caption(2), caption(1)};
    cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(twips(2640, 3960, 1095, 375));
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

    // The design sizes were made for another font: no caption may be cut.
    fitToTexts(this);
    // Form_Load uses the radio buttons, the field and the range labels, so it has to come after
    // all of them exist.
    becomeInstance();
    Form_Load();
}

frmServiceEvaluation *frmServiceEvaluation::showTool(QWidget *owner)
{
    return showOne([owner] { return new frmServiceEvaluation(owner); });
}

int frmServiceEvaluation::checkedType() const
{
    if (optType[0]->isChecked())
        return norms::SupportingStructures;
    if (optType[1]->isChecked())
        return norms::StatorSteel;
    return norms::StatorEndWindings;
}

void frmServiceEvaluation::AccountEvaluation()
{
    // Text that is no number shows no ranges.
    const float F = frequencyOf(txtFreg->text()).value_or(0.0f);
    const norms::EvaluationRows rows = norms::evaluationRows(checkedType(), F);
    for (int k = 5; k >= 1; --k)
        lblEvaluation[static_cast<std::size_t>(k)]->setText(rows.row(k));
    fitToTexts(this);
}

void frmServiceEvaluation::Form_Load()
{
    // Dividing by 60 turns a per-minute rate into hertz: 3000 gives 50. The text must be set
    // before optType_Click, which copies it into the field.
    FrequencyText = formatStandard(modValue.FreqRotorN / 60.0);
    txtFreg->setText(FrequencyText);
    // setChecked does not emit clicked, so the handler is called directly to fill the ranges.
    optType[0]->setChecked(true);
    optType_Click(0);
}

// The kept frequency goes back first, so leaving the third type brings back what was entered
// before. Setting the text in code sends no key events, so the fixed 100 does not reach
// FrequencyText this way.
void frmServiceEvaluation::optType_Click(int index)
{
    txtFreg->setText(FrequencyText);
    txtFreg->setEnabled(true);
    if (index == 2) {
        txtFreg->setText(QStringLiteral("100"));
        txtFreg->setEnabled(false);
    }
    AccountEvaluation();
}

void frmServiceEvaluation::txtFreg_GotFocus()
{
    txtFreg->selectAll();
}

// Runs before the field has handled the key, so FrequencyText takes the text without it;
// txtFreg_KeyUp then stores the text with it. A code of zero tells eventFilter to drop the key.
void frmServiceEvaluation::txtFreg_KeyPress(int &keyAscii)
{
    keyAscii = FilterNumericKey(keyAscii);
    FrequencyText = txtFreg->text();
}

void frmServiceEvaluation::txtFreg_KeyUp()
{
    FrequencyText = txtFreg->text();
    // Unfinished text leaves the last ranges on show instead of blanking them.
    if (frequencyOf(FrequencyText))
        AccountEvaluation();
}

void frmServiceEvaluation::cmdClose_Click()
{
    close();
}

bool frmServiceEvaluation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtFreg) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // After the field's own focus handling, which would drop the selection.
            QMetaObject::invokeMethod(this, [this] { txtFreg_GotFocus(); }, Qt::QueuedConnection);
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->text().isEmpty())
                break;
            int code = key->text().at(0).unicode();
            txtFreg_KeyPress(code);
            // Returning true keeps the key from the field; with any other code the event goes on
            // as it came.
            if (code == 0)
                return true;
            break;
        }
        case QEvent::KeyRelease:
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                txtFreg_KeyUp();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
