/*
 * Composes the main window's title and applies it. The setters store their part of the state and
 * call apply(), which waits until the session is known, picks the home or the screen form, and
 * touches the window only when the text differs from the last one applied. A published location
 * reaches apply() through a signal, so it needs no setter here.
 */
#include "client/presentation/orvanta_window_title_controller.h"

#include "shared/app/orvanta_window_title_locations.h"

OrvantaWindowTitleController &OrvantaWindowTitleController::instance()
{
    // Created on first use and never deleted, so the raw pointer held by the connection below
    // stays valid. The class is no QObject, which is why the locations object also serves as the
    // connection's context.
    static OrvantaWindowTitleController *controller = [] {
        auto *c = new OrvantaWindowTitleController;
        // The location a screen publishes wins over the route's name.
        OrvantaWindowTitleLocations &locations = OrvantaWindowTitleLocations::instance();
        QObject::connect(&locations, &OrvantaWindowTitleLocations::currentChanged, &locations, [c] { c->apply(); });
        return c;
    }();
    return *controller;
}

void OrvantaWindowTitleController::setWindow(QWidget *window)
{
    _window = window;
    // A new window has not received the title yet; without this, apply() would find the text
    // unchanged and skip it.
    _lastApplied.reset();
    apply();
}

void OrvantaWindowTitleController::updateSession(const QString &storageTitle, const QString &reportLevelTitle,
                                                 int year)
{
    _storageTitle = storageTitle;
    _reportLevelTitle = reportLevelTitle;
    _year = year;
    apply();
}

void OrvantaWindowTitleController::updateRouteFallbackLocation(const std::optional<QString> &location)
{
    _routeFallbackLocation = location;
    apply();
}

void OrvantaWindowTitleController::apply()
{
    if (!_year || !_storageTitle || !_reportLevelTitle)
        return;
    // A location of blanks only counts as none: the route's name is tried next, and with both
    // blank the home form is used.
    QString location = OrvantaWindowTitleLocations::instance().current().value_or(QString()).trimmed();
    if (location.isEmpty())
        location = _routeFallbackLocation.value_or(QString()).trimmed();
    const QString title = location.isEmpty()
                              ? formatHomeWindowTitle(*_storageTitle, *_year)
                              : formatWindowTitle(*_storageTitle, location, *_reportLevelTitle, *_year);
    if (_lastApplied == title)
        return;
    if (!_window) {
        // Nothing to set it on yet: try again at the next apply.
        _lastApplied.reset();
        return;
    }
    _lastApplied = title;
    _window->setWindowTitle(title);
}

QString OrvantaWindowTitleController::formatWindowTitle(const QString &storageTitle, const QString &location,
                                                        const QString &reportLevelTitle, int year)
{
    // Year 2025, storage "Main", level "Annual" and location "Sales" give "2025 - Main - Annual:
    // Sales"; a blank location leaves the colon at the end.
    QString title = QString::number(year) + QStringLiteral(" - ") + storageTitle + QStringLiteral(" - ")
                    + reportLevelTitle + QLatin1Char(':');
    const QString trimmed = location.trimmed();
    if (!trimmed.isEmpty())
        title += QLatin1Char(' ') + trimmed;
    return title;
}

QString OrvantaWindowTitleController::formatHomeWindowTitle(const QString &storageTitle, int year)
{
    return QStringLiteral("Орванта - ") + storageTitle + QStringLiteral(" - ") + QString::number(year)
           + QStringLiteral(" г.");
}

void OrvantaWindowTitleController::reset()
{
    // The window keeps the title it has, and apply() does nothing until updateSession() runs
    // again.
    _window.clear();
    _year.reset();
    _storageTitle.reset();
    _reportLevelTitle.reset();
    _routeFallbackLocation.reset();
    _lastApplied.reset();
}
