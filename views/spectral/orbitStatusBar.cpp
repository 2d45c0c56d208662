/*
 * Builds a row of equally stretched labels and keeps their keys in a second vector, so that panel
 * n has its label and its key at position n - 1. Reads and writes by panel number share one bounds
 * check, and mouse releases on the labels come back through an event filter that turns them into
 * the click signal.
 */
#include "views/spectral/orbitStatusBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

OrbitStatusBar::OrbitStatusBar(int panels, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < panels; ++i) {
        auto *l = new QLabel(this);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setTextFormat(Qt::PlainText);
        l->setMinimumWidth(20);
        // A QLabel has no click signal of its own, so the bar watches its events; eventFilter
        // tells the panels apart by address.
        l->installEventFilter(this);
        row->addWidget(l, 1);
        labels_.push_back(l);
        keys_.emplace_back();
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QLabel *OrbitStatusBar::label(int index) const
{
    return index >= 1 && index <= count() ? labels_[static_cast<std::size_t>(index - 1)] : nullptr;
}

void OrbitStatusBar::setKey(int index, const QString &key)
{
    if (label(index))
        keys_[static_cast<std::size_t>(index - 1)] = key;
}

QString OrbitStatusBar::key(int index) const
{
    return label(index) ? keys_[static_cast<std::size_t>(index - 1)] : QString();
}

int OrbitStatusBar::indexOf(const QString &key) const
{
    // With duplicate keys the lowest panel number wins.
    for (int i = 1; i <= count(); ++i)
        if (keys_[static_cast<std::size_t>(i - 1)] == key)
            return i;
    return 0;
}

void OrbitStatusBar::setText(int index, const QString &text)
{
    if (QLabel *l = label(index))
        l->setText(text);
}

QString OrbitStatusBar::text(int index) const
{
    const QLabel *l = label(index);
    return l ? l->text() : QString();
}

void OrbitStatusBar::setToolTip(int index, const QString &tip)
{
    if (QLabel *l = label(index))
        l->setToolTip(tip);
}

bool OrbitStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 1; i <= count(); ++i)
            if (labels_[static_cast<std::size_t>(i - 1)] == watched) {
                emit panelClicked(i);
                // Returning true ends the event here, so the label itself does not get the
                // release. The button is not checked: each one counts as a click.
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}
