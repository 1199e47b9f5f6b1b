#pragma once

#include <QString>

class LocalDatabase;

struct AxisMutationResolvedTable {
    qint64 formId = 0;
    QString formName;
    qint64 tableId = 0;
    QString tableName;
    qint64 fixedRows = 0;
    qint64 fixedColumns = 0;
};

// Finds a form and one of its tables by the names a screen or a batch gives,
// through the formula engine's look-up candidates (Ф30 meets 30, Т1000 meets
// (1000)); ids are read afresh every time, since a batch outlives them.
class AxisMutationFormTableLookup {
public:
    explicit AxisMutationFormTableLookup(LocalDatabase &database) : _database(database) {}

    AxisMutationResolvedTable resolve(const QString &formName, const QString &tableName) const;

    static bool formNamesMatch(const QString &a, const QString &b);
    static bool tableNamesMatch(const QString &a, const QString &b);

private:
    LocalDatabase &_database;
};
