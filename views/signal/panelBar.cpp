#include "views/signal/panelBar.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include <cmath>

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
    if (Panel *p = panel(index))
        p->label->setText(text);
}

QString PanelBar::text(int index) const
{
    const Panel *p = panel(index);
    return p ? p->label->text() : QString();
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
        p->width = std::max(twips, 0);
        relayout();
    }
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
    return QSize(200, fontMetrics().height() + 8);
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
    int x = 0;
    const int h = height();
    for (Panel &p : panels_) {
        p.label->setVisible(p.visible);
        if (!p.visible)
            continue;
        const int w = static_cast<int>(std::nearbyint(p.width / 15.0));
        p.label->setGeometry(x, 0, w, h);
        if (p.icon)
            p.icon->move(3, std::max(0, (h - p.picture.height()) / 2));
        x += w;
    }
}
