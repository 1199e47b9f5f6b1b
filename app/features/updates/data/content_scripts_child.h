#pragma once

#include "core/utils/app_error.h"
#include "features/updates/data/content_sql_migration_runner.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

// What the server hands the process that runs a supervisor's content
// scripts: one line of JSON on its standard input.
struct ContentScriptsJob {
    // The server's process: the child ends at once when it is not its parent.
    qint64 parentProcess = 0;
    QString databasePath;
    ContentSqlMigrationRunner::Reach reach = ContentSqlMigrationRunner::Reach::contentTables;
    std::chrono::milliseconds timeLimit{0};
    std::vector<ContentSqlMigrationRunner::Script> scripts;
};

// What the child tells the server, one line of JSON each: the script it
// starts, that it is about to commit (it then waits for the server's
// go-ahead, one byte "1" on its standard input), and at the end the names
// applied or the failure, exactly as the runner raised it.
struct ContentScriptsReport {
    enum class Kind { script, commit, applied, failed };
    Kind kind = Kind::failed;
    QString name;
    QStringList applied;
    std::optional<AppError> failure;
};

// The program started with kArgument as its only argument: it runs one job
// through ContentSqlMigrationRunner::applyScripts on a connection of its own
// to the year's main database, all scripts in one transaction, and ends. Its
// memory is bounded (the engine's heap, each value's length, and outside
// AddressSanitizer builds the whole address space), and it dies with the
// server. The server kills it when its time is up; an unfinished
// transaction of a dead process is rolled back by the next connection, so
// nothing of it stays.
class ContentScriptsChild {
public:
    static constexpr char kArgument[] = "--content-scripts-child";
    // The engine's heap of the whole process, and the longest text or blob
    // a statement may make.
    static constexpr qint64 kEngineHeapLimit = 256LL * 1024 * 1024;
    static constexpr int kValueLengthLimit = 64 * 1024 * 1024;
    // The process's whole address space: the program's own libraries take
    // less than a fifth of it.
    static constexpr qint64 kAddressSpaceLimit = 512LL * 1024 * 1024;

    // Reads the job from `input`, reports on `output`; the exit code.
    static int run(int input, int output);

    // The refusal of a request whose scripts asked for more memory than the
    // process has, naming the script that asked.
    static AppError memoryRefusal(const QString &name);
};
