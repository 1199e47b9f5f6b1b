#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// The file dialogs of the indicator screens, one at a time in the whole
// program; tests put their own in place.
struct IndicatorsScreenServices {
    // (parent, title, suggested file name, extension without dot) → path or none.
    std::function<std::optional<QString>(QWidget *, const QString &, const QString &, const QString &)> pickSavePath;
    // (parent, title, extension without dot) → path or none.
    std::function<std::optional<QString>(QWidget *, const QString &, const QString &)> pickOpenPath;

    static IndicatorsScreenServices defaults();
};
