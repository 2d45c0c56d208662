/*
 * Drawing persists in image_ until Cls or a size change, which syncSize detects whenever the
 * surface is requested.
 */
#include "core/pictureBox.h"

#include <QPainter>
#include <QResizeEvent>

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    // paintEvent covers the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    syncSize();
}

void PictureBox::syncSize() const
{
    // At least 1 by 1, because an empty QImage is null and cannot be painted on.
    const QSize size(std::max(1, width()), std::max(1, height()));
    if (image_.size() == size)
        return;
    image_ = QImage(size, QImage::Format_RGB32);
    image_.fill(backColor_);
    if (!picture_.isNull()) {
        QPainter p(&image_);
        p.drawImage(0, 0, picture_);
    }
}

void PictureBox::Cls()
{
    syncSize();
    image_.fill(backColor_);
    if (!picture_.isNull()) {
        QPainter p(&image_);
        p.drawImage(0, 0, picture_);
    }
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, image());
}

void PictureBox::resizeEvent(QResizeEvent *)
{
    syncSize();
    update();
}
