#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The locations screens publish for the window title: entries are kept in the
// order their owners first registered, and the last one is the location
// shown. An owner replaces its own entry in place and withdraws it when it
// goes, so the covered screen's location returns.
class OrvantaWindowTitleLocations : public QObject {
    Q_OBJECT
public:
    using Owner = const void *;

    static OrvantaWindowTitleLocations &instance();

    void upsert(Owner owner, const QString &location);
    void remove(Owner owner);
    std::optional<QString> current() const;
    int size() const { return int(_entries.size()); }
    void clear();

signals:
    void currentChanged();

private:
    struct Entry {
        Owner owner;
        QString location;
    };
    QList<Entry> _entries;
};

void upsertOrvantaWindowTitleLocation(OrvantaWindowTitleLocations::Owner owner, const QString &location);
void removeOrvantaWindowTitleLocation(OrvantaWindowTitleLocations::Owner owner);
