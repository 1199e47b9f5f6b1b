#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What the shell reads of the report levels (the level chooser of the home
// screen and the window title), provided in the context over the report
// levels store of the current mode. Both run off the UI thread.
struct ReportLevelsSource {
    struct Level {
        qint64 id = 0;
        QString title;
        bool operator==(const Level &) const = default;
    };

    // Active levels ordered by sort, then title without regard to case, then id.
    std::function<QList<Level>()> listActiveOrderedBySort;
    // The title of an active level, none when there is no such level.
    std::function<std::optional<QString>(qint64 id)> loadActiveTitleById;
};
