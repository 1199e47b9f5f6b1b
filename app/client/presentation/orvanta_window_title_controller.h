#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

// Builds the main window's title from the session (storage, report level,
// year) and the current screen's name, and sets it when it changes. One
// instance for the program.
class OrvantaWindowTitleController {
public:
    static OrvantaWindowTitleController &instance();

    // The window whose title is set; none leaves titles unapplied.
    void setWindow(QWidget *window);

    void updateSession(const QString &storageTitle, const QString &reportLevelTitle, int year);
    void updateRouteFallbackLocation(const std::optional<QString> &location);
    void apply();

    // "<year> - <storage> - <level>:" and, with a location, " <location>".
    static QString formatWindowTitle(const QString &storageTitle, const QString &location,
                                     const QString &reportLevelTitle, int year);
    // "Орванта - <storage> - <year> г."
    static QString formatHomeWindowTitle(const QString &storageTitle, int year);

    std::optional<QString> lastAppliedTitle() const { return _lastApplied; }
    // Forgets everything; for tests.
    void reset();

private:
    OrvantaWindowTitleController() = default;

    QPointer<QWidget> _window;
    std::optional<int> _year;
    std::optional<QString> _storageTitle;
    std::optional<QString> _reportLevelTitle;
    std::optional<QString> _routeFallbackLocation;
    std::optional<QString> _lastApplied;
};
