#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The admin-mode flag: off at every start, switched on by the installation's
// admin-mode password (a setting with no built-in value; while it is blank
// nothing switches it on). changed() fires only when the flag flips.
class AdminModeService : public QObject {
    Q_OBJECT
public:
    // storedPassword: the settings' adminModePassword, which the settings
    // loader keeps as a tagged hash (a value still in clear is accepted too).
    explicit AdminModeService(QString storedPassword, QObject *parent = nullptr);

    bool isAdminMode() const { return _adminMode; }

    // The input, trimmed, checked against the stored password (hash
    // verification and a constant-time comparison: the check takes the
    // same time wherever the input differs). Slow by design: run it off the
    // UI thread.
    bool passwordMatches(const QString &input) const;
    static bool storedPasswordMatches(const QString &input, const QString &storedPassword);
    // Checks on a worker and, when accepted, switches the flag on; done
    // receives whether it was accepted, on the UI thread.
    void tryEnableWithPassword(const QString &input, std::function<void(bool)> done);
    void enable();
    void disableAdminMode();

signals:
    void changed();

private:
    QString _storedPassword;
    bool _adminMode = false;
};
