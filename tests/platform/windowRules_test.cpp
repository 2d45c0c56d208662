#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/windowRules.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window as the program builds its dialogs: a plain widget with a field, a table and buttons.
struct Window {
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    QTableWidget *table = new QTableWidget(2, 2, &window);
    QPushButton *ok = new QPushButton(QStringLiteral("ОК"), &window);
    QPushButton *cancel = nullptr;
    int cancelled = 0;

    explicit Window(const char *cancelText)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(table);
        layout->addWidget(ok);
        if (cancelText) {
            cancel = new QPushButton(QString::fromUtf8(cancelText), &window);
            layout->addWidget(cancel);
            QObject::connect(cancel, &QPushButton::clicked, [this] {
                ++cancelled;
                window.close();
            });
        }
        window.show();
    }
};

TEST(WindowRules, EscapeCancelsAWindowThatHasACancellingButton)
{
    windowrules::install();
    for (const char *text : {"Отмена", "Закрыть"}) {
        Window w(text);
        EXPECT_EQ(windowrules::cancellingButton(&w.window), w.cancel);
        QTest::keyClick(w.field, Qt::Key_Escape);
        EXPECT_EQ(w.cancelled, 1) << text;
        EXPECT_FALSE(w.window.isVisible()) << text;
    }
    // A cell being edited takes Escape itself: the editing ends, the window stays.
    Window editing("Отмена");
    editing.table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
    editing.table->setFocus();
    editing.table->setCurrentCell(0, 0);
    editing.table->editItem(editing.table->item(0, 0));
    QWidget *editor = editing.table->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(editing.cancelled, 0);
    EXPECT_TRUE(editing.window.isVisible());
    // A window without one keeps Escape for itself; a hidden or disabled button is none.
    Window none(nullptr);
    EXPECT_EQ(windowrules::cancellingButton(&none.window), nullptr);
    QTest::keyClick(none.field, Qt::Key_Escape);
    EXPECT_TRUE(none.window.isVisible());
    Window disabled("Отмена");
    disabled.cancel->setEnabled(false);
    EXPECT_EQ(windowrules::cancellingButton(&disabled.window), nullptr);
    QTest::keyClick(disabled.field, Qt::Key_Escape);
    EXPECT_EQ(disabled.cancelled, 0);
}

TEST(WindowRules, AWindowIsAtLeastAsWideAsItsTitle)
{
    windowrules::install();
    EXPECT_EQ(windowrules::titleBarWidth(200, 20), 320);
    QWidget narrow(nullptr, Qt::Dialog);
    narrow.setWindowTitle(QStringLiteral("Оценка вибрационного состояния"));
    narrow.setFixedSize(120, 90);
    narrow.show();
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int text = QFontMetrics(bold).horizontalAdvance(narrow.windowTitle());
    EXPECT_GE(narrow.width(), text + 100);
    EXPECT_EQ(narrow.minimumWidth(), narrow.maximumWidth()); // still of fixed size
    EXPECT_EQ(narrow.height(), 90);
    // A wide window keeps its width; a retitled one grows.
    QWidget wide(nullptr, Qt::Dialog);
    wide.setWindowTitle(QStringLiteral("Цвета типа канала"));
    wide.resize(900, 300);
    wide.show();
    EXPECT_EQ(wide.width(), 900);
    wide.setWindowTitle(QString(200, QLatin1Char('W')));
    EXPECT_GT(wide.width(), 900);
    // A window without a title bar is left alone.
    QWidget frameless(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    frameless.setWindowTitle(QStringLiteral("Оценка вибрационного состояния"));
    frameless.resize(60, 40);
    frameless.show();
    EXPECT_EQ(frameless.width(), 60);
}

// The Open and Save dialogs speak Russian whatever the system's locale (the tests run under C):
// the date of change as a Russian date, a folder's type, a size in bytes with the noun in the form
// its count takes, and every column as wide as its texts.
TEST(FileDialog, RussianColumnsShownWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("запись.vnx"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1536, 'x'));
    }
    {
        QFile f(dir.filePath(QStringLiteral("шапка.vnx")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(672, 'x'));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Записи")));
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(dialogs::fileDateText(when), QStringLiteral("07.03.2024 09:05"));
    EXPECT_TRUE(dialogs::fileSizeText(1536).startsWith(QStringLiteral("1,5"))) << dialogs::fileSizeText(1536).toStdString();

    const std::unique_ptr<QFileDialog> dialog =
        dialogs::makeFileDialog({QStringLiteral("Открыть"), path, QStringLiteral("Varnetrix (*.vnx)"), false}, nullptr);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(dir.path()));
    dialog->show();
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    QAbstractItemModel *model = view->model();
    auto rowOf = [&](const QString &name) -> int {
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            if (model->index(r, 0, root).data().toString() == name)
                return r;
        return -1;
    };
    auto row = [&] { return rowOf(QStringLiteral("запись.vnx")); };
    ASSERT_TRUE(waitUntil([&] { return row() >= 0; }, 10000));
    const QModelIndex root = view->rootIndex();
    // The folder is listed too (the filter names files; folders are always shown).
    ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("Записи")) >= 0 && rowOf(QStringLiteral("шапка.vnx")) >= 0; }, 10000));
    EXPECT_EQ(model->index(rowOf(QStringLiteral("Записи")), 2, root).data().toString(), QStringLiteral("Папка"));
    EXPECT_EQ(model->index(rowOf(QStringLiteral("шапка.vnx")), 1, root).data().toString(), QStringLiteral("672 байта"));
    const QString date = model->index(row(), 3, root).data().toString();
    EXPECT_EQ(date, QStringLiteral("07.03.2024 09:05"));
    EXPECT_TRUE(model->index(row(), 1, root).data().toString().startsWith(QStringLiteral("1,5")));
    // Every column wide enough for its texts once the folder is read.
    ASSERT_TRUE(waitUntil(
        [&] {
            return view->columnWidth(3) >= view->fontMetrics().horizontalAdvance(date) &&
                   view->columnWidth(0) >= view->fontMetrics().horizontalAdvance(QStringLiteral("запись.vnx"));
        },
        10000));
    dialog->reject();
}

// The files of kinds the program knows take the program's type text in the list; any other file
// keeps the system's own description, as without the program's texts.
TEST(FileDialog, KnownKindsTakeTheProgramsType)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"запись.vnx", "звук.WAV", "заметки.txt"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    dialogs::setFileTypeTexts([](const QString &name) {
        const QString ending = name.right(3).toLower();
        return ending == u"vnx" ? QStringLiteral("Данные") : ending == u"wav" ? QStringLiteral("Звук") : QString();
    });
    EXPECT_EQ(dialogs::fileTypeText(QStringLiteral("a.vnx"), QStringLiteral("Неизвестно")), QStringLiteral("Данные"));
    EXPECT_EQ(dialogs::fileTypeText(QStringLiteral("a.doc"), QStringLiteral("Документ")), QStringLiteral("Документ"));

    const std::unique_ptr<QFileDialog> dialog =
        dialogs::makeFileDialog({QStringLiteral("Открыть"), dir.path() + QLatin1Char('/'), QString(), false}, nullptr);
    dialog->show();
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *files = dialog->findChild<QFileSystemModel *>();
    ASSERT_TRUE(view && files);
    QAbstractItemModel *model = view->model();
    auto typeOf = [&](const QString &name) -> QString {
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            if (model->index(r, 0, root).data().toString() == name)
                return model->index(r, 2, root).data().toString();
        return QStringLiteral("<none>");
    };
    ASSERT_TRUE(waitUntil([&] { return typeOf(QString::fromUtf8("заметки.txt")) != QStringLiteral("<none>"); }, 10000));
    EXPECT_EQ(typeOf(QString::fromUtf8("запись.vnx")), QStringLiteral("Данные"));
    EXPECT_EQ(typeOf(QString::fromUtf8("звук.WAV")), QStringLiteral("Звук"));
    const QModelIndex text = files->index(dir.filePath(QString::fromUtf8("заметки.txt")));
    EXPECT_EQ(typeOf(QString::fromUtf8("заметки.txt")), files->type(text));
    dialog->reject();

    dialogs::setFileTypeTexts(nullptr);
    EXPECT_EQ(dialogs::fileTypeText(QStringLiteral("a.vnx"), QStringLiteral("Неизвестно")), QStringLiteral("Неизвестно"));
}

// A size below a kilobyte is the count of bytes with the noun in the form the count takes; from
// 1024 bytes on a unit. A folder's type, and a volume's.
TEST(FileDialog, SizeAndTypeTexts)
{
    struct {
        qint64 bytes;
        const char *text;
    } sizes[] = {{0, "0 байт"},     {1, "1 байт"},     {2, "2 байта"},     {4, "4 байта"},   {5, "5 байт"},
                 {11, "11 байт"},   {12, "12 байт"},   {20, "20 байт"},    {21, "21 байт"},  {22, "22 байта"},
                 {111, "111 байт"}, {112, "112 байт"}, {121, "121 байт"}, {672, "672 байта"}, {1023, "1023 байта"}};
    for (const auto &c : sizes)
        EXPECT_EQ(dialogs::fileSizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    EXPECT_TRUE(dialogs::fileSizeText(1024).startsWith(QStringLiteral("1,0 "))) << dialogs::fileSizeText(1024).toStdString();
    EXPECT_EQ(dialogs::folderTypeText(false), QStringLiteral("Папка"));
    EXPECT_EQ(dialogs::folderTypeText(true), QStringLiteral("Диск"));
}

} // namespace
