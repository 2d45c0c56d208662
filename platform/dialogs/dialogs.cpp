#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/inputBox.h"
#include "platform/dialogs/language.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

#include <memory>

namespace dialogs {
namespace {

class DesktopProvider final : public Provider {
public:
    Answer message(const MessageRequest &request) override
    {
        QMessageBox box(dialogParent());
        box.setWindowTitle(request.title);
        box.setText(request.text);
        switch (request.icon()) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct Choice {
            const char *text;
            QMessageBox::ButtonRole role;
            Answer answer;
        };
        static const Choice ok{"OK", QMessageBox::AcceptRole, vbOK};
        static const Choice cancel{"Отмена", QMessageBox::RejectRole, vbCancel};
        static const Choice yes{"Да", QMessageBox::YesRole, vbYes};
        static const Choice no{"Нет", QMessageBox::NoRole, vbNo};
        static const Choice abort{"Прервать", QMessageBox::RejectRole, vbAbort};
        static const Choice retry{"Повтор", QMessageBox::AcceptRole, vbRetry};
        static const Choice ignore{"Пропустить", QMessageBox::AcceptRole, vbIgnore};
        std::vector<Choice> choices;
        switch (request.buttons()) {
        case vbOKCancel: choices = {ok, cancel}; break;
        case vbAbortRetryIgnore: choices = {abort, retry, ignore}; break;
        case vbYesNoCancel: choices = {yes, no, cancel}; break;
        case vbYesNo: choices = {yes, no}; break;
        case vbRetryCancel: choices = {retry, cancel}; break;
        default: choices = {ok}; break;
        }
        std::vector<std::pair<QAbstractButton *, Answer>> made;
        for (const Choice &c : choices)
            made.emplace_back(box.addButton(QString::fromUtf8(c.text), c.role), c.answer);
        box.setDefaultButton(static_cast<QPushButton *>(made.front().first));
        if (choices.size() > 1 && choices.back().answer == vbCancel)
            box.setEscapeButton(made.back().first);
        box.exec();
        for (const auto &[button, answer] : made)
            if (box.clickedButton() == button)
                return answer;
        // Closed by the window's close button: the cancelling answer of the set.
        return choices.back().answer == vbNo && choices.size() == 2 ? vbNo : choices.back().answer;
    }

    std::optional<QString> input(const InputRequest &request) override
    {
        return showInputBox(request, dialogParent());
    }

    std::optional<QString> file(const FileRequest &request) override
    {
        const std::unique_ptr<QFileDialog> dialog = makeFileDialog(request, dialogParent());
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return std::nullopt;
        QString path = dialog->selectedFiles().front();
        if (path.isEmpty())
            return std::nullopt;
        if (request.save) {
            const QString selected = dialog->selectedNameFilter();
            path = withDefaultSuffix(path, selected.isEmpty() ? request.filter : selected);
        }
        return path;
    }

    std::optional<int32_t> color(const ColorRequest &request) override
    {
        const int32_t c = request.initial;
        const QColor initial(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        const QColor chosen = QColorDialog::getColor(initial, dialogParent(), request.title);
        if (!chosen.isValid())
            return std::nullopt;
        return int32_t(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    }
};

std::function<QString(const QString &)> &programFileTypes()
{
    static std::function<QString(const QString &)> typeOf;
    return typeOf;
}

// The columns of the file list as the program's language writes them: the date of change as
// "dd.MM.yyyy HH:mm", a file's size in Russian units, a folder's type and the type of the files the
// program knows, whatever the system's own locale (the file system model writes them in the system's,
// or in English where Qt's own Russian texts are not installed, and knows nothing of the program's
// own files).
class FileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid()) {
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                if (index.column() == 3)
                    return fileDateText(files->lastModified(source));
                if (index.column() == 1 && !files->isDir(source))
                    return fileSizeText(files->size(source));
                if (index.column() == 2) {
                    if (files->isDir(source))
                        return folderTypeText(QFileInfo(files->filePath(source)).isRoot());
                    // By the entry's name (fileName() would read this column's own text).
                    return fileTypeText(files->fileInfo(source).fileName(),
                                        QIdentityProxyModel::data(index, role).toString());
                }
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Every column of the list as wide as its texts, once the folder's entries are in.
void fitColumns(QFileDialog *dialog)
{
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *files = dialog->findChild<QFileSystemModel *>();
    if (!view || !files)
        return;
    auto fit = [view] {
        QHeaderView *header = view->header();
        for (int c = 0; c < header->count(); ++c)
            view->resizeColumnToContents(c);
    };
    QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view, fit] { QTimer::singleShot(0, view, fit); });
    fit();
}

} // namespace

QString fileDateText(const QDateTime &when)
{
    return when.isValid() ? QLocale(QLocale::Russian, QLocale::Russia).toString(when, QStringLiteral("dd.MM.yyyy HH:mm"))
                          : QString();
}

QString fileSizeText(qint64 bytes)
{
    // Whole bytes with the noun in the form the count takes; larger sizes in units ("1,5 кБ").
    if (bytes >= 0 && bytes < 1024)
        return countText(bytes, u"байт", u"байта", u"байт");
    return QLocale(QLocale::Russian, QLocale::Russia).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString folderTypeText(bool root)
{
    return root ? QStringLiteral("Диск") : QStringLiteral("Папка");
}

QString fileTypeText(const QString &fileName, const QString &systemText)
{
    if (const auto &typeOf = programFileTypes()) {
        const QString text = typeOf(fileName);
        if (!text.isEmpty())
            return text;
    }
    return systemText;
}

void setFileTypeTexts(std::function<QString(const QString &fileName)> typeOf)
{
    programFileTypes() = std::move(typeOf);
}

std::unique_ptr<QFileDialog> makeFileDialog(const FileRequest &request, QWidget *parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent, request.title);
    // The program's own dialog, not the desktop's, so that it speaks the program's language.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The program asks its own question before a file is replaced.
    if (request.save)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setProxyModel(new FileColumns(dialog.get()));
    dialog->setNameFilters(request.filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    // The start path names a folder, or a file (the name proposed) in a folder or alone.
    const QFileInfo start(request.startPath);
    if (!request.startPath.isEmpty()) {
        if (start.isDir()) {
            dialog->setDirectory(start.absoluteFilePath());
        } else {
            if (request.startPath.contains(QLatin1Char('/')) && QFileInfo(start.absolutePath()).isDir())
                dialog->setDirectory(start.absolutePath());
            dialog->selectFile(start.fileName());
        }
    }
    // Room for the four columns of the list beside the folder list.
    const QSize room(820, 480);
    const QRect screen = parent && parent->screen() ? parent->screen()->availableGeometry() : QRect(QPoint(), room);
    dialog->resize(dialog->sizeHint().expandedTo(room).boundedTo(screen.size()));
    fitColumns(dialog.get());
    return dialog;
}

namespace {

DesktopProvider &desktop()
{
    static DesktopProvider instance;
    return instance;
}

Provider *current = nullptr;
QPointer<QWidget> parentWidget;

} // namespace

bool loadQtTranslations()
{
    static QTranslator *loaded = nullptr;
    if (loaded)
        return true;
    if (!QCoreApplication::instance())
        return false;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    // "qt" is the catalogue that pulls in the Russian texts of every Qt module installed.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    loaded = translator.release();
    return true;
}

QString withDefaultSuffix(const QString &path, const QString &filter)
{
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    // The first pattern of the filter of the form "*.ext" names the type being saved.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch m = pattern.match(filter);
    if (!m.hasMatch())
        return path;
    return (path.endsWith(QLatin1Char('.')) ? path : path + QLatin1Char('.')) + m.captured(1);
}

Provider *setProvider(Provider *p)
{
    Provider *previous = current;
    current = p;
    return previous;
}

Provider &provider()
{
    return current ? *current : desktop();
}

void setDialogParent(QWidget *parent)
{
    parentWidget = parent;
}

QWidget *dialogParent()
{
    return parentWidget.data();
}

QString productTitle()
{
    return QStringLiteral("Varnetrix");
}

Answer MsgBox(const QString &text, int style, const QString &title)
{
    return provider().message({text, style, title.isEmpty() ? productTitle() : title});
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    return provider().input({prompt, title.isEmpty() ? productTitle() : title, defaultText}).value_or(QString());
}

std::optional<QString> OpenFileDialog(const QString &title, const QString &startPath, const QString &filter)
{
    return provider().file({title, startPath, filter, false});
}

std::optional<QString> SaveFileDialog(const QString &title, const QString &startPath, const QString &filter)
{
    return provider().file({title, startPath, filter, true});
}

} // namespace dialogs

namespace dialogs {

std::optional<int32_t> ColorDialog(int32_t initial, const QString &title)
{
    return provider().color({title, initial});
}

} // namespace dialogs
