#pragma once

#include "core/database/sql_row.h"
#include "shared/data/json_holder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The snapshot an apply takes before it changes a table (snapshot_before.json),
// the lines of its stored values files (snapshot_*.jsonl) that the flat
// writer and reader beside the statements do not take, and the marker of an
// apply or rollback under way (pending.json). The applier runs the
// statements; this is the only place that knows the JSON.
namespace axis_snapshot_codec {

// One row of a table as the snapshot holds it: its columns in the order
// written. Values as read: none for null, qint64, double, bool, QString; a
// nested value as its JSON text.
struct Row {
    bool object = false; // false: the element was no object and has no columns
    QStringList keys;
    QVariantList values;

    // The value of a column; none when missing or null.
    QVariant value(const QString &key) const;
};

// A value of a row as a statement binds it: truth values as 1 and 0.
QVariant sqlValue(const QVariant &value);

// One report level's stored values file as the snapshot names it.
struct UserDataFile {
    std::optional<QString> file;                   // none: no text
    std::optional<QStringList> shiftIndexesBefore; // none: no list; else its texts
    std::optional<QString> dataStream;             // "data", when a text
    std::optional<QString> summaryStream;          // "summary_data", when a text
};

// What a rollback reads of a snapshot; a list that is missing or no list
// reads as empty.
struct Snapshot {
    QList<Row> formTables;
    QList<Row> tableRows;
    QList<Row> tableColumns;
    QList<Row> tableTitles;
    QList<Row> conditions;
    QList<Row> controls;
    QList<Row> indicatorFormulas;
    QList<Row> indicators;
    QList<UserDataFile> userData;
    QStringList userDataFiles; // the texts of "userDataFiles"
    std::optional<QString> mainDatabase;
};
Snapshot fromJson(const Json &snapshot);
// The table the snapshot was taken of; fallback when it names none.
qint64 tableIdOf(const Json &snapshot, qint64 fallback);

// A stored values file as the apply wrote it.
struct WrittenUserDataFile {
    QString file;
    QString dataStream;
    qint64 dataRows = 0;
    QString summaryStream;
    qint64 summaryRows = 0;
    QStringList shiftIndexesBefore;
};

// Builds the snapshot; its lists stand in the order they are first set.
class Builder {
public:
    Builder();

    // Sets the list of the key to these rows.
    void setRows(const char *key, const SqlRows &rows);
    // Appends a row to the list of the key (started when missing).
    void addRow(const char *key, const SqlRow &row);
    // The stored values files, the year's main database and the table end
    // the snapshot.
    JsonHolder finish(const QList<WrittenUserDataFile> &files, const QString &mainDatabase, qint64 tableId);

private:
    JsonHolder _snapshot;
};

// Appends the line of a stored values row (its line end included).
void appendLine(QByteArray &buffer, const SqlRow &row);
// Reads a line into its columns and the values as bound; false when the
// line holds no object. A line that is no JSON throws AppError.
bool readLine(const QByteArray &line, QList<QByteArray> &keys, QVariantList &values);

// The marker of an apply or a rollback under way.
struct Marker {
    QString action;
    QString mainDatabase;
};
QByteArray markerText(const Marker &marker);
// None for a text that is no JSON; a missing or ill-typed field reads as "".
std::optional<Marker> markerFromText(const QByteArray &text);

} // namespace axis_snapshot_codec
