#include "shared/app/orvanta_window_title_locations.h"

OrvantaWindowTitleLocations &OrvantaWindowTitleLocations::instance()
{
    static OrvantaWindowTitleLocations locations;
    return locations;
}

void OrvantaWindowTitleLocations::upsert(Owner owner, const QString &location)
{
    const auto before = current();
    bool found = false;
    for (Entry &e : _entries) {
        if (e.owner == owner) {
            e.location = location;
            found = true;
            break;
        }
    }
    if (!found)
        _entries.append({owner, location});
    if (current() != before)
        emit currentChanged();
}

void OrvantaWindowTitleLocations::remove(Owner owner)
{
    const auto before = current();
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries[i].owner == owner) {
            _entries.removeAt(i);
            break;
        }
    }
    if (current() != before)
        emit currentChanged();
}

std::optional<QString> OrvantaWindowTitleLocations::current() const
{
    if (_entries.isEmpty())
        return std::nullopt;
    return _entries.last().location;
}

void OrvantaWindowTitleLocations::clear()
{
    const bool had = !_entries.isEmpty();
    _entries.clear();
    if (had)
        emit currentChanged();
}

void upsertOrvantaWindowTitleLocation(OrvantaWindowTitleLocations::Owner owner, const QString &location)
{
    OrvantaWindowTitleLocations::instance().upsert(owner, location);
}

void removeOrvantaWindowTitleLocation(OrvantaWindowTitleLocations::Owner owner)
{
    OrvantaWindowTitleLocations::instance().remove(owner);
}
