/*
 * Paints each splash scene with QPainter from plain shapes, and builds the caption from the same
 * number. The number selects station, time of day and random seed; the time of day selects the
 * colours. Layers go from back to front: sky, sun or clouds, hills, lake, station, tailwater and
 * power line, and later layers hide the rough edges of earlier ones. Most coordinates are fixed
 * for a 500 x 300 picture, so changing the size constants alone would not rescale the scene.
 */
#include "shell/splashPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <random>

namespace {

// Three kinds of station, five times of day: fifteen scenes, each drawn twice with other hills.
enum class Station { Gravity, Arch, RiverBed };
// The order of both enums is part of the numbering: splashPicture casts an index to them, and
// splashCaption's text arrays follow the same order.
enum class Daytime { Dawn, Day, Overcast, Evening, Night };

// `light` colours the disc and its halo, which are drawn only when `sun` is set. Night sets it
// too, so its pale disc serves as the moon.
struct Palette {
    QColor skyTop, skyLow, farHills, nearHills, water, concrete, light;
    bool sun;
};

// The initialisers follow the member order of Palette. Night shares its branch with default, so
// every value gets a palette.
Palette palette(Daytime t)
{
    switch (t) {
    case Daytime::Dawn:
        return {{60, 80, 140}, {250, 185, 145}, {125, 115, 150}, {70, 72, 100}, {95, 105, 145}, {205, 185, 172}, {255, 222, 170}, true};
    case Daytime::Day:
        return {{55, 125, 210}, {185, 218, 242}, {122, 150, 180}, {70, 110, 88}, {50, 110, 160}, {212, 212, 206}, {255, 250, 225}, true};
    case Daytime::Overcast:
        return {{118, 128, 140}, {192, 196, 202}, {140, 150, 156}, {88, 104, 98}, {98, 114, 126}, {186, 186, 186}, {230, 230, 230}, false};
    case Daytime::Evening:
        return {{40, 42, 100}, {242, 125, 62}, {112, 72, 92}, {52, 42, 62}, {122, 72, 82}, {192, 152, 132}, {255, 155, 85}, true};
    case Daytime::Night:
    default:
        return {{5, 10, 30}, {32, 42, 82}, {30, 36, 62}, {15, 20, 36}, {16, 26, 52}, {82, 88, 104}, {232, 232, 212}, true};
    }
}

// Blends linearly: t = 0 gives a, t = 1 gives b. Alpha is not blended, so the result is opaque and
// callers set transparency afterwards.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// A ridge line across the picture, `base` at the valley's middle, rising by `rise` to the edges.
QPainterPath ridge(std::mt19937 &rng, double base, double rise, double roughness)
{
    std::uniform_real_distribution<double> noise(-roughness, roughness);
    QPainterPath path;
    path.moveTo(0, kSplashPictureHeight);
    for (int x = 0; x <= kSplashPictureWidth; x += 10) {
        // 0 at x = 250 and 1 at both edges; the power flattens the middle. At x = 125 it is about
        // 0.41, so a rise of 55 lifts the line some 22 pixels. The lift is subtracted because y
        // grows downwards.
        const double side = std::pow(std::abs(x - 250.0) / 250.0, 1.3);
        path.lineTo(x, base - rise * side + noise(rng));
    }
    path.lineTo(kSplashPictureWidth, kSplashPictureHeight);
    path.closeSubpath();
    return path;
}

// (x, y) is the middle of the tower's foot and h its height. The legs lean in from half a width of
// w / 2 at the foot to w / 6 at the top. The painter's pen is left changed.
void drawTower(QPainter &p, double x, double y, double h, const QColor &c)
{
    p.setPen(QPen(c, 1.2));
    const double w = h * 0.28;
    p.drawLine(QPointF(x - w / 2, y), QPointF(x - w / 6, y - h));
    p.drawLine(QPointF(x + w / 2, y), QPointF(x + w / 6, y - h));
    for (int i = 1; i < 5; ++i) {
        const double yy = y - h * i / 5.0;
        // Follows the legs' taper: w / 2 at i = 0 would reach w / 6 at i = 5, so the bars end on
        // the legs. One level lower the half width is w / 15 more, which is where the brace ends.
        const double half = w / 2 - (w / 3) * i / 5.0;
        p.drawLine(QPointF(x - half, yy), QPointF(x + half, yy));
        p.drawLine(QPointF(x - half, yy), QPointF(x + half - w / 15, yy + h / 5));
    }
    p.drawLine(QPointF(x - w * 0.8, y - h * 0.85), QPointF(x + w * 0.8, y - h * 0.85));
}

// Splits the hall into equal cells with a window in the middle half of each. A 66 wide hall with 5
// windows has cells of 13.2 and windows 6.6 wide.
void drawWindows(QPainter &p, const QRectF &hall, int count, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double step = hall.width() / count;
    for (int i = 0; i < count; ++i)
        p.drawRect(QRectF(hall.left() + step * i + step * 0.25, hall.top() + hall.height() * 0.35, step * 0.5,
                          hall.height() * 0.3));
}

} // namespace

QImage splashPicture(int n)
{
    if (n < 1 || n > kSplashPictureCount)
        n = 1;
    // Five pictures per station, then the next station, and after fifteen the scenes repeat.
    // Picture 17: 16 / 5 = 3, 3 % 3 = 0 is Gravity, and 16 % 5 = 1 is Day, the same scene as
    // picture 2.
    const auto station = static_cast<Station>(((n - 1) / 5) % 3);
    const auto daytime = static_cast<Daytime>((n - 1) % 5);
    const Palette pal = palette(daytime);
    // The seed depends on n alone, so a picture comes out the same on every call, while 2 and 17
    // differ in detail. All random values come from this one sequence: adding a draw changes
    // everything drawn after it.
    std::mt19937 rng(static_cast<unsigned>(n) * 7919u + 17u);
    std::uniform_real_distribution<double> unit(0, 1);

    QImage img(kSplashPictureWidth, kSplashPictureHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Sky.
    QLinearGradient sky(0, 0, 0, 175);
    sky.setColorAt(0, pal.skyTop);
    sky.setColorAt(1, pal.skyLow);
    // Must cover the whole image, since a new QImage holds undefined pixels. Below y = 175 the
    // gradient goes on in its last colour.
    p.fillRect(img.rect(), sky);
    if (daytime == Daytime::Night) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 90; ++i) {
            const double b = 0.5 + unit(rng) * 0.5;
            p.setBrush(QColor::fromRgbF(1, 1, 0.9f, static_cast<float>(b)));
            // About one star in ten is drawn larger.
            const double r = unit(rng) < 0.1 ? 1.3 : 0.7;
            p.drawEllipse(QPointF(unit(rng) * 500, unit(rng) * 140), r, r);
        }
    }
    if (pal.sun) {
        const bool low = daytime == Daytime::Dawn || daytime == Daytime::Evening;
        // A low sun stands at 118..138, near the far ridge, so the hills drawn later can cover
        // part of it; otherwise the disc is at 40..90.
        const QPointF c(60 + unit(rng) * 380, low ? 118 + unit(rng) * 20 : 40 + unit(rng) * 50);
        const double r = low ? 24 : 17;
        QRadialGradient glow(c, r * 4);
        QColor halo = pal.light;
        halo.setAlphaF(daytime == Daytime::Night ? 0.15f : 0.45f);
        glow.setColorAt(0, halo);
        // The halo fades to the same colour at zero alpha, exactly at the edge of the ellipse, so
        // no rim shows.
        halo.setAlphaF(0);
        glow.setColorAt(1, halo);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, r * 4, r * 4);
        p.setBrush(pal.light);
        p.drawEllipse(c, r, r);
    }
    if (daytime == Daytime::Overcast) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 14; ++i) {
            QColor cloud = mix(pal.skyLow, Qt::white, 0.35);
            cloud.setAlphaF(0.55f);
            p.setBrush(cloud);
            p.drawEllipse(QPointF(unit(rng) * 500, 20 + unit(rng) * 70), 40 + unit(rng) * 50, 10 + unit(rng) * 10);
        }
    }

    // Hills: far ones fade into the sky, near ones frame the valley.
    p.setPen(Qt::NoPen);
    p.setBrush(mix(pal.farHills, pal.skyLow, 0.3));
    p.drawPath(ridge(rng, 140, 55, 8));
    p.setBrush(pal.farHills);
    p.drawPath(ridge(rng, 165, 75, 6));

    // Reservoir above the dam.
    const double crest = station == Station::RiverBed ? 196 : 168;
    // The strip starts 8 above the crest and is 40 high; the station drawn later covers its lower
    // part, leaving the water seen behind the crest.
    QLinearGradient lake(0, crest - 8, 0, crest + 10);
    lake.setColorAt(0, mix(pal.water, pal.skyLow, 0.45));
    lake.setColorAt(1, pal.water);
    p.setBrush(lake);
    p.drawRect(QRectF(0, crest - 8, 500, 40));

    QLinearGradient hillShade(0, 120, 0, 300);
    hillShade.setColorAt(0, pal.nearHills);
    hillShade.setColorAt(1, pal.nearHills.darker(160));
    p.setBrush(hillShade);
    // With base 300 and rise 170 the ridge falls to the picture's bottom in the middle and climbs
    // to about 130 at the edges.
    QPainterPath nearHills = ridge(rng, 300, 170, 5);
    // The valley floor stays open where the station stands.
    QPainterPath valley;
    valley.addRect(station == Station::RiverBed ? QRectF(40, 150, 420, 150) : QRectF(140, 150, 220, 150));
    p.drawPath(nearHills.subtracted(valley));

    // The station.
    const QColor wall = pal.concrete;
    const QColor joint = wall.darker(125);
    const bool lit = daytime == Daytime::Night || daytime == Daytime::Evening;
    const QColor window = lit ? QColor(255, 214, 120) : wall.darker(170);
    if (station == Station::RiverBed) {
        QRectF house(40, 196, 420, 44);
        QLinearGradient g(0, house.top(), 0, house.bottom());
        g.setColorAt(0, wall.lighter(110));
        g.setColorAt(1, wall.darker(120));
        p.setBrush(g);
        p.drawRect(house);
        p.setBrush(joint);
        // Eleven piers 41 apart: the last spans 450..456 and so stays inside the house, which ends
        // at 460.
        for (int i = 0; i <= 10; ++i)
            p.drawRect(QRectF(40 + i * 41.0, 190, 6, 52));
        p.drawRect(QRectF(36, 186, 428, 5));
        drawWindows(p, QRectF(48, 200, 404, 22), 20, window);
    } else {
        QPainterPath dam;
        if (station == Station::Gravity) {
            dam.moveTo(150, crest);
            dam.lineTo(350, crest);
            dam.lineTo(374, 238);
            dam.lineTo(126, 238);
        } else {
            dam.moveTo(146, crest - 6);
            // The control point lies 24 below the ends, so the crest sags by half of that, 12, in
            // the middle. The foot bulges below 238, where the tailwater painted later hides it.
            dam.quadTo(250, crest + 18, 354, crest - 6);
            dam.lineTo(346, 238);
            dam.quadTo(250, 252, 154, 238);
        }
        dam.closeSubpath();
        QLinearGradient g(0, crest, 0, 238);
        g.setColorAt(0, wall.lighter(112));
        g.setColorAt(1, wall.darker(118));
        p.setBrush(g);
        p.drawPath(dam);
        p.setPen(QPen(joint, 1));
        // The joints spread towards the foot in proportion to their distance from the middle: the
        // one at 165 ends at 158.2.
        for (int x = 165; x < 340; x += 16)
            p.drawLine(QPointF(x, crest + (station == Station::Arch ? 8 : 2)), QPointF(x + (x - 250) * 0.08, 236));
        p.setPen(QPen(wall.lighter(125), 2));
        p.drawLine(QPointF(150, crest), QPointF(350, crest));
        // Spillway bays pouring into the tailwater.
        p.setPen(Qt::NoPen);
        // The height 234 - crest makes each bay end at 238, where the tailwater begins.
        for (int i = 0; i < 3; ++i) {
            const double x = 226 + i * 18;
            QLinearGradient fall(0, crest, 0, 238);
            fall.setColorAt(0, mix(pal.water, Qt::white, 0.4));
            fall.setColorAt(1, mix(pal.water, Qt::white, 0.85));
            p.setBrush(fall);
            p.drawRect(QRectF(x, crest + 4, 12, 234 - crest));
        }
        // The machine hall at the foot of the dam.
        const QRectF hall(172, 214, 66, 26);
        p.setBrush(wall.darker(108));
        p.drawRect(hall);
        p.setBrush(joint.darker(115));
        p.drawRect(QRectF(hall.left() - 3, hall.top() - 4, hall.width() + 6, 5));
        drawWindows(p, hall, 5, window);
    }

    // Tailwater with ripples; foam below the spillway.
    QLinearGradient tail(0, 238, 0, 300);
    tail.setColorAt(0, pal.water.lighter(115));
    tail.setColorAt(1, pal.water.darker(135));
    p.setBrush(tail);
    p.drawRect(QRectF(0, 238, 500, 62));
    if (station != Station::RiverBed) {
        // The foam is transparent from radius 60 on, inside the ellipse's half width of 70, so its
        // sides fade out.
        QRadialGradient foam(QPointF(253, 242), 60);
        foam.setColorAt(0, QColor(255, 255, 255, 170));
        foam.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(foam);
        p.drawEllipse(QPointF(253, 242), 70, 14);
    }
    p.setPen(QPen(mix(pal.water, pal.skyLow, 0.55), 1));
    for (int i = 0; i < 40; ++i) {
        const double y = 244 + unit(rng) * 54;
        const double x = unit(rng) * 480;
        p.drawLine(QPointF(x, y), QPointF(x + 8 + unit(rng) * 22, y));
    }

    // A power line leaving over the hills.
    const QColor steel = mix(pal.nearHills, Qt::black, 0.45);
    const double tx = 410 + unit(rng) * 40;
    drawTower(p, tx, 170, 52, steel);
    drawTower(p, tx - 70, 140, 30, mix(steel, pal.farHills, 0.5));
    p.setPen(QPen(steel, 0.7));
    p.setBrush(Qt::NoBrush);
    // One wire on each side, hung at 0.85 of the tower heights where drawTower puts the cross arm.
    // The offsets 12 and 7 are the arms' half lengths, 52 * 0.28 * 0.8 = 11.6 and 30 * 0.28 * 0.8
    // = 6.7, rounded up.
    for (int k = -1; k <= 1; k += 2) {
        QPainterPath wire;
        wire.moveTo(tx + k * 12, 170 - 52 * 0.85);
        wire.quadTo(tx - 35, 140, tx - 70 + k * 7, 140 - 30 * 0.85);
        p.drawPath(wire);
    }
    p.end();
    return img;
}

QString splashCaption(int n)
{
    // The fallback and the index arithmetic must match splashPicture, or captions would name other
    // scenes. Picture 30 gives 29 / 5 % 3 = 2 and 29 % 5 = 4, the last entry of both arrays.
    if (n < 1 || n > kSplashPictureCount)
        n = 1;
    static const char *const stations[] = {"Гравитационная плотина", "Арочная плотина", "Русловая ГЭС"};
    static const char *const times[] = {"рассвет", "день", "пасмурно", "вечер", "ночь"};
    return QString::fromUtf8(stations[((n - 1) / 5) % 3]) + QStringLiteral(", ") +
           QString::fromUtf8(times[(n - 1) % 5]);
}
