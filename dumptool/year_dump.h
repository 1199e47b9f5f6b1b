#pragma once

#include "dumptool/legacy_access_database.h"

#include <QString>
#include <functional>

namespace dumptool {

using LogSink = std::function<void(const QString &message)>;

// Dumps one legacy year directory (ovtmain.mdb and data<N>.mdb) into a
// staging directory: manifest.json, ovtmain/<table>.json, data/annual.json,
// data/sub_<N>.json. Throws DumpError on failure.
class YearDump {
public:
    YearDump(LegacyAccessEngine &engine, LogSink log);

    void dumpYearDirectory(const QString &inputDir, const QString &outputDir);
    void dumpMainDatabase(const QString &mainPath, const QString &targetDir);
    void dumpDataDatabase(const QString &dataPath, const QString &targetFile);
    // Writes every row of the cursor as one JSON array file; `table` names
    // the table and its database in warnings ("таблица «Data» базы data0.mdb").
    void writeRowsAsJson(LegacyAccessRows &rows, const QString &filePath, const QString &table);

private:
    // rowNumber counts from 1 in the order of the query.
    void writeFieldValue(QByteArray &out, LegacyAccessRows &rows, int field, const QString &table, qint64 rowNumber);

    LegacyAccessEngine &_engine;
    LogSink _log;
};

// Creates a directory and its missing parents; an empty path counts as existing.
bool ensureDirectoryTree(const QString &path);

} // namespace dumptool
