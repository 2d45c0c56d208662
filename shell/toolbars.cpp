/*
 * Draws the toolbar icons in code and builds the two toolbars from the layout tables. Each
 * constructor walks its layout, makes one action per button, registers it by key and forwards its
 * click as buttonClicked. The main toolbar then stays as built, apart from fields put in place of
 * its spacers. The channel toolbar must be fed through apply() with a computed ChannelToolbarState
 * before its channel buttons have icons; it keeps drawn icons by picture number and reports mouse
 * releases with button and modifier codes. What a click means is left to the receiver of the
 * signals.
 */
#include "shell/toolbars.h"

#include "core/modValue.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWidgetAction>
#include <cmath>

namespace toolbarPictures {
namespace {

// The main pictures use literal coordinates for a 24 by 24 square, so another size means redrawing
// them, not just changing this number.
constexpr int kMainSize = 24;
constexpr QSize kChannelSize(24, 20);

// Red sits in the lowest byte, the reverse of Qt's own order: 0x0000FF is pure red here. Bits
// above the lowest 24 are ignored.
QColor fromBgr(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A new QPixmap has undefined contents, so it must be filled before anything is painted on it.
QPixmap blank(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Joins 41 points into 40 straight pieces. Phase is in radians, and cycles counts the full periods
// across the rectangle. The sine term is subtracted because y grows downwards on the screen.
void sine(QPainter &p, QRectF r, double phase, double cycles)
{
    QPainterPath path;
    for (int k = 0; k <= 40; ++k) {
        const double t = k / 40.0;
        const QPointF pt(r.left() + t * r.width(),
                         r.center().y() - r.height() / 2 * std::sin(phase + t * cycles * 2 * M_PI));
        k == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    p.drawPath(path);
}

// Heights are fractions of the rectangle, measured up from its bottom edge. Six bars in an
// 18-pixel box get slots of 3 pixels and are 1.5 wide; a slot must stay wider than 1.5 pixels or
// the bar has no width left.
void bars(QPainter &p, QRectF r, const std::vector<double> &heights)
{
    const double w = r.width() / heights.size();
    for (size_t i = 0; i < heights.size(); ++i)
        p.drawRect(QRectF(r.left() + i * w + 0.5, r.bottom() - heights[i] * r.height(), w - 1.5, heights[i] * r.height()));
}

// Replaces the painter's brush and leaves the title colour in it, so a caller that fills something
// afterwards must set its own. The outline uses the caller's pen.
void windowFrame(QPainter &p, QRectF r)
{
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setBrush(QColor(40, 80, 160));
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 3));
}

// Fills with the caller's brush, which must be set first. Multiplying offsets by dir mirrors the
// shape about x = 12, so both directions share one set of numbers.
void arrow(QPainter &p, bool right, bool toEnd, bool doubled)
{
    const double dir = right ? 1 : -1;
    const double cx = 12;
    auto tri = [&](double x) {
        QPolygonF t;
        t << QPointF(x - 4 * dir, 6) << QPointF(x + 4 * dir, 12) << QPointF(x - 4 * dir, 18);
        p.drawPolygon(t);
    };
    // Pointing right, the two triangles are centred at 9 and 16, so they overlap slightly and read
    // as one double arrow.
    if (doubled) {
        tri(cx - 3 * dir);
        tri(cx + 4 * dir);
    } else {
        tri(cx);
    }
    // The end bar is 2 pixels wide and a rectangle is placed by its left edge, hence the extra 2
    // on the left side: a single right arrow has its bar at 17..19, a left one at 5..7, the mirror
    // image about 12.
    if (toEnd)
        p.drawRect(QRectF(cx + (doubled ? 8 : 5) * dir - (right ? 0 : 2), 6, 2, 12));
}

} // namespace

QIcon mainButton(const QString &key)
{
    // Six characters starting with "Block" match the numbered places such as "Block1", which get
    // no picture. Longer keys such as "BlockMin" go on to be drawn.
    if (key.isEmpty() || (key.startsWith(QLatin1String("Block")) && key.size() == 6))
        return QIcon();
    QPixmap pixmap = blank(QSize(kMainSize, kMainSize));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen ink(QColor(30, 30, 30), 1.2);
    const QColor blue(30, 90, 200), green(20, 140, 60), red(200, 40, 40), amber(230, 160, 30);
    // Default outline for the branches below; those that need another pen set it themselves.
    p.setPen(ink);
    const QRectF box(3, 4, 18, 16);

    if (key == QLatin1String("Record")) {
        p.setBrush(red);
        p.drawEllipse(QRectF(5, 5, 14, 14));
        p.setBrush(Qt::white);
        // Without an outline the white triangle keeps its exact size on the red disc.
        p.setPen(Qt::NoPen);
        QPolygonF play;
        play << QPointF(10, 8.5) << QPointF(15.5, 12) << QPointF(10, 15.5);
        p.drawPolygon(play);
    } else if (key == QLatin1String("Open")) {
        p.setBrush(amber);
        QPolygonF folder;
        folder << QPointF(3, 7) << QPointF(9, 7) << QPointF(11, 9) << QPointF(20, 9) << QPointF(20, 19) << QPointF(3, 19);
        p.drawPolygon(folder);
        // The flap is painted after the folder because it has to cover the folder's lower part.
        p.setBrush(QColor(250, 210, 100));
        QPolygonF flap;
        flap << QPointF(6, 12) << QPointF(22, 12) << QPointF(19, 19) << QPointF(3, 19);
        p.drawPolygon(flap);
    } else if (key == QLatin1String("Save")) {
        p.setBrush(blue);
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 4, 10, 6));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(7, 13, 10, 7));
    } else if (key == QLatin1String("Copy")) {
        p.setBrush(QColor(235, 235, 235));
        p.drawRect(QRectF(4, 4, 11, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 8, 11, 13));
    } else if (key == QLatin1String("BlockFirst") || key == QLatin1String("BlockLast")) {
        p.setBrush(green);
        // The key comparison doubles as the direction flag, so the two buttons of a pair are
        // mirror images.
        arrow(p, key == QLatin1String("BlockLast"), true, false);
    } else if (key == QLatin1String("BlockPrevious") || key == QLatin1String("BlockNext")) {
        p.setBrush(green);
        arrow(p, key == QLatin1String("BlockNext"), false, false);
    } else if (key == QLatin1String("BlockMin") || key == QLatin1String("BlockMax")) {
        p.setBrush(blue);
        arrow(p, key == QLatin1String("BlockMax"), false, true);
    } else if (key == QLatin1String("BlockMinus") || key == QLatin1String("BlockPlus")) {
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(3, 3, 13, 13));
        p.setPen(QPen(QColor(30, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15, 15), QPointF(20, 20));
        p.setPen(QPen(blue, 2));
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
        // Both keys share the lens and the horizontal stroke; the plus adds a vertical one through
        // the lens centre at (9.5, 9.5).
        if (key == QLatin1String("BlockPlus"))
            p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
    } else if (key == QLatin1String("Signal")) {
        p.setPen(QPen(green, 1.8));
        sine(p, box, 0, 2);
    } else if (key == QLatin1String("Spectr")) {
        p.setBrush(blue);
        bars(p, box, {0.3, 0.9, 0.5, 0.2, 0.6, 0.15});
    } else if (key == QLatin1String("Spectrum")) {
        p.setPen(QPen(blue, 1.3));
        // Each curve is moved 2 pixels right and 3.5 down and starts one radian later. The last
        // one spans x 9..24 and y 16.5..21.5, which just fits the picture.
        for (int k = 0; k < 4; ++k) {
            const QRectF row(3 + 2 * k, 6 + 3.5 * k, 15, 5);
            sine(p, row, k, 1.5);
        }
    } else if (key == QLatin1String("Traectoria")) {
        p.setPen(QPen(red, 1.8));
        p.drawEllipse(QRectF(4, 6, 16, 12));
        p.setPen(ink);
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
    } else if (key == QLatin1String("FormaRotor")) {
        QPainterPath shape;
        // Counting up to 48 inclusive brings the last point back to the first, which closes the
        // outline. The radius varies around 7.5, the radius of the dotted circle drawn below about
        // the same centre, so the deviation can be seen.
        for (int k = 0; k <= 48; ++k) {
            const double a = k * 2 * M_PI / 48;
            const double r = 7.5 + 1.3 * std::sin(3 * a) + 0.6 * std::cos(5 * a);
            const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
            k == 0 ? shape.moveTo(pt) : shape.lineTo(pt);
        }
        p.setPen(QPen(red, 1.6));
        p.drawPath(shape);
        p.setPen(QPen(QColor(120, 120, 120), 0.8, Qt::DotLine));
        p.drawEllipse(QRectF(4.5, 4.5, 15, 15));
    } else if (key == QLatin1String("FormaRotorDiagram")) {
        p.setBrush(red);
        bars(p, box, {0.55, 0.7, 0.5, 0.8, 0.6, 0.45, 0.65});
    } else if (key == QLatin1String("FormaRotorSpectr")) {
        p.setBrush(amber);
        bars(p, box, {0.9, 0.35, 0.6, 0.2, 0.3});
    } else if (key == QLatin1String("Object")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 3, 14, 18));
        p.setPen(QPen(QColor(90, 90, 90), 1));
        for (int k = 0; k < 4; ++k)
            p.drawLine(QPointF(8, 7.5 + 3.5 * k), QPointF(16, 7.5 + 3.5 * k));
    } else if (key == QLatin1String("SetupRecord")) {
        p.setBrush(QColor(180, 180, 180));
        p.drawRoundedRect(QRectF(3, 8, 18, 10), 2, 2);
        p.setBrush(red);
        p.drawEllipse(QRectF(15, 11, 4, 4));
        p.setPen(QPen(green, 1.5));
        sine(p, QRectF(4, 2, 16, 5), 0, 1.5);
    } else if (key == QLatin1String("ProbeFreq")) {
        p.setBrush(blue);
        bars(p, box, {0.2, 0.3, 0.25, 0.2});
        // The dashed lines are drawn after the bars so that they stay visible across them.
        p.setPen(QPen(red, 1.5, Qt::DashLine));
        p.drawLine(QPointF(8, 3), QPointF(8, 21));
        p.drawLine(QPointF(16, 3), QPointF(16, 21));
    } else if (key == QLatin1String("Filtr")) {
        p.setBrush(QColor(120, 170, 230));
        QPolygonF funnel;
        funnel << QPointF(3, 4) << QPointF(21, 4) << QPointF(14, 12) << QPointF(14, 20) << QPointF(10, 18)
               << QPointF(10, 12);
        p.drawPolygon(funnel);
    } else if (key == QLatin1String("ADC")) {
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(5, 5, 14, 14));
        p.setPen(QPen(QColor(200, 170, 60), 1.2));
        // Four pins on each side at y = 7, 10.3, 13.6 and 16.9, all within the body's 5..19.
        for (int k = 0; k < 4; ++k) {
            const double y = 7 + 3.3 * k;
            p.drawLine(QPointF(2, y), QPointF(5, y));
            p.drawLine(QPointF(19, y), QPointF(22, y));
        }
    } else if (key == QLatin1String("WinCascade")) {
        // Order matters here: the second window must be drawn last to overlap the first.
        windowFrame(p, QRectF(3, 3, 12, 10));
        windowFrame(p, QRectF(9, 10, 12, 10));
    } else if (key == QLatin1String("WinHorizont")) {
        windowFrame(p, QRectF(3, 3, 18, 8));
        windowFrame(p, QRectF(3, 13, 18, 8));
    } else if (key == QLatin1String("WinVertical")) {
        windowFrame(p, QRectF(3, 3, 8, 18));
        windowFrame(p, QRectF(13, 3, 8, 18));
    } else if (key == QLatin1String("WinClose")) {
        windowFrame(p, QRectF(3, 3, 18, 18));
        p.setPen(QPen(red, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 10), QPointF(16, 18));
        p.drawLine(QPointF(16, 10), QPointF(8, 18));
    }
    // Painting has to end before the pixmap is handed to the icon. A key that matches no branch
    // arrives here with nothing drawn and gets a transparent icon, not a null one.
    p.end();
    return QIcon(pixmap);
}

// Pictures 1 and 2 have fixed colours; paletteRGB is called just for channel pictures and must
// then be callable. A number that channelPictureOf() rejects yields a transparent icon.
QIcon channelButton(int picture, const std::function<int32_t(int)> &paletteRGB)
{
    QPixmap pixmap = blank(kChannelSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (picture == 1) {
        // Setup: three sliders.
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        // The knobs sit at y = 5, 9 and 13, a step lower on each slider.
        for (int k = 0; k < 3; ++k) {
            const double x = 6 + 6 * k;
            p.drawLine(QPointF(x, 3), QPointF(x, 17));
            p.setBrush(QColor(40, 90, 200));
            p.drawRect(QRectF(x - 2.5, 5 + 4 * k, 5, 3.5));
        }
    } else if (picture == 2) {
        // Imposition: two curves drawn over each other.
        p.setPen(QPen(QColor(200, 40, 40), 1.6));
        sine(p, QRectF(2, 4, 20, 12), 0, 1.5);
        p.setPen(QPen(QColor(30, 90, 200), 1.6));
        // A phase of 1.6 radians is about a quarter period, enough for the two curves to cross
        // instead of coinciding.
        sine(p, QRectF(2, 4, 20, 12), 1.6, 1.5);
    } else if (const auto pic = channelPictureOf(picture)) {
        const QColor fill = fromBgr(paletteRGB(pic->palette));
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(fill);
        // The inset of half a pixel keeps the one-pixel outline wholly inside the picture; at 0
        // half of it would be cut off.
        p.drawRoundedRect(QRectF(0.5, 0.5, kChannelSize.width() - 1, kChannelSize.height() - 1), 3, 3);
        // The weights add up to 1, so the result lies in 0..255. Pure green gives about 150 and
        // gets black digits, pure red about 76 and gets white ones.
        const double luminance = 0.299 * fill.red() + 0.587 * fill.green() + 0.114 * fill.blue();
        p.setPen(luminance > 140 ? Qt::black : Qt::white);
        QFont font = p.font();
        // A size in pixels keeps the digits in proportion to the fixed picture whatever the
        // screen's resolution.
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, kChannelSize.width(), kChannelSize.height()), Qt::AlignCenter,
                   QString::number(pic->channel));
    }
    p.end();
    return QIcon(pixmap);
}

} // namespace toolbarPictures

// ---- Main toolbar ----

MainToolbar::MainToolbar(QWidget *parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("ToolbarMain"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(24, 24));
    for (const ToolbarPosition &pos : mainToolbarLayout()) {
        QAction *action = nullptr;
        if (pos.separator) {
            action = addSeparator();
        } else {
            action = addAction(toolbarPictures::mainButton(pos.key), QString());
            action->setToolTip(pos.tooltip);
            // Qt flips a checkable action before it emits triggered, so the button already shows
            // its new state when buttonClicked goes out.
            action->setCheckable(pos.checkStyle);
            // The lambda holds its own copy of the key, as it runs long after the loop has ended.
            const QString key = pos.key;
            connect(action, &QAction::triggered, this, [this, key] { emit buttonClicked(key); });
        }
        // Keyed separators are registered too, so button("Block4") finds one. Those without a key
        // are left out, since they would overwrite each other under the empty key.
        if (!pos.key.isEmpty()) {
            action->setObjectName(pos.key);
            buttons_.insert(pos.key, action);
        }
    }
}

QAction *MainToolbar::button(const QString &key) const
{
    return buttons_.value(key, nullptr);
}

// Puts the field before the first spacer and then hides the spacers, so it appears in their place.
// The first key alone decides the position: if the list is empty or that key is unknown, the field
// goes to the end of the toolbar. Use the returned action to show or hide the field, because a
// toolbar controls its widgets' visibility through their actions.
QAction *MainToolbar::placeField(QWidget *field, const QStringList &spacers)
{
    QAction *first = spacers.isEmpty() ? nullptr : button(spacers.front());
    QAction *action = first ? insertWidget(first, field) : addWidget(field);
    for (const QString &key : spacers)
        if (QAction *spacer = button(key))
            spacer->setVisible(false);
    return action;
}

// ---- Channel toolbar ----

ChannelToolbar::ChannelToolbar(QWidget *parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("ToolbarChannels"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(toolbarPictures::kChannelSize);
    // Right-button releases step through the channels; no context menu takes them.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Needed to satisfy the signature; the two pictures drawn here have fixed colours and never
    // call it.
    auto palette = [](int p) { return modValue.PaletteRGB(p); };
    for (const ToolbarPosition &pos : channelToolbarLayout()) {
        if (pos.separator) {
            addSeparator();
            continue;
        }
        QAction *action = addAction(QString());
        action->setObjectName(pos.key);
        action->setToolTip(pos.tooltip);
        // A click flips the clicked button alone, and the previously pressed channel stays down
        // until apply() sets the buttons from the new state.
        action->setCheckable(pos.checkStyle);
        // These two icons never change. Channel buttons start without one, because their colour
        // depends on the measurement state that apply() receives.
        if (pos.key == QLatin1String("Setup"))
            action->setIcon(toolbarPictures::channelButton(1, palette));
        else if (pos.key == QLatin1String("Imposition"))
            action->setIcon(toolbarPictures::channelButton(2, palette));
        const QString key = pos.key;
        const int position = pos.position;
        connect(action, &QAction::triggered, this, [this, key, position] { emit buttonClicked(key, position); });
        buttons_.insert(pos.key, action);
        positions_.insert(pos.key, pos.position);
        // The toolbar's policy does not carry over to its child widgets, so each tool button needs
        // it as well.
        if (QWidget *w = widgetForAction(action))
            w->setContextMenuPolicy(Qt::PreventContextMenu);
    }
}

QAction *ChannelToolbar::button(const QString &key) const
{
    return buttons_.value(key, nullptr);
}

QAction *ChannelToolbar::channelButton(int channel) const
{
    // Channel 0, meaning none, gives nullptr, and apply() relies on that for a state without a
    // current channel.
    return channel >= 1 && channel <= 32 ? button(QStringLiteral("Ch%1").arg(channel)) : nullptr;
}

// The array is indexed by the channel number itself, without subtracting 1.
int ChannelToolbar::pictureOf(int channel) const
{
    return channel >= 1 && channel <= 32 ? pictures_[channel] : 0;
}

// Copies a computed state onto the buttons and can be called repeatedly. Setting a check mark in
// code does not emit triggered, so no buttonClicked comes back from here.
void ChannelToolbar::apply(const ChannelToolbarState &state, const MeasurementState &s)
{
    // Colours come from the state passed in, not from the global modValue that the constructor
    // uses.
    auto palette = [&s](int p) { return s.PaletteRGB(p); };
    // With 16 entries the buttons of channels 17 to 32 keep what they had. The limit of 32 matches
    // the buttons the constructor made, so the action below is not null.
    for (size_t k = 0; k < state.channels.size() && k < 32; ++k) {
        const int i = static_cast<int>(k) + 1;
        const ChannelButtonState &b = state.channels[k];
        QAction *action = channelButton(i);
        action->setVisible(b.visible);
        action->setEnabled(b.enabled);
        action->setToolTip(b.tooltip);
        // The cache is keyed by picture number, which stands for palette entry and channel but not
        // for the colour behind the entry. Testing the cache as well means an icon removed from it
        // is drawn anew, even when the number has not changed.
        if (pictures_[i] != b.picture || !iconCache_.contains(b.picture)) {
            auto it = iconCache_.find(b.picture);
            if (it == iconCache_.end())
                it = iconCache_.insert(b.picture, toolbarPictures::channelButton(b.picture, palette));
            action->setIcon(*it);
            pictures_[i] = b.picture;
        }
        action->setChecked(b.pressed);
    }
    // Comes after the loop so that the current channel ends up checked even if its own pressed
    // flag was false.
    if (QAction *current = channelButton(state.current))
        current->setChecked(true);
    button(QStringLiteral("Imposition"))->setChecked(state.imposition);
    update();
}

// Qt's buttons ignore releases of other mouse buttons than the left, so a right release over an
// enabled channel button is passed on to the toolbar and arrives here. The codes fit
// steppedChannel(), which acts on button 2.
void ChannelToolbar::mouseReleaseEvent(QMouseEvent *event)
{
    int button = 0;
    switch (event->button()) {
    case Qt::LeftButton:
        button = 1;
        break;
    case Qt::RightButton:
        button = 2;
        break;
    case Qt::MiddleButton:
        button = 4;
        break;
    default:
        break;
    }
    // The modifiers add up as bits, so Shift with Ctrl gives 3; steppedChannel() merely asks
    // whether the sum is non-zero.
    int shift = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (event->modifiers() & Qt::AltModifier)
        shift |= 4;
    QToolBar::mouseReleaseEvent(event);
    // Other mouse buttons leave the code at 0 and send no signal. The signal comes last, after the
    // toolbar has done its own handling of the release.
    if (button != 0)
        emit mouseUp(button, shift);
}
