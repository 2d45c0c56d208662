// The drawing surface of the views: a widget that shows one image. Drawing goes into image();
// paintEvent only copies it to the screen. A persistent background picture (the view's gradient)
// is what clearing the surface restores.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    // The surface, as large as the widget; a resize makes it anew and clears it.
    QImage &image()
    {
        syncSize();
        return image_;
    }
    const QImage &image() const
    {
        syncSize();
        return image_;
    }

    // The persistent background; a null image means none (the back colour shows).
    const QImage &picture() const { return picture_; }
    void setPicture(const QImage &picture) { picture_ = picture; }
    void clearPicture() { picture_ = QImage(); }

    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor &c) { backColor_ = c; }
    QColor foreColor() const { return foreColor_; }
    void setForeColor(const QColor &c) { foreColor_ = c; }

    // Clears the surface to the back colour with the background picture at its top left.
    void Cls();
    // The surface size in pixels.
    double ScaleWidth() const { return image().width(); }
    double ScaleHeight() const { return image().height(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A hidden widget gets its resize event only when shown; the surface follows the size at once.
    void syncSize() const;

    mutable QImage image_;
    QImage picture_;
    QColor backColor_ = Qt::white;
    QColor foreColor_ = Qt::black;
};
