/*
 * Fills a small read-only window with what is known of the file whose data are in memory. Texts
 * come from two sources: the ending of the file name picks a fixed row of kind texts, and the file
 * system and the measurement state supply the rest. Both are gathered by functions that know
 * nothing of widgets, and the window copies their results into its boxes. Loading registers the
 * window by a shown flag in the shared state, and unloading clears it exactly once, whichever way
 * the window goes.
 */
#include "datafiles/frmViewFileProperty.h"

#include "core/modFormat.h"
#include "core/modValue.h"
#include "core/oledate.h"
#include "core/windowPlace.h"
#include "shell/modRecount.h"
#include "shell/toolbarRules.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace fileProperty {

namespace {

// Counts characters and does not look for a dot: "run.VNX" gives "vnx", and a name shorter than
// three characters comes back whole.
QString ending(const QString &fileName)
{
    return fileName.right(3).toLower();
}

} // namespace

// An ending outside the four rows returns an empty KindTexts; its empty key is what OutData tests.
KindTexts kindTexts(const QString &fileName)
{
    const QString e = ending(fileName);
    if (e == u"vnx")
        return {e, QStringLiteral("Файл данных Varnetrix"), QStringLiteral("Varnetrix"),
                QStringLiteral("ОРТАН-32 (система контроля вибрации и воздушного зазора гидрогенераторов)")};
    if (e == u"tvl")
        return {e, QStringLiteral("Файл данных ТОРВИЛ-8"), QStringLiteral("trvl"),
                QStringLiteral("ТОРВИЛ-8 (восьмиканальная система измерения вибрации)")};
    if (e == u"znt")
        return {e, QStringLiteral("Файл данных ЗИНТАР-16"), QStringLiteral("znt"),
                QStringLiteral("ЗИНТАР-16 (шестнадцатиканальная система измерения воздушного зазора)")};
    if (e == u"wav")
        return {e, QStringLiteral("RIFF WAVE файл"), QStringLiteral("WaveLab"), QStringLiteral("-")};
    return {};
}

// The count passes through a double, which holds whole numbers exactly up to 2^53, so no real file
// size is altered by it. Trimming comes before the empty test so that a result of blanks alone
// also counts as empty.
QString sizeText(int64_t bytes)
{
    // The picture shows nothing for 0; an empty file still says its size.
    const QString digits = formatPattern(static_cast<double>(bytes), u"### ### ###").trimmed();
    return (digits.isEmpty() ? QStringLiteral("0") : digits) + QStringLiteral(" байт");
}

Fields fields(const QString &path, const MeasurementState &s)
{
    Fields f;
    const QFileInfo info(path);
    // A folder or an empty path counts as no file, which leaves size and change date blank while
    // the other fields are still filled.
    const bool exists = !path.isEmpty() && info.isFile();
    f.fileName = info.fileName();
    // Cutting the name off the end keeps the separator: "D:/data/run.vnx" has 15 characters, its
    // name 7, so the folder reads "D:/data/".
    f.fileDir = path.left(path.size() - f.fileName.size());
    // Foreign files carry no version of ours: the numbers in the state belong to an earlier file.
    const QString e = ending(f.fileName);
    f.version = (e == u"znt" || e == u"tvl" || e == u"wav")
                    ? QStringLiteral("-")
                    : QStringLiteral("%1.%2.%3").arg(s.FileVersionMajor).arg(s.FileVersionMinor).arg(s.FileVersionRevision);
    if (exists)
        f.size = sizeText(info.size());
    // The record's date as the status bar shows it.
    f.dateCreate = generalDateText(s.FileDateTime);
    // The change date is asked of the file system, the creation date above of the state; so only
    // this one needs the file to exist.
    if (exists)
        f.dateEdit = generalDateText(oledate::fromDateTime(info.lastModified()));
    f.serial = s.E140SerialNumber;
    // The kind of the record in memory (a page of a continuous record on disk or a cyclic one), not
    // the record command's setting SolidMode.
    f.recordKind = s.SolidRecordLoaded ? QStringLiteral("Непрерывный") : QStringLiteral("Циклический");
    return f;
}

} // namespace fileProperty

namespace {

// A small page-shaped picture marked with the file kind.
QPixmap kindIcon(const QString &key)
{
    QPixmap p(32, 32);
    // A new QPixmap has undefined contents, so it is cleared before the page is drawn; the margin
    // around the page stays transparent.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.setBrush(key == u"vnx" ? QColor(200, 225, 255) : key == u"wav" ? QColor(255, 235, 190) : QColor(220, 245, 210));
    g.drawRect(4, 1, 23, 29);
    QFont font = g.font();
    // A size in pixels, not points, keeps the key inside its 12 pixel high strip at any display
    // resolution.
    font.setPixelSize(9);
    font.setBold(true);
    g.setFont(font);
    g.drawText(QRect(4, 10, 24, 12), Qt::AlignCenter, key);
    return p;
}

} // namespace

frmViewFileProperty::frmViewFileProperty(QWidget *owner) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("frmViewFileProperty"));
    // Closing destroys the window, so no pointer to it may be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Свойства"));
    auto *grid = new QGridLayout(this);
    imgTypeFile = new QLabel(this);
    imgTypeFile->setFixedSize(32, 32);
    grid->addWidget(imgTypeFile, 0, 0, 1, 2, Qt::AlignLeft);
    int row = 1;
    // Makes one labelled row. The box is taken by reference to the pointer, so the call fills the
    // class member itself, and the row counter advances with each call: the order of the calls
    // below is the order on screen.
    auto field = [&](const char *label, QLineEdit *&box, const char *name) {
        box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setReadOnly(true);
        // The labels are Cyrillic and must be decoded as UTF-8; the object names are plain Latin.
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    };
    field("Тип файла:", txtFileType, "txtFileType");
    field("Приложение:", txtApplication, "txtApplication");
    field("Система:", txtSystem, "txtSystem");
    field("Файл:", txtFileName, "txtFileName");
    field("Размещение:", txtFileDir, "txtFileDir");
    field("Версия:", txtVersion, "txtVersion");
    field("Размер:", txtFileSize, "txtFileSize");
    field("Дата создания:", txtDateCreate, "txtDateCreate");
    field("Дата изменения:", txtDateEdit, "txtDateEdit");
    field("Е14-140 s/n:", txtE140sn, "txtE140sn");
    field("Тип записи:", txtSolidFile, "txtSolidFile");
    cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
    grid->addWidget(cmdClose, row, 1, Qt::AlignRight);
    connect(cmdClose, &QPushButton::clicked, this, &frmViewFileProperty::cmdClose_Click);
    resize(460, sizeHint().height());
    // The callback keeps no pointer to this window but looks up the current one at each call, so a
    // recompute with no window open does nothing here.
    modRecount::setWindowCall(modRecount::Step::FilePropertyOutData, [] {
        if (frmViewFileProperty *w = instance())
            w->OutData();
    });
}

// Covers an end without a close event, as when the owner deletes its children; after a normal
// close the call returns at once.
frmViewFileProperty::~frmViewFileProperty()
{
    Form_Unload();
}

frmViewFileProperty *frmViewFileProperty::Show(QWidget *owner)
{
    // The constructor is private, so the window is created by a lambda written inside the class
    // and handed to showOne.
    return showOne([owner] { return new frmViewFileProperty(owner); }, &frmViewFileProperty::Form_Load);
}

void frmViewFileProperty::OutData()
{
    const QString &path = modValue.PathFileData;
    const fileProperty::KindTexts kind = fileProperty::kindTexts(QFileInfo(path).fileName());
    // An ending without texts leaves the icon and these three boxes as they stand; the boxes below
    // are refreshed either way.
    if (!kind.key.isEmpty()) {
        icon_key_ = kind.key;
        imgTypeFile->setPixmap(kindIcon(kind.key));
        txtFileType->setText(kind.fileType);
        txtApplication->setText(kind.application);
        txtSystem->setText(kind.system);
    }
    const fileProperty::Fields f = fileProperty::fields(path, modValue);
    txtFileName->setText(f.fileName);
    txtFileDir->setText(f.fileDir);
    txtVersion->setText(f.version);
    txtFileSize->setText(f.size);
    txtDateCreate->setText(f.dateCreate);
    txtDateEdit->setText(f.dateEdit);
    txtE140sn->setText(f.serial);
    txtSolidFile->setText(f.recordKind);
    // Comes last because it measures the texts just set.
    fitFieldsToTexts();
}

void frmViewFileProperty::fitFieldsToTexts()
{
    // Each field as wide as its text (the window grows with them), but no wider than two thirds of
    // the screen: a longer text scrolls in its field.
    const int widest = windowplace::toolWindowArea(windowplace::ownerOf(this)).width() * 2 / 3;
    for (QLineEdit *box : {txtFileType, txtApplication, txtSystem, txtFileName, txtFileDir, txtVersion, txtFileSize,
                           txtDateCreate, txtDateEdit, txtE140sn, txtSolidFile}) {
        // The text, the box's frame and the room it keeps beside its text.
        const int needed = box->fontMetrics().horizontalAdvance(box->text()) + 16;
        // The present minimum takes part, so a box does not shrink when a shorter text follows: a
        // 300 pixel text sets 316, and a 100 pixel text after it leaves 316. The limit is applied
        // last and wins over both. On a 1920 pixel wide area it is 1280.
        box->setMinimumWidth(std::min(std::max(needed, box->minimumWidth()), widest));
    }
}

void frmViewFileProperty::Form_Load()
{
    OutData();
    modValue.FilePropertyShown = true;
}

// Runs from closeEvent and again from the destructor. Qt deletes a closed window later, from the
// event loop, so a new window may already be open by then; without the guard the second run would
// clear the flag of that new window.
void frmViewFileProperty::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    modValue.FilePropertyShown = false;
    releaseInstance();
}

void frmViewFileProperty::cmdClose_Click()
{
    // Goes through closeEvent, so the button and the title bar end the window the same way.
    close();
}

void frmViewFileProperty::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}
