#pragma once

#include "features/updates/data/content_scripts_child.h"

#include <QString>
#include <QStringList>

#include <chrono>

// Runs a supervisor's content scripts in a child process of the server
// (ContentScriptsChild: the program itself, started with its internal
// argument), so that no statement of theirs, however long one call takes or
// however much memory it asks for, holds the year's main database or the
// server's memory beyond its bounds: the child is killed once its time is
// up, and the engine rolls back what a dead process left unfinished.
//
// One child per year main database at a time (the file, links resolved):
// another request for the same file meanwhile is refused at once with a
// conflict. The answer is the runner's own: the names applied, or its
// failure as it raised it; a child cut off at the bound fails with the
// runner's time-limit refusal of the script it was in.
class ContentScriptsProcess {
public:
    // How long past its own time limit the child may take to end its
    // transaction before it is killed; how long it may take to start and to
    // reach its transaction (time it does not hold the database for); and
    // how long a commit the server has let start may take.
    static constexpr std::chrono::milliseconds kKillMargin{500};
    static constexpr std::chrono::seconds kStartLimit{60};
    static constexpr std::chrono::seconds kCommitLimit{60};

    // job.parentProcess is filled in. Throws AppError.
    static QStringList run(const QString &program, ContentScriptsJob job);
    // Whether a request's child runs on the file now.
    static bool isRunning(const QString &databasePath);
};
