// The main window's two toolbars. They decide nothing: the buttons are keyed as in the layouts
// of shell/toolbarRules.h, clicks go out as signals, and the channel toolbar takes its whole state
// from channelToolbarState().
#pragma once

#include "shell/toolbarRules.h"

#include <QHash>
#include <QIcon>
#include <QToolBar>
#include <functional>

struct MeasurementState;
class QAction;

// The pictures of both toolbars, drawn for the program.
namespace toolbarPictures {
// Main-toolbar picture of a button key; a null icon for the spacers.
QIcon mainButton(const QString &key);
// Picture 1 (Setup), 2 (Imposition) or a channel picture (channel number in its palette colour,
// see channelPictureIndex); `paletteRGB` gives a palette entry's colour as 0x00BBGGRR.
QIcon channelButton(int picture, const std::function<int32_t(int)> &paletteRGB);
} // namespace toolbarPictures

class MainToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit MainToolbar(QWidget *parent = nullptr);

    // The button or keyed separator ("Block4", "Block7") of a key; nullptr for an unknown key.
    QAction *button(const QString &key) const;
    // Puts `field` in place of the spacer buttons `spacers` (hidden from then on); the returned
    // action shows and hides the field.
    QAction *placeField(QWidget *field, const QStringList &spacers);

signals:
    // A button was clicked (the spacers included: their key has no command).
    void buttonClicked(const QString &key);

private:
    QHash<QString, QAction *> buttons_;
};

class ChannelToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit ChannelToolbar(QWidget *parent = nullptr);

    QAction *button(const QString &key) const; // "Setup", "Ch1".."Ch32", "Imposition"
    QAction *channelButton(int channel) const; // 1..32
    int pictureOf(int channel) const;          // picture number last given to a channel button

    // Sets the buttons of channels 1..N and the overlay button; the rest stay as they are.
    void apply(const ChannelToolbarState &state, const MeasurementState &s);

signals:
    // A button was clicked: its key and its position (1..38).
    void buttonClicked(const QString &key, int position);
    // A mouse button was released over the toolbar: button 1 left, 2 right, 4 middle; shift the
    // key-state mask (1 Shift, 2 Ctrl, 4 Alt).
    void mouseUp(int button, int shift);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QHash<QString, QAction *> buttons_;
    QHash<QString, int> positions_;
    int pictures_[33] = {};
    QHash<int, QIcon> iconCache_;
};
