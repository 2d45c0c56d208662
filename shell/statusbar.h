// The main window's status bar: ten keyed panels whose texts and visibility come from
// statusBarPanels() and shortenedPath(); a click on an enabled panel goes out as a signal.
#pragma once

#include "shell/toolbarRules.h"

#include <QLabel>
#include <QStatusBar>
#include <vector>

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    StatusPanel(const QString &key, QWidget *parent);
    QString key() const { return objectName(); }

signals:
    void clicked(const QString &key);
    void resized();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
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

private:
    void shortenPath();

    std::vector<StatusPanel *> panels_;
    StatusPanel *fileData_ = nullptr;
    QString path_;
};
