/*
 * Shows the configured storages as a drop-down, or a plain label when there are none.
 * setSessionData keeps the session data and refills the button from it, and a choice goes back
 * through the session's switchActive. The read-only queries answer from that stored data and the
 * button.
 */
#include "client/presentation/database_dropdown.h"

#include "shared/services/storage/database_storage_paths.h"

#include <QHBoxLayout>
#include <QLabel>

DatabaseDropdown::DatabaseDropdown(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("databaseDropdown"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _none = new QLabel(QStringLiteral("Нет хранилищ"), this);
    _button = new OrvantaDropdownButton<QString>(this);
    row->addWidget(_none);
    row->addWidget(_button, 1);
}

int DatabaseDropdown::selectedEntryIndex(const AppRuntimeConfig &config, const QString &applicationRoot)
{
    if (config.databases.isEmpty())
        return -1;
    const QString active = config.activeDatabasePath.value_or(QString()).trimmed();
    if (!active.isEmpty()) {
        for (int i = 0; i < config.databases.size(); ++i)
            if (databaseStorageRootsEqual(config.databases[i].path, active, applicationRoot))
                return i;
    }
    // A blank active path, or one no entry matches, falls back to the first entry: with three
    // storages, a path naming the third gives 2, an unknown one gives 0.
    return 0;
}

void DatabaseDropdown::setSessionData(const OrvantaSessionData &data)
{
    _data = data;
    const QList<DatabaseStorageEntry> &entries = data.config.databases;
    _none->setVisible(entries.isEmpty());
    _button->setVisible(!entries.isEmpty());
    // The button keeps its earlier items here, so selectedIndex and shownText check the stored
    // list before asking it.
    if (entries.isEmpty())
        return;
    QList<OrvantaDropdownButton<QString>::Item> items;
    for (const DatabaseStorageEntry &entry : entries)
        items.append({normalizeDatabaseStorageRoot(entry.path, data.applicationRoot), entry.title});
    const int selected = selectedEntryIndex(data.config, data.applicationRoot);
    std::function<void(const QString &)> onChanged;
    if (entries.size() >= 2) {
        // Copied so that the callback does not refer to data, which may be gone by the time the
        // user chooses.
        const auto switchActive = data.switchActive;
        onChanged = [switchActive](const QString &root) {
            if (switchActive)
                switchActive(root, {});
        };
    }
    _button->setup(items[selected].value, items, onChanged);
    _button->setToolTip(entries[selected].title);
}

int DatabaseDropdown::selectedIndex() const
{
    return _data.config.databases.isEmpty() ? -1 : _button->selectedIndex();
}

bool DatabaseDropdown::canOpen() const
{
    // isHidden rather than isVisible, so the answer does not depend on the parent window being
    // shown yet.
    return !_button->isHidden() && _button->isActive();
}

QString DatabaseDropdown::shownText() const
{
    return _data.config.databases.isEmpty() ? _none->text() : _button->shownText();
}
