/*
 * Keeps the drawing in an image, so a repaint only copies it; image() replaces it after a size
 * change and clears it through Cls().
 */
#include "views/signal/signalPictureBox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

SignalPictureBox::SignalPictureBox(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    // paintEvent covers the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage &SignalPictureBox::image()
{
    if (image_.size() != size()) {
        // A 0 x 40 widget gets a 1 x 40 image, as one without area would be null.
        image_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        Cls();
    }
    return image_;
}

void SignalPictureBox::Cls()
{
    if (image_.isNull())
        return;
    image_.fill(backColor_);
    if (!picture_.isNull()) {
        QPainter p(&image_);
        p.drawImage(0, 0, picture_);
    }
    update();
}

void SignalPictureBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, image());
}

void SignalPictureBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SignalPictureBox::dropEvent(QDropEvent *event)
{
    // A drop of remote links alone still emits, with an empty list.
    emit filesDropped(droppedFiles(event->mimeData()));
    event->acceptProposedAction();
}

QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}
