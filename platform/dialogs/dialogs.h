// Message boxes, input boxes and the common file dialogs, behind one replaceable provider.
// The program calls the free functions; the desktop provider shows Qt dialogs, and tests install a
// scripted provider that answers the boxes they expect and fails on any other.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QDateTime;
class QFileDialog;
class QWidget;

namespace dialogs {

// Box styles: one button set plus one icon, added together as the caller composes them.
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
constexpr int vbNoIcon = 0;
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
enum Answer : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

struct MessageRequest {
    QString text;
    int style = vbOKOnly; // buttons + icon
    QString title;
    int buttons() const { return style & 7; }
    int icon() const { return style & 0x70; }
};

struct InputRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

struct FileRequest {
    QString title;
    QString startPath; // folder or file the dialog starts from
    QString filter;    // Qt filter text, e.g. "Данные Varnetrix (*.vnx)"
    bool save = false;
};

struct ColorRequest {
    QString title;
    int32_t initial = 0; // 0x00BBGGRR
};

class Provider {
public:
    virtual ~Provider() = default;
    virtual Answer message(const MessageRequest &request) = 0;
    // The entered text, or nothing when the box was cancelled.
    virtual std::optional<QString> input(const InputRequest &request) = 0;
    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<QString> file(const FileRequest &request) = 0;
    // The chosen colour as 0x00BBGGRR, or nothing when the dialog was cancelled.
    virtual std::optional<int32_t> color(const ColorRequest &request) = 0;
};

// Installs a provider (nullptr restores the desktop one); returns the previous one.
Provider *setProvider(Provider *provider);
Provider &provider();

// The parent that desktop boxes are centred on (the main window once it exists).
void setDialogParent(QWidget *parent);
QWidget *dialogParent();

// Loads Qt's own Russian texts (the standard file, colour and input dialogs, the buttons of message
// boxes) into the running application, once; false when the translations are not installed.
bool loadQtTranslations();

// The product name: the title of boxes that name no other.
QString productTitle();

// A saved file's name without an extension takes the first "*.ext" of the dialog's filter, as the
// common save dialog adds its default extension ("test" with "Файлы данных (*.vnx)" -> "test.vnx").
QString withDefaultSuffix(const QString &path, const QString &filter);

// The desktop's Open and Save dialog for a request: the program's own (not the desktop's native
// one), in Russian whatever the system's locale, listing the files with their size, type and date
// of change in columns as wide as their texts, starting in the request's folder with its file name.
std::unique_ptr<QFileDialog> makeFileDialog(const FileRequest &request, QWidget *parent);
// The file list's texts: the date of change ("31.12.2024 23:59"), a file's size ("672 байта",
// "1,5 кБ") and the type of a folder ("Папка"; "Диск" for the root of a volume).
QString fileDateText(const QDateTime &when);
QString fileSizeText(qint64 bytes);
QString folderTypeText(bool root);
// The type the file list gives a file: the program's own text for the kinds it knows (its data files
// and the formats it opens), else `systemText`, the system's own description ("Неизвестно" where the
// system knows nothing of the file either).
QString fileTypeText(const QString &fileName, const QString &systemText);
// The program's types by file name (an empty text for a name it does not know), set once by the
// program; nullptr leaves every file to the system's description.
void setFileTypeTexts(std::function<QString(const QString &fileName)> typeOf);

Answer MsgBox(const QString &text, int style = vbOKOnly, const QString &title = QString());
// An empty text when cancelled, as the program's callers expect.
QString InputBox(const QString &prompt, const QString &title = QString(), const QString &defaultText = QString());
std::optional<QString> OpenFileDialog(const QString &title, const QString &startPath, const QString &filter);
std::optional<QString> SaveFileDialog(const QString &title, const QString &startPath, const QString &filter);
// The colour dialog: the chosen 0x00BBGGRR colour, or nothing when cancelled.
std::optional<int32_t> ColorDialog(int32_t initial, const QString &title = QString());

} // namespace dialogs
