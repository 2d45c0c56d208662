// The file list window: the folder and pattern it lists, its stored geometry, the double click and
// what its close keeps.
#include "core/modValue.h"
#include "datafiles/frmViewFiles.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "tests/support/TempSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kApp = QStringLiteral("Varnetrix");

QString stored(const char *key)
{
    return settings::GetSetting(kApp, QStringLiteral("Config"), QString::fromLatin1(key), QStringLiteral("<none>"));
}

class FileList : public ::testing::Test {
protected:
    TempSettingsStore store;
    QTemporaryDir dir;
    QStringList events;
    bool running = false;
    bool answer = true;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetMeasurementState();
        for (const char *name : {"b.vnx", "a.vnx", "C.VNX", "d.tvl", "sub/e.vnx", "sub/f.tvl"}) {
            QDir(dir.path()).mkpath(QStringLiteral("sub"));
            QFile(dir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
        }
    }
    void TearDown() override { frmViewFiles::Unload(); }
    frmViewFiles *show()
    {
        frmViewFiles::Host host;
        host.running = [this] { return running; };
        host.askUnsaved = [this] {
            events << "ask";
            return answer;
        };
        host.openFile = [this] { events << "open " + modValue.PathFileData; };
        host.uncheckMenu = [this] { events << "uncheck"; };
        return frmViewFiles::Show(nullptr, host);
    }
    static QStringList listed(const frmViewFiles &w)
    {
        QStringList names;
        for (int i = 0; i < w.File1->count(); ++i)
            names << w.File1->item(i)->text();
        return names;
    }
};

TEST_F(FileList, ListsTheFilesOfTheLastFilesFolderAndType)
{
    modValue.InitDirOpen = dir.filePath(QStringLiteral("b.vnx"));
    frmViewFiles *w = show();
    EXPECT_TRUE(modValue.FilesViewShown);
    EXPECT_EQ(w->filePattern(), QStringLiteral("*.vnx"));
    EXPECT_EQ(listed(*w), (QStringList{"a.vnx", "b.vnx", "C.VNX"}));

    // A tvl opened elsewhere: the list follows its folder and keeps showing vnx files.
    modValue.InitDirOpen = dir.filePath(QStringLiteral("sub/f.tvl"));
    commands::FilesViewInitialDir();
    EXPECT_EQ(w->folder(), dir.filePath(QStringLiteral("sub")));
    EXPECT_EQ(listed(*w), QStringList{"e.vnx"});

    // A path naming nothing leaves the list where it is.
    modValue.InitDirOpen = dir.filePath(QStringLiteral("gone/x.znt"));
    w->InitialDir();
    EXPECT_EQ(listed(*w), QStringList{"e.vnx"});
    w->close();

    // A folder (the default start path is one): the pattern is made of its last characters.
    modValue.InitDirOpen = dir.path() + QLatin1Char('/');
    w = show();
    EXPECT_TRUE(listed(*w).isEmpty());
}

TEST_F(FileList, StoredGeometryOnlyWhenItFitsTheScreen)
{
    const int32_t screenW = 1600 * 15, screenH = 1000 * 15;
    struct Case {
        fileList::Geometry g;
        bool applies;
    };
    const Case cases[] = {
        {{1500, 1500, 4000, 6000}, true},
        {{-1, -1, -1, -1}, false},       // nothing stored
        {{1500, 1500, 870, 6000}, false}, // too narrow
        {{1500, 1500, 871, 406}, true},
        {{1500, 1500, 4000, 405}, false}, // too low
        {{20000, 1500, 4000, 6000}, false}, // reaches the right edge
        {{1500, 9000, 4000, 6000}, false}, // reaches the bottom
        {{0, 0, screenW - 1, screenH - 1}, true},
        {{0, 0, screenW, 6000}, false},
        {{2000000000, 0, 2000000000, 6000}, false}, // no overflow
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileList::geometryApplies(c.g, screenW, screenH), c.applies) << c.g.left << " " << c.g.width;

    // A stored width of 870 twips: the designed size.
    modValue.InitDirOpen = dir.filePath(QStringLiteral("b.vnx"));
    for (const char *key : {"ViewFilesL", "ViewFilesT", "ViewFilesH"})
        settings::SaveSetting(kApp, QStringLiteral("Config"), QString::fromLatin1(key), QStringLiteral("1500"));
    settings::SaveSetting(kApp, QStringLiteral("Config"), QStringLiteral("ViewFilesW"), QStringLiteral("870"));
    frmViewFiles *w = show();
    EXPECT_EQ(w->width(), frmViewFiles::kDesignedWidth);
    EXPECT_EQ(w->height(), frmViewFiles::kDesignedHeight);
    w->close();

    // A valid one is applied, and the close stores the window's place and size in twips.
    settings::SaveSetting(kApp, QStringLiteral("Config"), QStringLiteral("ViewFilesW"), QStringLiteral("4500"));
    settings::SaveSetting(kApp, QStringLiteral("Config"), QStringLiteral("ViewFilesH"), QStringLiteral("6000"));
    w = show();
    EXPECT_EQ(w->width(), 300);
    EXPECT_EQ(w->height(), 400);
    w->close();
    EXPECT_EQ(stored("ViewFilesW"), QStringLiteral("4500"));
    EXPECT_EQ(stored("ViewFilesH"), QStringLiteral("6000"));
    EXPECT_EQ(stored("ViewFiles"), QStringLiteral("False"));
    EXPECT_FALSE(modValue.FilesViewShown);
    EXPECT_EQ(events, (QStringList{"uncheck", "uncheck"}));
    EXPECT_EQ(frmViewFiles::instance(), nullptr);
}

TEST_F(FileList, DoubleClickOpensLikeFileOpen)
{
    EXPECT_EQ(fileList::pathIn(QStringLiteral("/"), QStringLiteral("name.vnx")), QStringLiteral("/name.vnx"));
    EXPECT_EQ(fileList::pathIn(QStringLiteral("/d"), QStringLiteral("name.vnx")), QStringLiteral("/d/name.vnx"));

    modValue.InitDirOpen = dir.filePath(QStringLiteral("b.vnx"));
    modValue.PathFileData = QStringLiteral("/old.vnx");
    frmViewFiles *w = show();
    answer = false; // keep the unsaved data
    w->File1_DblClick(QStringLiteral("a.vnx"));
    EXPECT_EQ(modValue.PathFileData, QStringLiteral("/old.vnx"));
    running = true; // nothing while measuring, not even the question
    answer = true;
    w->File1_DblClick(QStringLiteral("a.vnx"));
    running = false;
    w->File1_DblClick(QStringLiteral("a.vnx"));
    EXPECT_EQ(events, (QStringList{"ask", "ask", "open " + dir.filePath(QStringLiteral("a.vnx"))}));
}

} // namespace
