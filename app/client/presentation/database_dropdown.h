#pragma once

#include "shared/app/orvanta_session_data.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"

#include <QWidget>

class QLabel;

// The storage chooser: "Нет хранилищ" without storages, otherwise one item
// per storage (opens only with two or more); choosing one makes it active.
class DatabaseDropdown : public QWidget {
    Q_OBJECT
public:
    explicit DatabaseDropdown(QWidget *parent = nullptr);

    void setSessionData(const OrvantaSessionData &data);
    // The entry shown as selected; -1 without storages.
    int selectedIndex() const;
    bool canOpen() const;
    QString shownText() const;
    OrvantaDropdownButton<QString> *button() const { return _button; }

    // The first entry whose root names activeDatabasePath, else the first.
    static int selectedEntryIndex(const AppRuntimeConfig &config, const QString &applicationRoot);

private:
    OrvantaSessionData _data;
    QLabel *_none;
    OrvantaDropdownButton<QString> *_button;
};
