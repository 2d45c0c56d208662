// The oscillogram's drawing surface: an image as large as the widget that keeps what is drawn into
// it, a background image that clearing restores, and file drops passed on as a list of paths.
#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>

class QMimeData;

class SignalPictureBox : public QWidget {
    Q_OBJECT
public:
    explicit SignalPictureBox(QWidget *parent = nullptr);

    // The persistent image, as large as the widget; a new size gives a new, cleared image.
    QImage &image();
    const QImage &picture() const { return picture_; }
    void setPicture(const QImage &picture) { picture_ = picture; }
    void clearPicture() { picture_ = QImage(); }
    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor &c) { backColor_ = c; }
    // Clears the image to the back colour with the background image at its top left.
    void Cls();

signals:
    void filesDropped(const QStringList &files);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QImage image_;
    QImage picture_;
    QColor backColor_ = Qt::white;
};

// The local files of a drop.
QStringList droppedFiles(const QMimeData *data);
