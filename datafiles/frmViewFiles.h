// The file list window "Файлы": the files of the folder of the file opened or imported last, of that
// file's type, so that a series of records can be gone through by double clicks. Modeless, owned by
// the main window; File > Files shows and closes it, the settings loader shows it at start-up.
#pragma once

#include "views/toolWindow.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QListWidget;
class QListWidgetItem;

namespace fileList {

// The folder the list shows for `initDirOpen`: the folder of the file it names, the folder itself
// when it names one; nothing (the list stays where it is) when it names neither.
std::optional<QString> listFolder(const QString &initDirOpen);
// The list's pattern: "*." and the last three characters of `initDirOpen`.
QString pattern(const QString &initDirOpen);
// The names of the files of `folder` matching `pattern` (case ignored), by name.
QStringList files(const QString &folder, const QString &pattern);
// The path of `name` in `folder`, with a single separator (also in the root folder).
QString pathIn(const QString &folder, const QString &name);

struct Geometry {
    int32_t left, top, width, height; // twips
};
// Whether a stored place and size (twips) is applied on a screen of the given size (twips).
bool geometryApplies(const Geometry &g, int32_t screenWidth, int32_t screenHeight);

} // namespace fileList

class frmViewFiles : public QWidget, public ToolWindow<frmViewFiles> {
    Q_OBJECT
public:
    // What the window needs of the main window.
    struct Host {
        std::function<bool()> running;        // a measurement runs: no file may be opened
        std::function<bool()> askUnsaved;     // the unsaved-data question; false: keep the data
        std::function<void()> openFile;       // opens the file PathFileData names
        std::function<void()> uncheckMenu;    // clears the check of File > Files
    };

    static frmViewFiles *Show(QWidget *owner, Host host);
    ~frmViewFiles() override;

    void InitialDir();
    void Form_Load();
    void Form_Unload();
    void File1_DblClick(const QString &name);

    QListWidget *File1 = nullptr;
    QString folder() const { return folder_; }
    QString filePattern() const { return pattern_; }
    // The designed size in pixels, used when no valid geometry is stored.
    static constexpr int kDesignedWidth = 260;
    static constexpr int kDesignedHeight = 420;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    frmViewFiles(QWidget *owner, Host host);
    void refill();
    Host host_;
    QString folder_;
    QString pattern_;
    bool unloaded_ = false;
};
