/*
 * Shows one tip at a time from a fixed table and keeps the number of the following one in
 * modValue.AdviceN and in the settings. Opening, stepping forward and stepping back all end in
 * OutAdvice, which moves AdviceN one past the tip it shows, so the other methods work with a
 * number that is already ahead. Apart from that, the window places itself again for a short while
 * after it is shown whenever its owner moves or changes size: showEvent starts this, eventFilter
 * does the placing, and stopFollowing ends it.
 */
#include "reports/frmAdvice.h"

#include "core/modConfig.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <climits>

namespace advice {
namespace {

// Tip n stands at index n - 1, so reordering changes the numbers users see. Neighbouring literals
// join into one string: a comma missing between two tips would merge them and move the later ones
// up. The compiler rejects more than kTipCount entries, but fewer leave null pointers at the end,
// which show as empty tips; change the count together with the table.
const std::array<const char *, kTipCount> kTips = {
    // 1
    "Для увеличения быстродействия программы, отключите представление строк параметров сигнала, спектра. Включайте представление строк параметров только при необходимости. Также для увеличения быстродействия, можно уменьшить размер блока БПФ спектрального анализа (рекомендуемой значение 32768).",
    // 2
    "Для быстрого просматривания каналов наведите мышкой на панель каналов и при нажатии правой кнопки будет происходить выбор последующего канала, при совместном удержании с Shift-ом - выбор предыдущего канала.",
    // 3
    "Для быстрого изменения масштаба представления сигнала, наведите мышкой на панель масштаба информационной строки окна сигнала. При нажатии правой кнопки мыши происходит уменьшение масштаба, левой - увеличение.",
    // 4
    "Для более точного представления спектра в режиме реального времени при измерении, в установках записи правильно укажите количесто полюсов ротора генератора, для правильного расчета частоты вращения и частоты дискретизации сбора данных.",
    // 5
    "При измерении на стационарных, установившихся режимах работы гидроагрегата, рекомендуемые значения установок записи:" "\r\n"
    "количество оборотов цикла записи - 32;" "\r\n"
    "количество отсчетов цикла записи - 32768.",
    // 6
    "В установках записи, время обновления данных устанавливается в зависимости от мощности компьютера. Время обновления данных, указывает через который промежуток времени проводить обновление данных в открытых окнах, а также проводить все сопутствующие расчеты.",
    // 7
    "Для качественного отображения данных каскада спектра, необходимо иметь \"длинный\" сигнал. Увеличение длины сигнала можно осуществлять при помощи увеличения количества оборотов цикла записи и увеличением количества отсчетов цикла записи, в установках записи.",
    // 8
    "Для загрузки файлов можно применять функции перетаскивания файлов. Для этого найдите необходимый файл и с помощью мыши перетащите его на любое окно программы Varnetrix.",
    // 9
    "Кнопки быстрого доступа:" "\r\n"
    "F1 - вызов помощи" "\r\n"
    "F2 - настройка каналов" "\r\n"
    "F3 - описание режима" "\r\n"
    "F4 - установка записи" "\r\n"
    "F5 - окно сигнала" "\r\n"
    "F6 - окно спектра" "\r\n"
    "F7 - окно каскада спектров" "\r\n"
    "F8 - окно траектории движения вала" "\r\n"
    "F9 - пуск/останов измерений (сбора данных)" "\r\n"
    "F10 - вызов меню" "\r\n"
    "F11 - установка проверочных частот" "\r\n"
    "F12 - установка фильтра сигнала" "\r\n"
    "Ctrl + F5 - окно формы ротора" "\r\n"
    "Ctrl + F6 - окно диаграммы формы ротора" "\r\n"
    "Ctrl + F7 - окно спектра формы ротора" "\r\n"
    "Ctrl + A - установка случайного фона окон" "\r\n"
    "Ctrl + С - копирование в буфер обмена содержимого активного окна" "\r\n"
    "Ctrl + О - открыть файл" "\r\n"
    "Ctrl + S - сохранить файл" "\r\n"
    "Shift + F1 - Стиль: отображение окна сигнала" "\r\n"
    "Shift + F2 - Стиль: отображение окна сигнала и спектра" "\r\n"
    "Shift + F3 - Стиль: отображение окна сигнала, спектра и каскада" "\r\n"
    "Shift + F4 - Стиль: отображение окна сигнала, спектра и траектории" "\r\n"
    "Shift + F5 - Стиль: отображение окна формы ротора" "\r\n"
    "Shift + F6 - Стиль: отображение окна формы ротора и диаграммы" "\r\n"
    "Shift + F7 - Стиль: отображение окна формы ротора и сигнала",
    // 10
    "Для изменения диапазона  представления спектра (0-10Гц; 0-100Гц; 0-1кГц; 0-10кГц) нажмите на информационной строке окна спектра кнопку масштаба (М:). Левая кнопка увеличение диапазона, правая - уменьшение.",
    // 11
    "Для более точного анализа спектра сигнала, используйте курсор спектра. Для включения, изменения курсора на окне спектра нажмите на информационной строке кнопку курсора (С:). С0 - курсор отключен, С1 - свободный курсор, С2 - привязанный курсор. При передвижении курсора на информационной строке в панеле С - отображается значение частоты, на панели L - уровень.",
    // 12
    "Для изменения типа отображения спектра, на информационной строке нажмите кнопку - G. Спектр может быть представлен двумя типами - графиком и гистограммой.",
    // 13
    "Применение фильтра." "\r\n"
    "ФВЧ - фильтр высокой частоты. Очистка всех частот от 0 до заданного значения." "\r\n"
    "ФНЧ - фильтр низкой частоты. Очистка всех частот от заданного значения и выше." "\r\n"
    "Фикс. - фиксированный фильтр. Очистка частоты заданного значения." "\r\n"
    "Тунель - тунельный филтьр. Очистка всех частот кроме заданного значения." "\r\n"
    "Значения частот можно вводить как по гармоникам так и на прямую, с указанием требуемого значения частоты.",
};

} // namespace

QString tip(int n)
{
    if (n < 1 || n > kTipCount)
        return {};
    return QString::fromUtf8(kTips[static_cast<std::size_t>(n - 1)]);
}

Shown shown(int32_t adviceN)
{
    // Wraps to the other end rather than counting round: 0 or -7 gives tip 13, and 14 or 500 gives
    // tip 1.
    int n = adviceN;
    if (n < 1)
        n = kTipCount;
    else if (n > kTipCount)
        n = 1;
    // The next number is left unwrapped. After tip 13 it is 14, which the following call turns
    // into tip 1 with 2 as its next.
    return {n, QStringLiteral(" Совет №") + QString::number(n), tip(n), n + 1};
}

} // namespace advice

namespace {
const QString kConfig = QStringLiteral("Config");
}

frmAdvice::frmAdvice(QWidget *owner) : QWidget(owner, Qt::Dialog)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmAdvice"));
    setWindowTitle(QStringLiteral("Совет дня"));

    Image1 = new QLabel(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    txtAdviceN = new QLineEdit(this);
    txtAdviceN->setReadOnly(true);
    txtAdviceN->setFrame(false);
    QFont bold = txtAdviceN->font();
    bold.setBold(true);
    txtAdviceN->setFont(bold);
    txtAdvice = new QPlainTextEdit(this);
    txtAdvice->setReadOnly(true);
    txtAdvice->setMinimumSize(440, 300);
    chkAdvice = new QCheckBox(QStringLiteral("Показывать при запуске"), this);
    cmdDown = new QPushButton(QStringLiteral("< Предыдущий"), this);
    cmdUp = new QPushButton(QStringLiteral("Следующий >"), this);
    cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);

    auto *text = new QVBoxLayout;
    text->addWidget(txtAdviceN);
    text->addWidget(txtAdvice, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkAdvice);
    buttons->addStretch(1);
    buttons->addWidget(cmdDown);
    buttons->addWidget(cmdUp);
    buttons->addWidget(cmdClose);
    auto *column = new QVBoxLayout(this);
    column->addLayout(top, 1);
    column->addLayout(buttons);

    // The owner is also the Qt parent, which deletes this window with itself, so the plain pointer
    // does not outlive it. The filter on the owner stays for the window's whole life; eventFilter
    // ignores the owner's events once following_ is off.
    owner_ = owner;
    if (owner_)
        owner_->installEventFilter(this);

    connect(cmdUp, &QPushButton::clicked, this, [this] { cmdUp_Click(); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { cmdDown_Click(); });
    // clicked, unlike toggled, is not raised by setChecked, so filling the box in Form_Load does
    // not write the setting back.
    connect(chkAdvice, &QCheckBox::clicked, this, [this] { chkAdvice_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

// How long after it is shown the window follows its owner's first moves and sizes.
constexpr int kFollowMs = 2000;

void frmAdvice::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when the window is restored
    // from minimised; it must not start the following again, as the user may have placed the
    // window by then.
    if (event->spontaneous() || !owner_)
        return;
    following_ = true;
    placedAt_ = pos();
    qApp->installEventFilter(this); // a click anywhere in the window ends the following
    // With this as the context object the timer is dropped if the window is deleted first.
    QTimer::singleShot(kFollowMs, this, [this] { stopFollowing(); });
}

void frmAdvice::stopFollowing()
{
    // Several ends can come one after another, such as a click and then the timer; after the first
    // there is nothing left to do.
    if (!following_)
        return;
    following_ = false;
    qApp->removeEventFilter(this);
}

void frmAdvice::moveEvent(QMoveEvent *event)
{
    // The distance is the sum of both axes, measured from the last placing and not from the
    // previous move, so a slow drag adds up. A shift of 8 and 31 gives 39 and is ignored; 50 and
    // 20 give 70 and end the following. The event's position leaves out the window frame while
    // pos() includes it, so the two can differ even when the window has not moved; the allowance
    // covers that too.
    QWidget::moveEvent(event);
    // The window manager framing the window moves it by its frame; a move farther than that, not
    // made by the following, is the user's.
    if (following_ && !placing_ && (event->pos() - placedAt_).manhattanLength() > 64)
        stopFollowing();
}

bool frmAdvice::eventFilter(QObject *watched, QEvent *event)
{
    // The application-wide filter sees the events of every widget, so the press counts only if its
    // widget belongs to this window. That takes in the buttons and text boxes, whose clicks the
    // window itself might not receive. isWidgetType must come before the cast, since other objects
    // pass through here as well.
    if (following_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this)
        stopFollowing();
    if (following_ && watched == owner_ && isVisible()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // Placing can bring a moveEvent back while it is still running; the flag keeps moveEvent
        // from taking that for a move by the user. placedAt_ is renewed before the flag drops, so
        // later moves are measured from the new place.
        placing_ = true;
        windowplace::placeWindow(this, std::nullopt, owner_);
        placedAt_ = pos();
        placing_ = false;
    }
    // The events are only watched, not consumed: the owner and the clicked widget still get
    // theirs.
    return QWidget::eventFilter(watched, event);
}

frmAdvice *frmAdvice::Show(QWidget *owner)
{
    return showOne([owner] { return new frmAdvice(owner); }, &frmAdvice::Form_Load);
}

void frmAdvice::Form_Load()
{
    chkAdvice->setChecked(modValue.Advice);
    OutAdvice();
}

void frmAdvice::OutAdvice()
{
    MeasurementState &s = modValue;
    // Works out the tip from the stored number, whatever its range, before that number is
    // overwritten below.
    const advice::Shown tip = advice::shown(s.AdviceN);
    txtAdviceN->setText(tip.heading);
    // text_ keeps the CR LF form for adviceText, while the text box gets a copy with plain LF, as
    // replace changes the string it is called on.
    text_ = tip.text;
    txtAdvice->setPlainText(QString(tip.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    s.AdviceN = tip.next;
    // Saved at every step, not at closing, so the setting holds the tip to come and not the one on
    // screen.
    settings::SaveSetting(kSettingsApp, kConfig, QStringLiteral("AdviceN"), QString::number(s.AdviceN));
}

void frmAdvice::cmdUp_Click()
{
    // AdviceN already names the following tip, so there is nothing to add.
    OutAdvice();
}

void frmAdvice::cmdDown_Click()
{
    int32_t &n = modValue.AdviceN;
    // One step back undoes the advance, the second reaches the earlier tip: with tip 5 on screen
    // AdviceN is 6, 6 - 2 = 4 is shown and 5 is stored. From tip 1 the result is 0, which wraps to
    // 13. The comparison keeps the subtraction from overflowing near the smallest value.
    n = n > INT32_MIN + 2 ? n - 2 : 0; // any number below 1 shows the last tip
    OutAdvice();
}

void frmAdvice::chkAdvice_Click()
{
    modValue.Advice = chkAdvice->isChecked();
    settings::SaveSetting(kSettingsApp, kConfig, QStringLiteral("Advice"),
                          modValue.Advice ? QStringLiteral("True") : QStringLiteral("False"));
}

void frmAdvice::cmdClose_Click()
{
    close();
}

void frmAdvice::closeEvent(QCloseEvent *event)
{
    // The window may close before the timer fires; this takes the application-wide filter off at
    // once instead of leaving it until then.
    stopFollowing();
    releaseInstance(); // a later Show opens the window anew, even before this one is deleted
    QWidget::closeEvent(event);
}
