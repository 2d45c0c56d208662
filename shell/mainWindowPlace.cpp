/*
 * Turns the main window's saved numbers into a checked rectangle and back. Settings hold twips
 * while callers work in pixels, so both directions go through the one factor kTwips. read() gives
 * nothing rather than a partial place, and startPlace() takes that nothing as the sign to open
 * maximised. startPlace() works on its arguments alone and asks neither the settings nor the
 * screens.
 */
#include "shell/mainWindowPlace.h"

#include "core/modConfig.h"
#include "core/settingsText.h"
#include "core/windowPlace.h"
#include "platform/settings/settings.h"

#include <QGuiApplication>
#include <QScreen>

namespace mainplace {
namespace {

// Twips per pixel, the same for reading and writing: 1280 pixels are stored as 19200 and come back
// as 1280.
constexpr int kTwips = 15;

std::optional<int> readWhole(const QString &key)
{
    return settingsText::toWhole(settings::GetSetting(kSettingsApp, QStringLiteral("Config"), key));
}

void saveWhole(const QString &key, int value)
{
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), key, settingsText::wholeText(value));
}

} // namespace

std::optional<Place> read()
{
    const auto left = readWhole(QStringLiteral("MainLeft"));
    const auto top = readWhole(QStringLiteral("MainTop"));
    const auto width = readWhole(QStringLiteral("MainWidth"));
    const auto height = readWhole(QStringLiteral("MainHeight"));
    // Left and top may be zero or negative, as on a screen left of the primary; only the sizes
    // must be positive.
    if (!left || !top || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    Place p;
    p.normal = QRect(*left / kTwips, *top / kTwips, *width / kTwips, *height / kTwips);
    // A width of 10 twips passes the test above but divides down to 0 pixels, hence this second
    // test.
    if (p.normal.isEmpty())
        return std::nullopt;
    p.maximised = readWhole(QStringLiteral("MainWindowState")).value_or(0) == 2;
    return p;
}

void save(const Place &place)
{
    const settings::Batch batch;
    saveWhole(QStringLiteral("MainLeft"), place.normal.left() * kTwips);
    saveWhole(QStringLiteral("MainTop"), place.normal.top() * kTwips);
    saveWhole(QStringLiteral("MainWidth"), place.normal.width() * kTwips);
    saveWhole(QStringLiteral("MainHeight"), place.normal.height() * kTwips);
    saveWhole(QStringLiteral("MainWindowState"), place.maximised ? 2 : 0);
}

Place startPlace(const std::optional<Place> &stored, const QList<QRect> &screens, QSize minimum)
{
    const QRect primary = screens.isEmpty() ? QRect() : screens.front();
    if (!stored) {
        Place p;
        p.maximised = true;
        if (primary.isValid()) {
            // A 1920 x 1080 primary at the origin gives 1280 x 720, centred at (320, 180).
            p.normal = QRect(QPoint(0, 0), QSize(primary.width() * 2 / 3, primary.height() * 2 / 3));
            p.normal.moveCenter(primary.center());
        }
        return p;
    }
    QRect screen = primary;
    qint64 most = 0;
    for (const QRect &area : screens) {
        const QRect common = area.intersected(stored->normal);
        const qint64 size = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        // Strictly greater, so on a tie the earlier screen stays chosen.
        if (size > most) {
            most = size;
            screen = area;
        }
    }
    Place p = *stored;
    if (screen.isValid())
        p.normal = windowplace::fitInside(stored->normal, screen, minimum);
    return p;
}

QList<QRect> screenAreas()
{
    QList<QRect> areas;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen *s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen())
            areas << s->availableGeometry();
    return areas;
}

} // namespace mainplace
