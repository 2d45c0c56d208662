// The main window's status bar: ten keyed panels whose texts and visibility come from
// statusBarPanels() and shortenedPath(); a click on an enabled panel goes out as a signal.
#pragma once

#include "shell/toolbarRules.h"

#include <QLabel>
#include <QStatusBar>
#include <vector>

// A panel holds its whole text (text()) but shows one line of it, elided where the panel is too
// narrow: it asks for at most a quarter of its bar, so a long text never crowds out the others.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    StatusPanel(const QString &key, QWidget *parent);
    QString key() const { return objectName(); }
    // What the panel shows now: its line, elided to its width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked(const QString &key);
    void resized();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int frameRoom() const;
};

class MainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget *parent = nullptr);

    // "DateTime", "Station", "Agregat", "Mode", "Type", "Place", "Direction", "FreqRotor",
    // "FileData", "Start"; nullptr for another key.
    StatusPanel *panel(const QString &key) const;

    // Panels "DateTime" to "Direction": visibility first, then text.
    void apply(const std::vector<StatusPanelState> &panels);
    // The path panel: the path shortened to the panel's width, hidden when empty. The panel
    // shortens the same path again whenever its width changes.
    void showPath(const QString &path);
    // The panel's width in twips (15 per pixel).
    double pathPanelWidthTwips() const;

signals:
    void panelClicked(const QString &key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void shortenPath();

    std::vector<StatusPanel *> panels_;
    StatusPanel *fileData_ = nullptr;
    QString path_;
};
