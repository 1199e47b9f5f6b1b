/*
 * Serves tables held in memory through the same engine, database and rows interfaces that the dump
 * reads from. A test fills the engine's map of files, the engine hands out a database that refers
 * to its entry, and the database hands out rows that hold their own copy of a table. The map entry
 * must therefore outlive the database, while the rows depend on neither.
 */
#pragma once

#include "dumptool/legacy_access_database.h"

#include <QMap>
#include <QVariant>
#include <functional>
#include <vector>

// An in-memory Access reader: no writer of Access files exists here, so the
// dump's choices are tested through the reader interface.
namespace fake {

struct Column {
    QString name;
    int kind;
};

struct Table {
    std::vector<Column> columns;
    // Values are matched to columns by position, so each row needs a value for every column that
    // is read.
    std::vector<std::vector<QVariant>> rows; // a null QVariant is a null value
};

struct Database {
    QMap<QString, Table> tables; // keyed by the table name as stored
};

class Rows : public dumptool::LegacyAccessRows {
public:
    explicit Rows(const Table &t) : _t(t) {}
    int fieldCount() const override { return int(_t.columns.size()); }
    QString fieldName(int f) const override { return _t.columns[size_t(f)].name; }
    int fieldKind(int f) const override { return _t.columns[size_t(f)].kind; }
    // The row index starts at -1, so next() has to be called before any value is read. With two
    // rows it returns true, true, false.
    bool next() override { return ++_row < int(_t.rows.size()); }
    bool isNull(int f) const override { return value(f).isNull(); }
    qint32 asInt32(int f) const override { return value(f).toInt(); }
    bool asBool(int f) const override { return value(f).toBool(); }
    double asDouble(int f) const override
    {
        // Text in a number column stands for an unreadable value. The throw is needed because
        // QVariant would quietly turn "x" into 0.
        if (value(f).typeId() == QMetaType::QString)
            throw dumptool::DumpError(QStringLiteral("EConvertError"), QStringLiteral("не число"));
        return value(f).toDouble();
    }
    dumptool::LegacyDateTime asDateTime(int f) const override
    {
        const QDateTime dt = value(f).toDateTime();
        return {dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
                dt.time().second(), dt.time().msec()};
    }
    QString asText(int f) const override { return value(f).toString(); }

private:
    QVariant value(int f) const { return _t.rows[size_t(_row)][size_t(f)]; }
    const Table _t;
    int _row = -1;
};

class Db : public dumptool::LegacyAccessDatabase {
public:
    explicit Db(const Database &d) : _d(d) {}
    QStringList tableNames() override { return _d.tables.keys(); }
    bool tableExists(const QString &name) override { return _d.tables.contains(name); }
    std::unique_ptr<dumptool::LegacyAccessRows> selectAll(const QString &t) override
    {
        // The map is const here, so an unknown table name reads as a table without columns or rows
        // and adds no entry.
        return std::make_unique<Rows>(_d.tables[t]);
    }

private:
    const Database &_d;
};

// Databases by file name (the last path component).
class Engine : public dumptool::LegacyAccessEngine {
public:
    QMap<QString, Database> files;
    QStringList opened;
    std::unique_ptr<dumptool::LegacyAccessDatabase> open(const QString &path) override
    {
        const QString name = path.section(QLatin1Char('/'), -1);
        opened << name;
        // This check comes before files[name], which would insert an empty database for an unknown
        // name. Names are compared with their case, so a test must use the same spelling as on
        // disk.
        if (!files.contains(name))
            throw dumptool::DumpError(QStringLiteral("EMdbError"), QStringLiteral("Unrecognized database format '%1'.").arg(path));
        return std::make_unique<Db>(files[name]);
    }
};

} // namespace fake
