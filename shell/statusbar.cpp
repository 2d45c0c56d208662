/*
 * Lays out the main window's status bar as a row of keyed panels that cut their own text to fit
 * and report clicks by key. Panels are created once from statusPanelLayout; afterwards apply sets
 * their text and visibility. The path panel works differently: it gets the leftover width, and
 * each change of that width makes the bar shorten the stored full path again. Size hints depend on
 * the bar's width, so a resized bar asks its panels to be measured anew.
 */
#include "shell/statusbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

StatusPanel::StatusPanel(const QString &key, QWidget *parent) : QLabel(parent)
{
    setObjectName(key);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setMargin(1);
    // Plain text keeps characters such as < in a path from being read as markup.
    setTextFormat(Qt::PlainText);
}

int StatusPanel::frameRoom() const
{
    // Frame and margin on both sides, plus the 2 pixels by which paintEvent insets the text at
    // each side. With frame and margin of 1 each this gives 8.
    return 2 * (frameWidth() + margin()) + 4;
}

QString StatusPanel::shownText() const
{
    // The path panel keeps both ends of its path; the others the start of their text.
    const Qt::TextElideMode mode = key() == QLatin1String("FileData") ? Qt::ElideMiddle : Qt::ElideRight;
    return fontMetrics().elidedText(statusPanelLine(text()), mode, std::max(width() - frameRoom(), 0));
}

QSize StatusPanel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // Two pixels over the advance: the eliding measures glyph by glyph and may come out wider.
    const int needed = fm.horizontalAdvance(statusPanelLine(text())) + frameRoom() + 2;
    const int bar = parentWidget() ? parentWidget()->width() : 0;
    return QSize(statusPanelWidth(needed, bar), fm.height() + 2 * (frameWidth() + margin()));
}

QSize StatusPanel::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    const int bar = parentWidget() ? parentWidget()->width() : 0;
    return QSize(statusPanelLeast(hint.width(), bar), hint.height());
}

// Draws the text itself because QLabel would not elide it; text() keeps the full string, from
// which the size hint is measured.
void StatusPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawFrame(&p);
    const QRect inside = contentsRect().adjusted(margin() + 2, 0, -(margin() + 2), 0);
    style()->drawItemText(&p, inside, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shownText(),
                          foregroundRole());
}

void StatusPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the panel emits nothing, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        emit clicked(key());
    QLabel::mouseReleaseEvent(event);
}

void StatusPanel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A change of height alone is not reported, as it does not affect how much text fits.
    if (event->size().width() != event->oldSize().width())
        emit resized();
}

MainStatusBar::MainStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setCursor(Qt::PointingHandCursor);
    // The layout must hold the keys Start, FreqRotor and FileData: those panels are used below
    // without a null check.
    for (const StatusPanelInfo &info : statusPanelLayout()) {
        auto *panel = new StatusPanel(info.key, this);
        panel->setToolTip(info.tooltip);
        connect(panel, &StatusPanel::clicked, this, &MainStatusBar::panelClicked);
        const bool path = info.key == QLatin1String("FileData");
        if (path) {
            // The path panel takes the width the others leave; its text never widens it.
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            fileData_ = panel;
            connect(panel, &StatusPanel::resized, this, &MainStatusBar::shortenPath);
        }
        addWidget(panel, path ? 1 : 0);
        panels_.push_back(panel);
    }
    StatusPanel *start = panel(QStringLiteral("Start"));
    start->setText(QStringLiteral("Varnetrix: виброметрия и контроль воздушного зазора гидрогенераторов"));
    start->setVisible(false);
    panel(QStringLiteral("FreqRotor"))->setVisible(false);
    fileData_->setVisible(false);
}

StatusPanel *MainStatusBar::panel(const QString &key) const
{
    for (StatusPanel *p : panels_)
        if (p->key() == key)
            return p;
    return nullptr;
}

// Keys without a panel are skipped, and panels not named in the list stay as they are.
void MainStatusBar::apply(const std::vector<StatusPanelState> &panels)
{
    for (const StatusPanelState &state : panels)
        if (StatusPanel *p = panel(state.key)) {
            p->setVisible(state.visible);
            p->setText(state.text);
        }
}

void MainStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    // The panels' widths depend on the bar's.
    if (event->size().width() != event->oldSize().width())
        for (StatusPanel *p : panels_)
            p->updateGeometry();
}

double MainStatusBar::pathPanelWidthTwips() const
{
    // 15 twips per pixel, as at 96 dpi (1440 / 96): 200 pixels give 3000.
    return fileData_->width() * 15.0;
}

void MainStatusBar::showPath(const QString &path)
{
    // The full path is kept so that a wider panel can show more of it again; shortening the shown
    // text would lose the rest.
    path_ = path;
    shortenPath();
}

void MainStatusBar::shortenPath()
{
    // Showing the panel lays the bar out at once, which decides the panel's width.
    fileData_->setVisible(!path_.isEmpty());
    // Comes after the panel is shown, since the width measured here must be the laid-out one. An
    // empty path hides the panel.
    fileData_->setText(shortenedPath(path_, pathPanelWidthTwips()));
}
