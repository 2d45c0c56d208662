#include "views/signal/panelBar.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <limits>

PanelBar::PanelBar(int panels, QWidget *parent) : QWidget(parent)
{
    for (int i = 0; i < panels; ++i) {
        Panel p;
        p.label = new QLabel(this);
        p.label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        p.label->setTextFormat(Qt::PlainText);
        p.label->installEventFilter(this);
        panels_.push_back(p);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    relayout();
}

const PanelBar::Panel *PanelBar::panel(int index) const
{
    if (index < 1 || index > count())
        return nullptr;
    return &panels_[static_cast<std::size_t>(index - 1)];
}

PanelBar::Panel *PanelBar::panel(int index)
{
    if (index < 1 || index > count())
        return nullptr;
    return &panels_[static_cast<std::size_t>(index - 1)];
}

void PanelBar::setKey(int index, const QString &key)
{
    if (Panel *p = panel(index))
        p->key = key;
}

QString PanelBar::key(int index) const
{
    const Panel *p = panel(index);
    return p ? p->key : QString();
}

int PanelBar::indexOf(const QString &key) const
{
    for (int i = 1; i <= count(); ++i)
        if (panel(i)->key == key)
            return i;
    return 0;
}

void PanelBar::setText(int index, const QString &text)
{
    if (Panel *p = panel(index)) {
        if (p->text == text)
            return;
        p->text = text;
        p->label->setText(text);
        if (wrapping_)
            relayout();
    }
}

QString PanelBar::text(int index) const
{
    const Panel *p = panel(index);
    return p ? p->text : QString();
}

void PanelBar::setToolTip(int index, const QString &tip)
{
    if (Panel *p = panel(index))
        p->label->setToolTip(tip);
}

QString PanelBar::toolTip(int index) const
{
    const Panel *p = panel(index);
    return p ? p->label->toolTip() : QString();
}

void PanelBar::setPanelVisible(int index, bool visible)
{
    if (Panel *p = panel(index)) {
        p->visible = visible;
        relayout();
    }
}

bool PanelBar::isPanelVisible(int index) const
{
    const Panel *p = panel(index);
    return p && p->visible;
}

void PanelBar::setPanelEnabled(int index, bool enabled)
{
    if (Panel *p = panel(index)) {
        p->enabled = enabled;
        p->label->setEnabled(enabled);
    }
}

bool PanelBar::isPanelEnabled(int index) const
{
    const Panel *p = panel(index);
    return p && p->enabled;
}

void PanelBar::setPanelWidth(int index, int twips)
{
    if (Panel *p = panel(index)) {
        const int width = std::max(twips, 0);
        if (width == p->width)
            return;
        p->width = width;
        relayout();
    }
}

void PanelBar::fitPanelToText(int index, const QString &widest)
{
    const Panel *p = panel(index);
    if (!p)
        return;
    const int air = neededWidth(*p) - textAdvance(*p);
    const int reserve = widest.isEmpty() ? 0 : p->label->fontMetrics().horizontalAdvance(widest) + air;
    setPanelWidth(index, std::max(neededWidth(*p), reserve) * 15);
}

int PanelBar::panelWidth(int index) const
{
    const Panel *p = panel(index);
    return p ? p->width : 0;
}

int PanelBar::widthTwips() const
{
    return width() * 15;
}

QLabel *PanelBar::label(int index) const
{
    const Panel *p = panel(index);
    return p ? p->label : nullptr;
}

void PanelBar::setPicture(int index, const QImage &picture)
{
    Panel *p = panel(index);
    if (!p)
        return;
    p->picture = picture;
    if (picture.isNull()) {
        if (p->icon)
            p->icon->hide();
        p->label->setIndent(-1);
        return;
    }
    if (!p->icon) {
        p->icon = new QLabel(p->label);
        p->icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    p->icon->setPixmap(QPixmap::fromImage(picture));
    p->icon->setGeometry(3, std::max(0, (p->label->height() - picture.height()) / 2), picture.width(),
                         picture.height());
    p->icon->show();
    p->label->setIndent(picture.width() + 4);
}

QImage PanelBar::picture(int index) const
{
    const Panel *p = panel(index);
    return p ? p->picture : QImage();
}

QSize PanelBar::sizeHint() const
{
    return QSize(200, heightForWidth(width()));
}

int PanelBar::rowHeight() const
{
    return fontMetrics().height() + 8;
}

void PanelBar::setWrapping(bool wrap)
{
    wrapping_ = wrap;
    relayout();
}

int PanelBar::heightForWidth(int width) const
{
    int bottom = rowHeight();
    for (const QRect &r : places(width))
        bottom = std::max(bottom, r.bottom() + 1);
    return bottom;
}

std::vector<QRect> PanelBar::panelPlaces(const std::vector<int> &widths, const std::vector<int> &needed, int barWidth,
                                         int rowHeight, bool wrap)
{
    std::vector<QRect> out;
    int x = 0, y = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (widths[i] < 0) {
            out.emplace_back();
            continue;
        }
        int w = widths[i];
        if (wrap) {
            const int text = i < needed.size() ? needed[i] : 0;
            w = std::max(w, text);
            // A panel that would pass the bar's edge shrinks to the room left when its text fits
            // there; otherwise it starts a new row.
            if (x > 0 && x + w > barWidth) {
                if (x + text <= barWidth) {
                    w = barWidth - x;
                } else {
                    x = 0;
                    y += rowHeight;
                }
            }
        }
        out.emplace_back(x, y, w, rowHeight);
        x += w;
    }
    return out;
}

std::vector<QRect> PanelBar::placesInside(std::vector<QRect> places, int barWidth)
{
    if (barWidth <= 0)
        return places;
    for (QRect &r : places)
        if (!r.isNull() && r.x() + r.width() > barWidth)
            r.setWidth(std::max(barWidth - r.x(), 1));
    return places;
}

int PanelBar::textAdvance(const Panel &p) const
{
    const QFont &font = p.label->font();
    if (p.measuredAdvance < 0 || p.measuredText != p.text || p.measuredFont != font) {
        p.measuredAdvance = QFontMetrics(font).horizontalAdvance(p.text);
        p.measuredText = p.text;
        p.measuredFont = font;
    }
    return p.measuredAdvance;
}

int PanelBar::neededWidth(const Panel &p) const
{
    // The text in the label's own font, with its frame and a little air on both sides.
    const int picture = p.picture.isNull() ? 0 : p.picture.width() + 4;
    return textAdvance(p) + picture + 2 * p.label->frameWidth() + 6;
}

std::vector<QRect> PanelBar::places(int barWidth) const
{
    std::vector<int> widths, needed;
    for (const Panel &p : panels_) {
        widths.push_back(p.visible ? static_cast<int>(std::nearbyint(p.width / 15.0)) : -1);
        needed.push_back(neededWidth(p));
    }
    // A bar not laid out yet (no width) is one row.
    return panelPlaces(widths, needed, barWidth > 0 ? barWidth : std::numeric_limits<int>::max(), rowHeight(),
                       wrapping_);
}

void PanelBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool PanelBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        for (int i = 1; i <= count(); ++i) {
            if (panel(i)->label != watched)
                continue;
            if (!panel(i)->enabled)
                return true;
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (event->type() == QEvent::MouseButtonPress)
                emit panelPressed(i, mouse->button());
            else if (panel(i)->label->rect().contains(mouse->position().toPoint()))
                emit panelClicked(i);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PanelBar::relayout()
{
    const std::vector<QRect> at = wrapping_ ? placesInside(places(width()), width()) : places(width());
    int rows = 1;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        Panel &p = panels_[i];
        p.label->setVisible(p.visible);
        if (!p.visible)
            continue;
        QRect r = at[i];
        if (!wrapping_)
            r.setHeight(height()); // one row, as high as the bar
        p.label->setGeometry(r);
        // A panel cut to the bar shows as much of its text as fits, and says that there is more.
        QString shown = p.text;
        if (wrapping_ && r.width() < neededWidth(p)) {
            const int room = r.width() - (neededWidth(p) - textAdvance(p));
            shown = p.label->fontMetrics().elidedText(p.text, Qt::ElideRight, std::max(room, 0));
        }
        if (p.label->text() != shown)
            p.label->setText(shown);
        if (p.icon)
            p.icon->move(3, std::max(0, (r.height() - p.picture.height()) / 2));
        rows = std::max(rows, r.bottom() / rowHeight() + 1);
    }
    if (wrapping_ && rows != rows_) {
        rows_ = rows;
        updateGeometry();
        if (!rowsChangePending_) {
            rowsChangePending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    rowsChangePending_ = false;
                    emit rowsChanged(rows_);
                },
                Qt::QueuedConnection);
        }
    }
}
