/*
 * Builds a single modeless window with the program's version, launch count and contact links, and
 * hands a clicked link to the system's mail program or browser. The functions of the about
 * namespace make the texts and URLs; the constructor lays out labels without their texts, and
 * Form_Load fills them in. A click runs from LinkLabel through its callback to the handler of that
 * link. Closing releases the single instance before the window itself is deleted.
 */
#include "reports/frmAbout.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "platform/settings/settings.h"
#include "shell/trayicon.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace about {
namespace {
// The maker's contacts: written here once, never taken from settings, files or the user.
constexpr const char *kMail = "support@varnetrix.example";
constexpr const char *kWeb = "https://www.varnetrix.example";
} // namespace

QString versionLine(int major, int minor, int revision)
{
    // The numbers are not padded: minor 5 gives "1.5", not "1.05".
    return QStringLiteral("Varnetrix™   Версия ") + QString::number(major) + QLatin1Char('.') + QString::number(minor) +
           QStringLiteral("   сборка ") + QString::number(revision);
}

QString programInfo()
{
    const ProgramVersion v = programVersion();
    return versionLine(v.major, v.minor, v.revision) +
           QStringLiteral("\nВибродиагностика и контроль воздушного зазора гидрогенераторов");
}

QString launchCount()
{
    // Passed on as the stored text without being parsed, so the tool tip shows whatever the
    // setting holds.
    return settings::GetSetting(kLaunchCounterApp, QStringLiteral("Varnetrix"), QStringLiteral("Start"),
                                QStringLiteral("0"));
}

QString mailAddress()
{
    return QString::fromLatin1(kMail);
}

QString webAddress()
{
    return QString::fromLatin1(kWeb);
}

QUrl mailUrl()
{
    // Built from the same function that supplies the caption and tool tip, so the address shown
    // and the one opened cannot drift apart.
    return QUrl(QStringLiteral("mailto:") + mailAddress());
}

QUrl webUrl()
{
    return QUrl(webAddress());
}

QString emailCaption()
{
    return QStringLiteral("E-mail: ") + mailAddress();
}

QString requestText()
{
    return QStringLiteral("Обо всех найденных ошибках и предлагаемых Вами рекомендациям по исправлению и доработки "
                          "данной программы и комплекса в целом, просим направлять по указанному выше электронному "
                          "адресу, телефону или факсу. Спасибо за Ваш выбор.");
}

} // namespace about

namespace {

// A label that answers a left click.
class LinkLabel : public QLabel {
public:
    // Underline, colour and hand cursor make a plain label look like a link. The callback is kept
    // for as long as the label lives, so whatever it captures must live as long.
    LinkLabel(QWidget *parent, std::function<void()> click) : QLabel(parent), click_(std::move(click))
    {
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 192));
        setPalette(pal);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release, and only inside the label, so a press can still be taken back by
        // dragging away before letting go. An empty callback is skipped, since calling an empty
        // std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_)
            click_();
    }

private:
    std::function<void()> click_;
};

} // namespace

frmAbout::frmAbout(QWidget *owner) : QWidget(owner, Qt::Dialog)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О программе"));

    Image1 = new QLabel(this);
    Image1->setPixmap(TrayIcon::picture(1).pixmap(64, 64));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    lblInfoProgram = new QLabel(this);
    QFont bold = lblInfoProgram->font();
    bold.setBold(true);
    lblInfoProgram->setFont(bold);
    // Capturing this is sound because the labels are children of the window and are destroyed with
    // it.
    lblEmail = new LinkLabel(this, [this] { lblEmail_Click(); });
    lblWeb = new LinkLabel(this, [this] { lblWeb_Click(); });
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(380);
    cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);

    auto *info = new QVBoxLayout;
    info->addWidget(lblInfoProgram);
    info->addSpacing(8);
    info->addWidget(lblEmail);
    info->addWidget(lblWeb);
    info->addSpacing(8);
    info->addWidget(Label1);
    auto *top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addLayout(info, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    auto *column = new QVBoxLayout(this);
    column->addLayout(top, 1);
    column->addLayout(buttons);

    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

frmAbout *frmAbout::Show(QWidget *owner)
{
    // Hands over how to build the window and which method fills it; the private constructor keeps
    // other code from making a second one directly.
    return showOne([owner] { return new frmAbout(owner); }, &frmAbout::Form_Load);
}

void frmAbout::Form_Load()
{
    Image1->setToolTip(about::launchCount());
    lblInfoProgram->setText(about::programInfo());
    lblEmail->setText(about::emailCaption());
    lblEmail->setToolTip(about::mailAddress());
    lblWeb->setText(about::webAddress());
    lblWeb->setToolTip(about::webAddress());
    Label1->setText(about::requestText());
}

// The result is not looked at: a system without a mail program or browser shows nothing here.
void frmAbout::lblEmail_Click()
{
    QDesktopServices::openUrl(about::mailUrl());
}

void frmAbout::lblWeb_Click()
{
    QDesktopServices::openUrl(about::webUrl());
}

void frmAbout::cmdClose_Click()
{
    // Goes through closeEvent, so the button and the title bar's close box release the instance in
    // the same way.
    close();
}

void frmAbout::closeEvent(QCloseEvent *event)
{
    releaseInstance(); // a later Show opens the window anew, even before this one is deleted
    QWidget::closeEvent(event);
}
