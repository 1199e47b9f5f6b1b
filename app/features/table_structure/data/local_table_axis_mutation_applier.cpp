/*
 * Applies a batch of inserted, removed and moved rows or columns to one table, in the year's main
 * database and in each user data file, and can undo it. No transaction spans all these files, so
 * apply first saves a snapshot and then a marker file; a failure part way is undone from the
 * snapshot. A marker still on disk tells recoverInterrupted that a run was cut off. rollback
 * restores the same snapshot for an applied batch. Stored values travel through line files, with a
 * quick road for numbers and a general one for the rest.
 */
#include "features/table_structure/data/local_table_axis_mutation_applier.h"

#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "features/report_forms/data/local_form_user_data_axis_shift.h"
#include "features/table_structure/domain/axis_mutation_entity_grouping.h"
#include "shared/domain/axis_mutation_control_comment_stamp.h"
#include "shared/domain/axis_mutation_journal_codec.h"
#include "shared/domain/axis_mutation_pivot_adjuster.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace {

const QString kTag = QStringLiteral("AxisMutation");
// Indexes are lifted by this much while a shift is under way. Live indexes have to stay below it,
// since the second step of a shift takes every index from s + kPark on for a parked one.
constexpr qint64 kPark = 1000000;
// Rows handed over at a time on the general road, so a large table is not held in memory as a
// whole.
constexpr qsizetype kChunk = 20000;

// Names cannot be bound as values and become part of the statement text, so inner quotes are
// doubled: a"b becomes "a""b".
QString quoted(const QString &identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The snapshot's own lines: one flat object of numbers, nulls and plain
// strings, keys in the order written. Read in that shape directly; a line of
// any other shape (an escape, a nested value, true/false, a number out of
// range) answers false and goes through the JSON parser.
bool readFlatSnapshotLine(const QByteArray &line, QList<QByteArray> &keys, QVariantList &values)
{
    keys.clear();
    values.clear();
    const char *p = line.constData();
    const char *const end = p + line.size();
    const auto skipSpace = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    };
    // On success from points at the first character inside the quotes and p at the closing quote;
    // the caller takes p - from as the length and then steps over the quote.
    const auto plainString = [&](const char *&from) -> bool {
        if (p >= end || *p != '"')
            return false;
        from = ++p;
        while (p < end && *p != '"') {
            if (*p == '\\')
                return false;
            ++p;
        }
        return p < end;
    };
    skipSpace();
    if (p >= end || *p != '{')
        return false;
    ++p;
    skipSpace();
    // An empty object is a valid line without keys; restoreUserDataFile passes over it.
    if (p < end && *p == '}') {
        ++p;
        skipSpace();
        return p == end;
    }
    for (;;) {
        const char *key = nullptr;
        if (!plainString(key))
            return false;
        keys.append(QByteArray(key, p - key));
        ++p;
        skipSpace();
        if (p >= end || *p != ':')
            return false;
        ++p;
        skipSpace();
        if (p >= end)
            return false;
        if (*p == '"') {
            const char *text = nullptr;
            if (!plainString(text))
                return false;
            values.append(QString::fromUtf8(text, p - text));
            ++p;
        } else if (end - p >= 4 && std::memcmp(p, "null", 4) == 0) {
            // An invalid QVariant stands for NULL; restoreUserDataFile knows it by its
            // UnknownType.
            values.append(QVariant());
            p += 4;
        } else {
            // Gathers any run of number characters and leaves the judgement to the conversion
            // below: 1-2 is gathered and then refused, and a word such as true gathers nothing and
            // is refused too.
            const char *number = p;
            bool real = false;
            while (p < end && ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.' || *p == 'e' || *p == 'E')) {
                // A dot or an exponent makes the value a double. This keeps 5 and 5.0 apart, so an
                // integer returns to the database as an integer and a real as a real.
                real = real || *p == '.' || *p == 'e' || *p == 'E';
                ++p;
            }
            if (p == number)
                return false;
            // fromRawData copies nothing; the text is used only within this step, while the line
            // is still there.
            const QByteArray text = QByteArray::fromRawData(number, p - number);
            bool ok = false;
            if (real) {
                const double d = text.toDouble(&ok);
                if (!ok)
                    return false;
                values.append(d);
            } else {
                const qlonglong n = text.toLongLong(&ok);
                if (!ok)
                    return false;
                values.append(QVariant(qint64(n)));
            }
        }
        skipSpace();
        if (p < end && *p == ',') {
            ++p;
            skipSpace();
            continue;
        }
        if (p < end && *p == '}') {
            ++p;
            skipSpace();
            // Only space may follow the closing brace; a second object on the same line makes the
            // answer false.
            return p == end;
        }
        return false;
    }
}

// The common row of numbers and nulls written straight as its JSON line, in
// the shape readFlatSnapshotLine reads back; false (nothing written) for a
// row holding anything else, which the JSON writer then takes.
bool appendFlatSnapshotLine(QByteArray &buffer, const SqlRow &row)
{
    const QStringList columns = row.columnNames();
    // Remembered so that a row given up half way can be cut off again and the buffer holds whole
    // lines only.
    const qsizetype start = buffer.size();
    buffer.append('{');
    for (int i = 0; i < columns.size(); ++i) {
        const QString &name = columns[i];
        // Such a name would need an escape, which readFlatSnapshotLine does not read.
        if (name.contains(QLatin1Char('"')) || name.contains(QLatin1Char('\\'))) {
            buffer.truncate(start);
            return false;
        }
        if (i > 0)
            buffer.append(',');
        buffer.append('"').append(name.toUtf8()).append("\":");
        const QVariant v = row.value(i);
        switch (v.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            buffer.append("null");
            break;
        case QMetaType::LongLong:
        case QMetaType::Int:
            buffer.append(QByteArray::number(v.toLongLong()));
            break;
        case QMetaType::Double: {
            const double d = v.toDouble();
            // Infinity and NaN have no spelling in JSON numbers.
            if (!std::isfinite(d)) {
                buffer.truncate(start);
                return false;
            }
            char text[64];
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // double, and 64 bytes are enough for it.
            const auto written = std::to_chars(text, text + sizeof text, d);
            buffer.append(text, written.ptr - text);
            // to_chars writes 5.0 as 5, which would be read back as an integer; the added .0 keeps
            // it a real. 1e+30 has its exponent and is left as it is.
            if (!std::any_of(text, written.ptr, [](char c) { return c == '.' || c == 'e' || c == 'E'; }))
                buffer.append(".0");
            break;
        }
        default:
            buffer.truncate(start);
            return false;
        }
    }
    buffer.append("}\n");
    return true;
}

using axis_mutation_codec::refStrictInt;
using axis_mutation_codec::refStrictString;
using SnapshotRow = axis_snapshot_codec::Row;

// Ids of one kind of change in the order the batch names them, without repeats: changes to
// controls 7, 4 and 7 give 7, 4. A change without a readable id is passed over.
QList<qint64> orderedIds(const QList<AxisMutationChangeItem> &items, AxisMutationChangeKind kind, const char *key)
{
    QList<qint64> ids;
    for (const auto &c : items) {
        if (c.kind != kind)
            continue;
        if (const auto id = axis_mutation_codec::refInteger(c.ref, key); id && !ids.contains(*id))
            ids.append(*id);
    }
    return ids;
}

// 3 gives "?, ?, ?" and 0 an empty text, which is why the lists of ids are tested for being empty
// before they go into a query.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

QVariantList variantsOf(const QList<qint64> &ids)
{
    QVariantList out;
    for (qint64 id : ids)
        out.append(id);
    return out;
}

// Every index at or after s moves by d, parking first so no two rows share a
// key at any moment. `extra` narrows the rows (condition anchors never
// below 0).
void shiftIndex(LocalDatabase &tx, const QString &table, const QString &column, qint64 tableId, qint64 s, qint64 d,
                const QString &extra = {})
{
    // With s = 3 and d = 2, rows 3, 4 and 5 go to 1000003, 1000004 and 1000005 and then to 5, 6
    // and 7. Moved in one step, row 3 could land on 5 while row 5 is still there. A removal passes
    // a negative d.
    tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE table_id = ? AND %2 >= ?%3").arg(table, column, extra),
                 {kPark, tableId, s});
    // Needs no extra condition: it picks up what the first step parked, and a row left out there
    // has kept its low index.
    tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = %2 - ? + ? WHERE table_id = ? AND %2 >= ?").arg(table, column),
                 {kPark, d, tableId, s + kPark});
}

// A table that does not exist yields no rows and so an empty set, against which insertSql refuses
// the first key.
QSet<QString> columnsOf(LocalDatabase &db, const QString &table)
{
    QSet<QString> out;
    for (const SqlRow &r : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        out.insert(r.toString("name"));
    return out;
}

// INSERT built only from real column names; values bound.
QString insertSql(const QString &verb, const QString &table, const QStringList &keys, const QSet<QString> &columns)
{
    QStringList quotedKeys;
    for (const QString &k : keys) {
        // The keys come from a snapshot and become part of the statement, so each must be a real
        // column, in the same letter case. A column dropped since the snapshot ends the restore
        // here instead of losing its values silently.
        if (!columns.contains(k))
            throw AppError::state(
                QStringLiteral("Снимок содержит поле «%1», которого нет в таблице %2; откат невозможен").arg(k, table));
        quotedKeys.append(quoted(k));
    }
    return QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
        .arg(verb, quoted(table), quotedKeys.join(QStringLiteral(", ")), placeholders(keys.size()));
}

void requireObject(const SnapshotRow &row, const QString &table)
{
    if (!row.object)
        throw AppError::state(QStringLiteral("Снимок повреждён: строка %1 не является объектом").arg(table));
}

void insertRow(LocalDatabase &tx, const QString &verb, const QString &table, const SnapshotRow &row,
               const QSet<QString> &columns, const QSet<QString> &skip = {})
{
    requireObject(row, table);
    QStringList keys;
    QVariantList values;
    for (qsizetype i = 0; i < row.keys.size(); ++i) {
        const QString &key = row.keys[i];
        // The key is lowered before the look-up, so skip has to hold lower-case names.
        if (skip.contains(key.toLower()))
            continue;
        keys.append(key);
        values.append(axis_snapshot_codec::sqlValue(row.values[i]));
    }
    // A row with nothing left to insert is passed over; a statement with an empty column list
    // would not be valid.
    if (keys.isEmpty())
        return;
    tx.rawInsert(insertSql(verb, table, keys, columns), values);
}

// A column of a snapshot row as a statement binds it; none when missing.
QVariant boundValue(const SnapshotRow &row, const char *key)
{
    return axis_snapshot_codec::sqlValue(row.value(QLatin1String(key)));
}

// A short write counts as a failure. While the snapshot is being made, this stops apply before any
// database has been changed.
void writeAll(QFile &f, const QByteArray &bytes)
{
    if (f.write(bytes) != bytes.size())
        throw AppError(QStringLiteral("Не удалось записать %1: %2").arg(f.fileName(), f.errorString()), AppError::Kind::Io);
}

void writeAll(QFile &f, const std::string &bytes)
{
    if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw AppError(QStringLiteral("Не удалось записать %1: %2").arg(f.fileName(), f.errorString()), AppError::Kind::Io);
}

// One mebibyte: the writer empties its buffer once it has reached this size, and the reader asks
// for this much at a time.
constexpr size_t kStreamBlock = size_t(1) << 20;

// A value the numeric road cannot write as it stands; the file then goes
// the general way.
struct NotNumeric {};

// The stored values are rows of numbers: written as snapshot lines straight
// from the numbers read, with no variant or row copy on the way. False (the
// file to be written the general way) when a column name or a value does
// not fit the flat shape.
bool writeNumericSnapshot(LocalDatabase &db, const QString &table, qint64 tableId, QFile &out, qint64 &count)
{
    // The fixed text before each value, made once: columns id and value give {"id": and ,"value":
    // so a row is written as prefixes and numbers in turn.
    std::vector<std::string> prefixes;
    for (const SqlRow &r : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)))) {
        const QByteArray name = r.toString("name").toUtf8();
        // Quotes, backslashes and control characters would need escapes in JSON; a table with such
        // a column name goes the general way from the start.
        if (name.isEmpty() || std::any_of(name.begin(), name.end(), [](char c) { return c == '"' || c == '\\' || uchar(c) < 0x20; }))
            return false;
        prefixes.push_back((prefixes.empty() ? std::string("{\"") : std::string(",\"")) + name.toStdString() + "\":");
    }
    if (prefixes.empty())
        return false;
    std::string buffer;
    // The buffer is written out only after a row has carried it to the block size or past it, so a
    // little more than a block is reserved.
    buffer.reserve(kStreamBlock + 4096);
    count = 0;
    try {
        db.queryNumbers(QStringLiteral("SELECT * FROM %1 WHERE table_id = ?").arg(quoted(table)), {tableId},
                        [&](const SqlNumber *v, int n) {
                            // Values are matched to names by position alone; a differing count
                            // would put numbers under the wrong names.
                            if (size_t(n) != prefixes.size())
                                throw NotNumeric{};
                            for (int i = 0; i < n; ++i) {
                                buffer += prefixes[size_t(i)];
                                char text[64];
                                switch (v[i].type) {
                                case SqlNumber::Type::null:
                                    buffer += "null";
                                    break;
                                case SqlNumber::Type::integer: {
                                    const auto written = std::to_chars(text, text + sizeof text, v[i].integer);
                                    buffer.append(text, written.ptr);
                                    break;
                                }
                                case SqlNumber::Type::real: {
                                    // Neither infinity nor NaN can be written as a JSON number, so
                                    // the whole file changes to the general way.
                                    if (!std::isfinite(v[i].real))
                                        throw NotNumeric{};
                                    const auto written = std::to_chars(text, text + sizeof text, v[i].real);
                                    buffer.append(text, written.ptr);
                                    if (!std::any_of(text, written.ptr, [](char c) { return c == '.' || c == 'e' || c == 'E'; }))
                                        buffer += ".0";
                                    break;
                                }
                                case SqlNumber::Type::other:
                                    // Text and other values leave the query by this exception,
                                    // which is caught below and becomes the answer false.
                                    throw NotNumeric{};
                                }
                            }
                            buffer += "}\n";
                            ++count;
                            if (buffer.size() >= kStreamBlock) {
                                writeAll(out, buffer);
                                buffer.clear();
                            }
                        });
    } catch (const NotNumeric &) {
        // Blocks already written stay in the file and count keeps its last value, so the caller
        // has to reset both before it writes again.
        return false;
    }
    // The rows since the last full block; for a table without rows nothing is written and count
    // stays 0.
    writeAll(out, buffer);
    return true;
}

// The lines of a snapshot file read in large blocks; a line stays valid
// until the next call, and the last one can be handed out once more.
class SnapshotLineReader {
public:
    explicit SnapshotLineReader(QFile &file) : _file(file) {}

    bool next(const char *&begin, const char *&end)
    {
        // A line put back is handed out from its stored offsets. Nothing has been read in between,
        // so the buffer still holds it.
        if (_held) {
            _held = false;
            begin = _buffer.constData() + _lineBegin;
            end = _buffer.constData() + _lineEnd;
            return true;
        }
        for (;;) {
            const char *from = _buffer.constData() + _pos;
            const char *stop = _buffer.constData() + _buffer.size();
            // A line includes its newline. At the end of the file a last line without one is
            // handed out as well.
            if (const void *nl = std::memchr(from, '\n', size_t(stop - from)); nl || (_eof && from < stop)) {
                const char *lineEnd = nl ? static_cast<const char *>(nl) + 1 : stop;
                // Kept as offsets, not as pointers, since the buffer's memory can change when it
                // grows.
                _lineBegin = _pos;
                _lineEnd = lineEnd - _buffer.constData();
                _pos = _lineEnd;
                begin = from;
                end = lineEnd;
                return true;
            }
            if (_eof)
                return false;
            // No whole line is left: the part handed out is dropped, the line begun moves to the
            // front, and a further block is read behind it. This is what ends the validity of the
            // earlier pointers. A line longer than a block takes several rounds, with the buffer
            // growing each time.
            _buffer.remove(0, _pos);
            _pos = 0;
            const qsizetype kept = _buffer.size();
            _buffer.resize(kept + qsizetype(kStreamBlock));
            const qint64 got = _file.read(_buffer.data() + kept, qint64(kStreamBlock));
            if (got < 0)
                throw AppError(QStringLiteral("Не удалось прочитать %1: %2").arg(_file.fileName(), _file.errorString()),
                               AppError::Kind::Io);
            // Cuts the buffer back to the bytes really read, or the unused end of the block would
            // be taken for part of a line.
            _buffer.resize(kept + qsizetype(got));
            // Only a read that brings nothing counts as the end; after a short one the loop looks
            // for a newline and reads again if needed.
            _eof = got == 0;
        }
    }
    // The line last handed out comes again with the next call.
    void putBack() { _held = true; }

private:
    QFile &_file;
    QByteArray _buffer;
    // Start of the bytes not handed out yet; everything before it can be dropped at the next read.
    qsizetype _pos = 0;
    qsizetype _lineBegin = 0;
    qsizetype _lineEnd = 0;
    bool _eof = false;
    bool _held = false;
};

// True for an empty range as well, so it serves for whole lines and for what follows a closing
// brace.
bool blankLine(const char *p, const char *end)
{
    for (; p < end; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    return true;
}

// A line of the numeric shape with exactly these keys in this order, read
// into values; false for any other line, which the general reader takes.
bool readNumberLine(const char *p, const char *end, const QList<QByteArray> &keys, SqlNumber *values)
{
    // On false, values may already be partly overwritten, so the caller must not use them.
    if (p >= end || *p != '{')
        return false;
    ++p;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QByteArray &key = keys[i];
        // The 3 stands for two quotes and a colon: table_id takes 8 + 3 = 11 bytes. The length is
        // tested first, so the comparisons stay within the line.
        if (end - p < key.size() + 3 || *p != '"' || std::memcmp(p + 1, key.constData(), size_t(key.size())) != 0
            || p[key.size() + 1] != '"' || p[key.size() + 2] != ':')
            return false;
        p += key.size() + 3;
        SqlNumber &v = values[i];
        if (end - p >= 4 && std::memcmp(p, "null", 4) == 0) {
            v.type = SqlNumber::Type::null;
            p += 4;
        } else {
            const char *token = p;
            bool real = false;
            // A plus sign is not gathered: 1e+30 stops after 1e, fails the conversion check, and
            // the line goes to the general reader, which does accept the sign.
            while (p < end && ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.' || *p == 'e' || *p == 'E')) {
                real = real || *p == '.' || *p == 'e' || *p == 'E';
                ++p;
            }
            if (p == token)
                return false;
            if (real) {
                v.type = SqlNumber::Type::real;
                const auto r = std::from_chars(token, p, v.real);
                // The conversion must use up the token to its last character, or only the front of
                // a malformed number would be stored.
                if (r.ec != std::errc() || r.ptr != p)
                    return false;
            } else {
                v.type = SqlNumber::Type::integer;
                const auto r = std::from_chars(token, p, v.integer);
                // An integer beyond the 64-bit range fails here too, through the error code.
                if (r.ec != std::errc() || r.ptr != p)
                    return false;
            }
        }
        // A comma is due after each key but the last, and the brace after the last, so a line with
        // more or fewer keys than expected is refused.
        if (p >= end || *p != (i + 1 == keys.size() ? '}' : ','))
            return false;
        ++p;
    }
    // Without keys the loop has compared nothing, so the answer is false whatever the line holds.
    return !keys.isEmpty() && blankLine(p, end);
}

} // namespace

// Two arguments may be missing: without a year, neither comments nor indicator titles are stamped;
// without openUserData, the files are opened in the default way.
TableAxisMutationApplier::TableAxisMutationApplier(LocalDatabase &main, QString yearDirectory,
                                                   const AxisMutationJournalStore &journal, std::optional<int> year,
                                                   OpenUserData openUserData)
    : _main(main), _yearDirectory(std::move(yearDirectory)), _journal(journal), _year(year),
      _openUserData(std::move(openUserData)), _lookup(main)
{
}

// Bare names without the directory, read afresh on each call. The snapshot records them, and
// checkSnapshotFits and restoreAll compare that record with the directory as it is then.
QStringList TableAxisMutationApplier::userDataFileNames() const
{
    QStringList names;
    for (const QString &path : FormUserDataAxisShift::listUserDataDbPaths(_yearDirectory))
        names.append(QFileInfo(path).fileName());
    return names;
}

std::shared_ptr<LocalDatabase> TableAxisMutationApplier::openUserData(const QString &fileName) const
{
    const QString path = QDir(_yearDirectory).filePath(fileName);
    // An opener passed in replaces the default one wholly, so the timeout below is not set for its
    // connections.
    if (_openUserData)
        return _openUserData(path);
    auto db = openUserFormDataDatabase(path, false);
    // Another connection's lock is waited for up to 8000 ms before a statement fails as busy.
    db->execute(QStringLiteral("PRAGMA busy_timeout = 8000"));
    return db;
}

// Tells the hook, if one is set, which stage is done: "main", then the name of each user data
// file, then "status". All these calls lie inside apply's try block, so an exception from the hook
// counts as a failure of the apply.
void TableAxisMutationApplier::step(const QString &name) const
{
    if (_hook)
        _hook(name);
}

// Records which action is under way and on which main database; recoverInterrupted needs both. It
// has to be on disk before the first change and may go only when the databases and the batch's
// status agree again.
void TableAxisMutationApplier::writeMarker(const QString &id, const QString &action) const
{
    AxisMutationJournalStore::writeAtomic(QDir(_journal.batchDir(id)).filePath(QStringLiteral("pending.json")),
                                          axis_snapshot_codec::markerText({action, _main.path()}));
}

void TableAxisMutationApplier::removeMarker(const QString &id) const
{
    QFile::remove(QDir(_journal.batchDir(id)).filePath(QStringLiteral("pending.json")));
}

// Replaces the ids kept in the batch by those its names have now. It throws when the form or table
// is no longer found, which ends apply and rollback before they change anything.
void TableAxisMutationApplier::bindLiveIds(AxisMutationBatch &batch) const
{
    const auto t = _lookup.resolve(batch.meta.formName, batch.meta.tableName);
    batch.meta.formId = t.formId;
    batch.meta.tableId = t.tableId;
}

// Each indicator whose formula the batch changes, once. buildSnapshot and applyFormulaChanges both
// start from this list, so the titles saved cover the titles stamped.
QList<qint64> TableAxisMutationApplier::indicatorLeafIds(const AxisMutationBatch &batch) const
{
    QList<qint64> ids;
    for (const auto &c : batch.changes) {
        if (c.kind != AxisMutationChangeKind::indicatorFormula)
            continue;
        const auto id = axis_mutation_codec::refNumber(c.ref, "indicatorsId");
        if (id && !ids.contains(*id))
            ids.append(*id);
    }
    return ids;
}

QHash<qint64, std::optional<qint64>> TableAxisMutationApplier::loadIndicatorsParentMap(LocalDatabase &db) const
{
    QHash<qint64, std::optional<qint64>> parents;
    for (const SqlRow &r : db.rawQuery(QStringLiteral("SELECT id, parent_id FROM indicators"))) {
        const QVariant id = r.value("id");
        if (id.metaType().id() != QMetaType::LongLong)
            continue;
        const QVariant parent = r.value("parent_id");
        // NULL or text leaves the parent as none; a parent stored as a real is cut to a whole
        // number.
        std::optional<qint64> p;
        if (parent.metaType().id() == QMetaType::LongLong)
            p = parent.toLongLong();
        else if (parent.metaType().id() == QMetaType::Double)
            p = qint64(parent.toDouble());
        parents.insert(id.toLongLong(), p);
    }
    return parents;
}

// Structure rows are read by the table's id, rows of other kinds as far as the batch names them.
// Nothing in a database changes; the stored values go to files in the batch's directory.
// bindLiveIds has to run first, or the rows would be read under an outdated table id.
JsonHolder TableAxisMutationApplier::buildSnapshot(const AxisMutationBatch &batch) const
{
    const qint64 t = batch.meta.tableId;
    axis_snapshot_codec::Builder s;
    s.setRows("form_tables", _main.rawQuery(
        QStringLiteral("SELECT id, form_id, table_name, title, fixed_rows, fixed_columns FROM form_tables WHERE id = ?"), {t}));
    s.setRows("table_rows", _main.rawQuery(
        QStringLiteral("SELECT table_id, row_index, height, is_custom, custom_type, comment FROM table_rows WHERE table_id = ?"),
        {t}));
    s.setRows("table_columns", _main.rawQuery(
        QStringLiteral("SELECT table_id, col_index, width, is_custom, custom_type, comment FROM table_columns WHERE table_id = ?"),
        {t}));
    s.setRows("table_titles", _main.rawQuery(QStringLiteral("SELECT * FROM table_titles WHERE table_id = ?"), {t}));

    // Started empty and then filled row by row, because two queries add to it and may both return
    // the same row.
    s.setRows("calculation_conditions", {});
    QSet<QString> conditionKeys;
    const auto addConditions = [&](const SqlRows &rows) {
        for (const SqlRow &r : rows) {
            // The key is the id or, where that is null, the place: table 5, row 2, column 3 gives
            // 5|2|3. A condition saved twice would also be inserted twice on restore.
            const QString key = r.isNull("id") ? QStringLiteral("%1|%2|%3")
                                                     .arg(r.toString("table_id"), r.toString("row_index"),
                                                          r.toString("column_index"))
                                               : r.toString("id");
            if (conditionKeys.contains(key))
                continue;
            conditionKeys.insert(key);
            s.addRow("calculation_conditions", r);
        }
    };
    addConditions(_main.rawQuery(QStringLiteral("SELECT * FROM calculation_conditions WHERE table_id = ?"), {t}));
    // A change may concern a condition of another table, which the query by table id does not
    // return; its rowid finds it.
    if (const auto rowids = orderedIds(batch.changes, AxisMutationChangeKind::calculationCondition, "rowid");
        !rowids.isEmpty())
        addConditions(_main.rawQuery(
            QStringLiteral("SELECT * FROM calculation_conditions WHERE rowid IN (%1)").arg(placeholders(rowids.size())),
            variantsOf(rowids)));
    // Whole rows are saved, since apply may delete a control and the restore then has to insert it
    // again.
    const auto controlIds = orderedIds(batch.changes, AxisMutationChangeKind::control, "controlId");
    s.setRows("controls", controlIds.isEmpty()
                              ? SqlRows()
                              : _main.rawQuery(QStringLiteral("SELECT * FROM controls WHERE id IN (%1)")
                                                   .arg(placeholders(controlIds.size())),
                                               variantsOf(controlIds)));
    const auto formulaIds = orderedIds(batch.changes, AxisMutationChangeKind::indicatorFormula, "formulaId");
    s.setRows("indicators_formulas",
              formulaIds.isEmpty()
                  ? SqlRows()
                  : _main.rawQuery(QStringLiteral("SELECT * FROM indicators_formulas WHERE id IN (%1)")
                                       .arg(placeholders(formulaIds.size())),
                                   variantsOf(formulaIds)));
    SqlRows indicators;
    // The same two calls choose the nodes here and in applyFormulaChanges, so each title is saved
    // before it can be stamped.
    if (const auto leaves = indicatorLeafIds(batch); !leaves.isEmpty()) {
        const auto nodes = AxisMutationIndicatorTitleStamp::nodeIdsExcludingRoot(leaves, loadIndicatorsParentMap(_main));
        if (!nodes.isEmpty())
            indicators = _main.rawQuery(
                QStringLiteral("SELECT id, title, parent_id FROM indicators WHERE id IN (%1)").arg(placeholders(nodes.size())),
                variantsOf(nodes));
    }
    s.setRows("indicators", indicators);

    // The stored values can run to millions of rows: each file's rows go to
    // files of their own, one JSON object a line, written as they are read.
    const QDir dir(_journal.batchDir(batch.meta.id));
    QList<axis_snapshot_codec::WrittenUserDataFile> files;
    for (const QString &fileName : userDataFileNames()) {
        auto db = openUserData(fileName);
        axis_snapshot_codec::WrittenUserDataFile entry;
        entry.file = fileName;
        for (const char *table : {"data", "summary_data"}) {
            const QString streamName = QStringLiteral("snapshot_%1.%2.jsonl").arg(fileName, QLatin1String(table));
            const QString target = dir.filePath(streamName);
            // Written under a temporary name and renamed at the end, so a file under the final
            // name is a complete one.
            const QString tmp = target + QStringLiteral(".tmp");
            QFile out(tmp);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw AppError(QStringLiteral("Не удалось записать %1: %2").arg(tmp, out.errorString()), AppError::Kind::Io);
            qint64 count = 0;
            if (!writeNumericSnapshot(*db, QLatin1String(table), t, out, count)) {
                // The numeric writer may have written some blocks before it gave up, so the count
                // and the file both start again from nothing. Without the seek, writing would go
                // on at the old position.
                count = 0;
                if (!out.resize(0) || !out.seek(0))
                    throw AppError(QStringLiteral("Не удалось записать %1: %2").arg(tmp, out.errorString()), AppError::Kind::Io);
                db->queryChunks(QStringLiteral("SELECT * FROM %1 WHERE table_id = ?").arg(quoted(QLatin1String(table))), {t},
                            kChunk, [&](const SqlRows &rows) {
                                QByteArray buffer;
                                for (const SqlRow &r : rows) {
                                    // The choice is made row by row: one holding text goes to the
                                    // JSON writer, and its neighbours keep the quick form.
                                    if (appendFlatSnapshotLine(buffer, r))
                                        continue;
                                    axis_snapshot_codec::appendLine(buffer, r);
                                }
                                writeAll(out, buffer);
                                count += rows.size();
                            });
            }
            // flush hands Qt's buffer to the system and fsync asks for it to reach the disk,
            // before apply changes the very rows that this file saves.
            if (!out.flush())
                throw AppError(QStringLiteral("Не удалось записать %1").arg(tmp), AppError::Kind::Io);
            ::fsync(out.handle());
            out.close();
            // QFile::rename does not overwrite, so a file left by an earlier attempt has to go
            // first.
            QFile::remove(target);
            if (!QFile::rename(tmp, target))
                throw AppError(QStringLiteral("Не удалось переименовать %1").arg(tmp), AppError::Kind::Io);
            const bool values = std::strcmp(table, "data") == 0;
            (values ? entry.dataStream : entry.summaryStream) = streamName;
            (values ? entry.dataRows : entry.summaryRows) = count;
        }
        // The shift adds its look-up indexes to a file once; a rollback takes
        // away those that were not there before, so the file is as it was.
        for (const SqlRow &r : db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                           "AND name IN ('idx_data_table_year', 'idx_summary_data_table_year')")))
            entry.shiftIndexesBefore.append(r.toString("name"));
        db->close();
        files.append(entry);
    }
    return s.finish(files, _main.path(), t);
}

// Runs inside the caller's transaction. For each operation, schema holds the position in the
// stored indexes and formula the position as formulas count it, or none. Formula positions are one
// higher than the anchors of conditions, hence each *f - 1 below: formula position 3 is anchor 2.
void TableAxisMutationApplier::applyStructure(LocalDatabase &tx, const AxisMutationBatch &batch) const
{
    const qint64 t = batch.meta.tableId;
    const auto schema = AxisMutationPivotAdjuster::schemaPositions(batch.ops);
    const auto formula = AxisMutationPivotAdjuster::formulaPositions(batch.ops);
    // Added to the parking step of a shift, so anchors below zero are not parked and stay where
    // they are. It matters because *f - 1 can itself be negative, and the shift would then start
    // below zero.
    const QString anchorsAtLeastZero = QStringLiteral(" AND %1 >= 0");
    for (qsizetype i = 0; i < batch.ops.size(); ++i) {
        const auto &op = batch.ops[i];
        const bool rows = op.axis == FormulaAxisKind::row;
        const QString axisTable = rows ? QStringLiteral("table_rows") : QStringLiteral("table_columns");
        const QString axisColumn = rows ? QStringLiteral("row_index") : QStringLiteral("col_index");
        const QString titleIndex = rows ? QStringLiteral("row_index") : QStringLiteral("col_index");
        const QString titleMerge = rows ? QStringLiteral("merge_to_row") : QStringLiteral("merge_to_col");
        const QString anchor = rows ? QStringLiteral("row_index") : QStringLiteral("column_index");
        const qint64 c = schema[i];
        const qint64 n = op.count;
        const auto f = formula[i];
        // Start and merge end are shifted each by its own value. For 2 lines inserted at 5, a
        // title from 3 to 6 keeps its start and ends at 8, growing over the new lines, while one
        // from 5 to 6 moves to 7 to 8. Parking works as in shiftIndex.
        const auto shiftTitles = [&](qint64 s, qint64 d) {
            for (const QString &col : {titleIndex, titleMerge})
                tx.rawUpdate(QStringLiteral("UPDATE table_titles SET %1 = %1 + ? WHERE table_id = ? AND %1 >= ?").arg(col),
                             {kPark, t, s});
            for (const QString &col : {titleIndex, titleMerge})
                tx.rawUpdate(QStringLiteral("UPDATE table_titles SET %1 = %1 - ? + ? WHERE table_id = ? AND %1 >= ?").arg(col),
                             {kPark, d, t, s + kPark});
        };
        switch (op.operation) {
        case FormulaAxisMutationOp::insert: {
            // Room is made first and filled afterwards: with c = 4 and n = 2 the lines from 4 on
            // move to 6 and beyond, and then 4 and 5 are created. In the other order the new lines
            // would be shifted too.
            shiftIndex(tx, axisTable, axisColumn, t, c, n);
            shiftTitles(c, n);
            for (qint64 j = 0; j < n; ++j)
                tx.rawInsert(rows ? QStringLiteral("INSERT OR REPLACE INTO table_rows (table_id, row_index, height, is_custom, "
                                                   "custom_type, comment) VALUES (?, ?, 24, 0, '', '')")
                                  : QStringLiteral("INSERT OR REPLACE INTO table_columns (table_id, col_index, width, "
                                                   "is_custom, custom_type, comment) VALUES (?, ?, 64, 0, '', '')"),
                             {t, c + j});
            const auto &titles = rows ? op.sideTitles : op.topTitles;
            // The batch may give fewer title entries than new lines; the remaining lines get no
            // titles.
            for (qint64 j = 0; j < n && j < titles.size(); ++j)
                for (auto it = titles[j].begin(); it != titles[j].end(); ++it) {
                    const QString text = it.value().trimmed();
                    if (text.isEmpty())
                        continue;
                    // The map's key is the position on the other axis: a column for a new row, a
                    // row for a new column. The merge ends repeat the cell itself, so a new title
                    // spans one cell.
                    const qint64 r = rows ? c + j : it.key();
                    const qint64 col = rows ? it.key() : c + j;
                    tx.rawInsert(QStringLiteral("INSERT OR REPLACE INTO table_titles (table_id, row_index, col_index, "
                                                "merge_to_row, merge_to_col, font_name, font_size, font_bold, font_italic, "
                                                "align_vertical, align_horizontal, orientation, indent, text) VALUES "
                                                "(?, ?, ?, ?, ?, '', 10, 0, 0, 'T', 'L', 0, 0, ?)"),
                                 {t, r, col, r, col, text});
                }
            // Conditions at or after the new place move with their lines; without a formula
            // position they are not touched.
            if (f)
                shiftIndex(tx, QStringLiteral("calculation_conditions"), anchor, t, *f - 1, n, anchorsAtLeastZero.arg(anchor));
            break;
        }
        case FormulaAxisMutationOp::remove: {
            for (qint64 j = 0; j < n; ++j) {
                tx.rawDelete(QStringLiteral("DELETE FROM %1 WHERE table_id = ? AND %2 = ?").arg(axisTable, axisColumn),
                             {t, c + j});
                tx.rawDelete(QStringLiteral("DELETE FROM table_titles WHERE table_id = ? AND %1 = ?").arg(titleIndex),
                             {t, c + j});
            }
            shiftIndex(tx, axisTable, axisColumn, t, c + n, -n);
            shiftTitles(c + n, -n);
            if (f) {
                const qint64 k = *f - 1;
                // With k = 2 and n = 2, conditions at anchors 2 and 3 are deleted and those from 4
                // on move down by two. A negative k skips the deletion, whose range would
                // otherwise take in anchors below zero.
                if (k >= 0)
                    tx.rawDelete(QStringLiteral("DELETE FROM calculation_conditions WHERE table_id = ? AND %1 >= ? AND %1 < ?")
                                     .arg(anchor),
                                 {t, k, k + n});
                shiftIndex(tx, QStringLiteral("calculation_conditions"), anchor, t, std::max<qint64>(k + n, 0), -n,
                           anchorsAtLeastZero.arg(anchor));
            }
            break;
        }
        case FormulaAxisMutationOp::move: {
            if (op.moveDelta == 0)
                break;
            FormUserDataAxisShift shifter;
            // The same move, from c to c + moveDelta, is repeated for each column that holds an
            // index of this axis; leaving one out would part titles or conditions from their line.
            shifter.moveIndexedRows(tx, c, axisColumn, axisTable, t, c + op.moveDelta);
            shifter.moveIndexedRows(tx, c, titleIndex, QStringLiteral("table_titles"), t, c + op.moveDelta);
            shifter.moveIndexedRows(tx, c, titleMerge, QStringLiteral("table_titles"), t, c + op.moveDelta);
            if (f && *f - 1 >= 0)
                shifter.moveIndexedRows(tx, *f - 1, anchor, QStringLiteral("calculation_conditions"), t,
                                        *f - 1 + op.moveDelta);
            break;
        }
        }
        // A move leaves the number of fixed lines alone. COALESCE lets a count that was NULL start
        // from 0, since NULL plus a number would stay NULL.
        if (op.operation != FormulaAxisMutationOp::move && (op.adjustFixedRowsBy != 0 || op.adjustFixedColumnsBy != 0))
            tx.rawUpdate(QStringLiteral("UPDATE form_tables SET fixed_rows = COALESCE(fixed_rows, 0) + ?, fixed_columns = "
                                        "COALESCE(fixed_columns, 0) + ? WHERE id = ?"),
                         {op.adjustFixedRowsBy, op.adjustFixedColumnsBy, t});
    }
}

// Writes each change's text to the row its reference names; a change whose reference lacks a
// needed value is passed over without an error. It runs after applyStructure in the same
// transaction, so it sees the shifted table.
void TableAxisMutationApplier::applyFormulaChanges(LocalDatabase &tx, const AxisMutationBatch &batch) const
{
    QSet<qint64> deleted, stamped;
    for (const auto &c : batch.changes) {
        const QString v = c.effectiveAfter();
        switch (c.kind) {
        case AxisMutationChangeKind::indicatorFormula:
            if (const auto id = refStrictInt(c.ref, "formulaId"))
                tx.rawUpdate(QStringLiteral("UPDATE indicators_formulas SET formula = ? WHERE id = ?"), {v, *id});
            break;
        case AxisMutationChangeKind::calculationCondition: {
            const auto tableId = refStrictInt(c.ref, "tableId");
            const auto row = refStrictInt(c.ref, "rowIndex");
            const auto col = refStrictInt(c.ref, "columnIndex");
            const auto field = refStrictString(c.ref, "field");
            // The field's name becomes part of the statement text, so only these two columns are
            // let through. The control case below does the same with its three.
            if (!tableId || !row || !col || !field
                || (*field != QLatin1String("formula") && *field != QLatin1String("condition_text")))
                break;
            // A rowid finds the condition whatever its anchor is. Without one, the row and column
            // are compared with the anchors as they stand after applyStructure.
            if (const auto rowid = refStrictInt(c.ref, "rowid"))
                tx.rawUpdate(QStringLiteral("UPDATE calculation_conditions SET %1 = ? WHERE rowid = ?").arg(*field),
                             {v, *rowid});
            else
                tx.rawUpdate(QStringLiteral("UPDATE calculation_conditions SET %1 = ? WHERE table_id = ? AND row_index = ? "
                                            "AND column_index = ?")
                                 .arg(*field),
                             {v, *tableId, *row, *col});
            break;
        }
        case AxisMutationChangeKind::control: {
            const auto id = refStrictInt(c.ref, "controlId");
            const auto field = refStrictString(c.ref, "field");
            if (!id || !field
                || (*field != QLatin1String("left_expression") && *field != QLatin1String("right_expression")
                    && *field != QLatin1String("cycl")))
                break;
            // One control can have several changes, one to a field; once it has been deleted, the
            // later ones have no row to write to.
            if (deleted.contains(*id))
                break;
            if (c.deleteControl) {
                tx.rawDelete(QStringLiteral("DELETE FROM controls WHERE id = ?"), {*id});
                deleted.insert(*id);
                break;
            }
            tx.rawUpdate(QStringLiteral("UPDATE controls SET %1 = ? WHERE id = ?").arg(*field), {v, *id});
            // The comment is written once for a control, at the first change that reaches this
            // point, however many fields follow; the other changes' comments are not used.
            if (!stamped.contains(*id)) {
                stamped.insert(*id);
                // A comment entered by hand wins over the former one, and a missing former comment
                // counts as empty.
                const QString text = c.commentManual ? *c.commentManual : c.commentBefore.value_or(QString());
                const QString comment = _year ? AxisMutationControlCommentStamp::apply(text, *_year) : text;
                tx.rawUpdate(QStringLiteral("UPDATE controls SET comment = ? WHERE id = ?"), {comment, *id});
            }
            break;
        }
        }
    }
    // What follows only stamps the year into indicator titles, so there is nothing to do without
    // one.
    if (!_year)
        return;
    const auto leaves = indicatorLeafIds(batch);
    if (leaves.isEmpty())
        return;
    // The parents are read through the open transaction, and the choice of nodes matches the one
    // buildSnapshot saved titles for.
    const auto nodes = AxisMutationIndicatorTitleStamp::nodeIdsExcludingRoot(leaves, loadIndicatorsParentMap(tx));
    if (nodes.isEmpty())
        return;
    for (const SqlRow &r : tx.rawQuery(
             QStringLiteral("SELECT id, title FROM indicators WHERE id IN (%1)").arg(placeholders(nodes.size())),
             variantsOf(nodes))) {
        if (r.value("id").metaType().id() != QMetaType::LongLong)
            continue;
        const QString old = r.toString("title");
        const QString stampedTitle = AxisMutationControlCommentStamp::apply(old, *_year);
        if (stampedTitle != old)
            tx.rawUpdate(QStringLiteral("UPDATE indicators SET title = ? WHERE id = ?"), {stampedTitle, r.toInt("id")});
    }
}

// Each file is shifted in a transaction of its own, so when one fails, those before it are already
// changed; apply then takes them back from the snapshot.
void TableAxisMutationApplier::shiftAllUserData(const AxisMutationBatch &batch)
{
    const FormUserDataAxisShift shifter;
    for (const QString &fileName : userDataFileNames()) {
        auto db = openUserData(fileName);
        try {
            // Done before the transaction starts, so the indexes remain even if the shift fails.
            // That is why the snapshot has noted which of them were there before.
            FormUserDataAxisShift::ensureTableYearIndexes(*db);
            db->transaction([&](LocalDatabase &tx) { shifter.shiftUserData(tx, batch.ops, batch.meta.tableId); });
        } catch (...) {
            // Closed on failure too, before apply's restore opens the same file again.
            db->close();
            throw;
        }
        db->close();
        step(fileName);
    }
}

// Takes an open batch only. allowWarnings lets blocking changes pass but has no effect on
// unresolved orphans.
void TableAxisMutationApplier::apply(const QString &id, bool allowWarnings)
{
    auto loaded = _journal.loadBatch(id);
    if (!loaded)
        throw AppError::state(QStringLiteral("Batch %1 не найден").arg(id));
    AxisMutationBatch batch = std::move(*loaded);
    if (!axis_mutation_names::isOpen(batch.meta.status))
        throw AppError::state(QStringLiteral("Batch %1 в статусе %2, apply невозможен")
                                  .arg(id, axis_mutation_names::statusName(batch.meta.status)));
    bindLiveIds(batch);
    const qint64 blocking = batch.countBlocking();
    if (blocking > 0 && !allowWarnings)
        throw AppError::state(QStringLiteral("Есть %1 проблемных правок (mismatch/orphan). Исправьте их или подтвердите "
                                             "apply с предупреждениями.")
                                  .arg(blocking));
    // A reference to a deleted row or column has no cell left to point at:
    // the renumbered text would name another one (a list without its
    // marker takes the whole row or column). Warnings cover a changed
    // reading, not that; the reviewer writes the text or drops the control.
    const qint64 orphans = batch.countUnresolvedOrphans();
    if (orphans > 0)
        throw AppError::state(QStringLiteral("Есть %1 ссылок на удалённые строки или графы (orphan). Впишите новый текст "
                                             "формулы или отметьте контроль на удаление.")
                                  .arg(orphans));

    // The order makes a failure recoverable: snapshot, then marker, then changes. A marker without
    // a snapshot would give recoverInterrupted nothing to restore, and changes without a marker
    // would go unnoticed after a crash.
    const JsonHolder snapshot = buildSnapshot(batch);
    _journal.saveSnapshot(id, *snapshot);
    batch.snapshotBefore = snapshot;
    writeMarker(id, QStringLiteral("apply"));
    try {
        // Structure and formulas share one transaction, so the main database holds both or
        // neither, and no formula is left with numbers of the other layout.
        _main.transaction([&](LocalDatabase &tx) {
            applyStructure(tx, batch);
            applyFormulaChanges(tx, batch);
        });
        step(QStringLiteral("main"));
        shiftAllUserData(batch);
        // Set after the last file has been shifted. Until it is saved, recoverInterrupted takes
        // the marked batch for unfinished and undoes it.
        batch.meta.status = AxisMutationBatchStatus::applied;
        batch.meta.blockingCount = blocking;
        _journal.saveBatch(batch);
        step(QStringLiteral("status"));
    } catch (const std::exception &e) {
        AppLogger::instance().error(QStringLiteral("Apply batch %1 не удался, восстанавливаю снимок").arg(id), kTag,
                                    exceptionText(e));
        // Reached for a failure at any stage. Where nothing had been changed yet, the restore
        // writes back the same rows. If the restore itself throws, the marker stays and
        // recoverInterrupted can try again.
        restoreAll(id, axis_snapshot_codec::fromJson(*snapshot), batch.meta.tableId);
        removeMarker(id);
        throw;
    }
    removeMarker(id);
    AppLogger::instance().info(QStringLiteral("Применён axis mutation batch %1").arg(id), kTag);
    // The batch is applied by now, so a failure to write the log is reported and goes no further;
    // thrown on, it would look like a failed apply.
    try {
        const QString path = _journal.writeAppliedLog(batch, allowWarnings);
        AppLogger::instance().info(QStringLiteral("Лог apply: %1").arg(path), kTag);
    } catch (const std::exception &e) {
        AppLogger::instance().error(QStringLiteral("Не удалось записать applied log"), kTag, exceptionText(e));
    }
}

// Refuses a snapshot taken of other data while everything is still untouched. restoreAll deletes
// rows before it inserts the saved ones, so a mismatch has to be found before it starts.
void TableAxisMutationApplier::checkSnapshotFits(const axis_snapshot_codec::Snapshot &snapshot, qint64 tableId) const
{
    if (!snapshot.formTables.isEmpty()) {
        const QVariant recorded = snapshot.formTables.front().value(QStringLiteral("id"));
        // A table created anew under the same name has another id, and the saved rows carry the
        // old one.
        if (recorded.metaType().id() == QMetaType::LongLong && recorded.toLongLong() != tableId)
            throw AppError::state(QStringLiteral("Таблица пересоздана после снимка (id %1, сейчас %2); откат невозможен")
                                      .arg(recorded.toLongLong())
                                      .arg(tableId));
    }
    const QStringList &recordedFiles = snapshot.userDataFiles;
    // Names and order both have to match. A file added since then has no saved rows, and one that
    // is gone leaves saved rows without a place to go.
    if (recordedFiles != userDataFileNames())
        throw AppError::state(QStringLiteral("Снимок сделан для другого набора уровней отчёта (%1, сейчас %2); откат "
                                             "невозможен")
                                  .arg(recordedFiles.join(QStringLiteral(", ")),
                                       userDataFileNames().join(QStringLiteral(", "))));
    if (const auto &main = snapshot.mainDatabase;
        main && QFileInfo(*main).canonicalFilePath() != QFileInfo(_main.path()).canonicalFilePath())
        throw AppError::state(QStringLiteral("Снимок сделан в другой базе года (%1); откат невозможен").arg(*main));
}

// Puts the saved structure back inside the caller's transaction. Running it twice gives the same
// result, since rows are deleted before they are inserted and updates write saved values, not
// differences.
void TableAxisMutationApplier::restoreSchemaSnapshot(LocalDatabase &tx, const axis_snapshot_codec::Snapshot &snapshot,
                                                     qint64 t) const
{
    // Lines added by the apply are not in the snapshot, so all rows of the table go first; the
    // plain INSERT statements below then meet none of the shifted rows.
    for (const char *table : {"table_titles", "table_rows", "table_columns", "calculation_conditions"})
        tx.rawDelete(QStringLiteral("DELETE FROM %1 WHERE table_id = ?").arg(QLatin1String(table)), {t});
    if (!snapshot.formTables.isEmpty()) {
        const SnapshotRow &r = snapshot.formTables.front();
        requireObject(r, QStringLiteral("form_tables"));
        // The table's own row is updated, not inserted again, as the apply has not deleted it.
        tx.rawUpdate(QStringLiteral("UPDATE form_tables SET fixed_rows = ?, fixed_columns = ?, title = ? WHERE id = ?"),
                     {boundValue(r, "fixed_rows"), boundValue(r, "fixed_columns"), boundValue(r, "title"), t});
    }
    const auto rowsInto = [&](const char *table, const QList<SnapshotRow> &rows) {
        // Read once per table and used to check the keys of all its rows.
        const QSet<QString> columns = columnsOf(tx, QLatin1String(table));
        for (const SnapshotRow &row : rows)
            insertRow(tx, QStringLiteral("INSERT"), QLatin1String(table), row, columns);
    };
    rowsInto("table_rows", snapshot.tableRows);
    rowsInto("table_columns", snapshot.tableColumns);
    rowsInto("table_titles", snapshot.tableTitles);
    const QSet<QString> conditionColumns = columnsOf(tx, QStringLiteral("calculation_conditions"));
    for (const SnapshotRow &row : snapshot.conditions) {
        const QVariant tableId = row.value(QStringLiteral("table_id"));
        // A condition of this table was deleted above and has to be inserted whole.
        if (tableId.metaType().id() == QMetaType::LongLong && tableId.toLongLong() == t) {
            insertRow(tx, QStringLiteral("INSERT"), QStringLiteral("calculation_conditions"), row, conditionColumns,
                      {QStringLiteral("rowid")});
        } else if (row.value(QStringLiteral("id")).isValid()) {
            // A condition of another table was not deleted, and the apply could change only these
            // two texts in it, so they are put back by id.
            tx.rawUpdate(QStringLiteral("UPDATE calculation_conditions SET formula = ?, condition_text = ? WHERE id = ?"),
                         {boundValue(row, "formula"), boundValue(row, "condition_text"), boundValue(row, "id")});
        }
    }
    const QSet<QString> controlColumns = columnsOf(tx, QStringLiteral("controls"));
    for (const SnapshotRow &row : snapshot.controls) {
        if (row.keys.isEmpty() || !row.value(QStringLiteral("id")).isValid())
            continue;
        // REPLACE covers both cases: a control the apply deleted is inserted again, and a changed
        // one is replaced by its saved row.
        insertRow(tx, QStringLiteral("INSERT OR REPLACE"), QStringLiteral("controls"), row, controlColumns);
    }
    for (const SnapshotRow &row : snapshot.indicatorFormulas) {
        requireObject(row, QStringLiteral("indicators_formulas"));
        // The apply changes no other column here and deletes no row, so an update is enough; the
        // same goes for the indicator titles below.
        tx.rawUpdate(QStringLiteral("UPDATE indicators_formulas SET formula = ? WHERE id = ?"),
                     {boundValue(row, "formula"), boundValue(row, "id")});
    }
    for (const SnapshotRow &row : snapshot.indicators)
        if (row.value(QStringLiteral("id")).isValid())
            tx.rawUpdate(QStringLiteral("UPDATE indicators SET title = ? WHERE id = ?"),
                         {boundValue(row, "title"), boundValue(row, "id")});
}

// Replaces the table's rows in both value tables of one file by the saved lines. All of it is one
// transaction, so a damaged line file does not leave the table half filled.
void TableAxisMutationApplier::restoreUserDataFile(LocalDatabase &database, const QString &batchDir,
                                                   const axis_snapshot_codec::UserDataFile &fileEntry, qint64 t) const
{
    database.transaction([&](LocalDatabase &tx) {
        // The look-up indexes the apply added go first: the rows below are
        // then written without keeping them up to date.
        if (const auto &before = fileEntry.shiftIndexesBefore) {
            // An index is dropped only if the saved list lacks it; when the snapshot has no such
            // list, neither index is touched.
            const QSet<QString> kept(before->begin(), before->end());
            for (const char *index : {"idx_data_table_year", "idx_summary_data_table_year"})
                if (!kept.contains(QLatin1String(index)))
                    tx.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
        }
        tx.rawDelete(QStringLiteral("DELETE FROM \"data\" WHERE table_id = ?"), {t});
        tx.rawDelete(QStringLiteral("DELETE FROM summary_data WHERE table_id = ?"), {t});
        for (const char *table : {"data", "summary_data"}) {
            const auto &stream = std::strcmp(table, "data") == 0 ? fileEntry.dataStream : fileEntry.summaryStream;
            // A missing stream is an error and not an empty table: an empty table has a file
            // without lines. The exception ends the transaction in which the rows above were
            // deleted.
            if (!stream)
                throw AppError::state(QStringLiteral("Снимок повреждён: нет строк %1").arg(QLatin1String(table)));
            const QString name = *stream;
            // The name comes from the snapshot and is joined to the batch directory; a slash, a
            // backslash or a leading dot could lead out of it or to a hidden file.
            if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
                throw AppError::state(QStringLiteral("Снимок повреждён: недопустимое имя файла %1").arg(name));
            QFile in(QDir(batchDir).filePath(name));
            if (!in.open(QIODevice::ReadOnly))
                throw AppError(QStringLiteral("Нет файла снимка %1").arg(in.fileName()), AppError::Kind::Io);
            const QSet<QString> columns = columnsOf(tx, QLatin1String(table));
            SnapshotLineReader reader(in);
            QList<QByteArray> keys;
            QList<QByteArray> rowKeys;
            QString sql;
            QVariantList values;
            std::vector<SqlNumber> first;
            const char *begin = nullptr;
            const char *end = nullptr;
            while (reader.next(begin, end)) {
                if (blankLine(begin, end))
                    continue;
                // A copy of its own, since the reader's bytes hold only until its next call.
                const QByteArray line(begin, end - begin);
                // The quick reader is tried first and the JSON reader gets what it refuses; a line
                // that both refuse ends the restore.
                if (!readFlatSnapshotLine(line, rowKeys, values) && !axis_snapshot_codec::readLine(line, rowKeys, values))
                    throw AppError::state(
                        QStringLiteral("Снимок повреждён: строка %1 не является объектом").arg(QLatin1String(table)));
                // The statement depends on the keys alone, so it is built again only when they
                // differ from those of the line before, in content or in order.
                if (rowKeys != keys) {
                    keys = rowKeys;
                    QStringList names;
                    for (const QByteArray &k : keys)
                        names.append(QString::fromUtf8(k));
                    sql = insertSql(QStringLiteral("INSERT"), QLatin1String(table), names, columns);
                }
                // A line without keys has no column to insert and is passed over.
                if (keys.isEmpty())
                    continue;
                // The row is kept here as numbers because its line has already left the reader
                // when executeNumbers asks for a first row.
                first.assign(size_t(keys.size()), SqlNumber{});
                bool numeric = true;
                for (qsizetype i = 0; i < values.size() && numeric; ++i) {
                    const QVariant &v = values[i];
                    switch (v.metaType().id()) {
                    case QMetaType::UnknownType:
                    case QMetaType::Nullptr:
                        first[size_t(i)].type = SqlNumber::Type::null;
                        break;
                    case QMetaType::LongLong:
                        first[size_t(i)] = {SqlNumber::Type::integer, v.toLongLong(), 0.0, {}};
                        break;
                    case QMetaType::Double:
                        first[size_t(i)] = {SqlNumber::Type::real, 0, v.toDouble(), {}};
                        break;
                    default:
                        // Text does not fit into SqlNumber as used here, so this one row is
                        // inserted from its variants below.
                        numeric = false;
                    }
                }
                // After a row with text the outer loop goes on with the next line, which may start
                // a run of numeric rows again.
                if (!numeric) {
                    tx.rawInsert(sql, values);
                    continue;
                }
                // This row and every following one of the same keys and of
                // numbers only go through one prepared statement.
                bool firstGiven = false;
                tx.executeNumbers(sql, int(keys.size()), [&](SqlNumber *out) {
                    // The first row asked for is the one parsed above; those after it are read
                    // straight from the file.
                    if (!firstGiven) {
                        std::copy(first.begin(), first.end(), out);
                        firstGiven = true;
                        return true;
                    }
                    while (reader.next(begin, end)) {
                        if (blankLine(begin, end))
                            continue;
                        if (readNumberLine(begin, end, keys, out))
                            return true;
                        // This line has been taken from the reader but not stored. Put back, it
                        // comes first in the outer loop and is read the general way; without this
                        // the row would be lost.
                        reader.putBack();
                        return false;
                    }
                    return false;
                });
            }
        }
    });
}

// Restores the main database first and then each file, every one in its own transaction. Each part
// can be repeated with the same result, so a restore that was cut off may be run again from the
// start.
void TableAxisMutationApplier::restoreAll(const QString &id, const axis_snapshot_codec::Snapshot &snapshot, qint64 tableId)
{
    _main.transaction([&](LocalDatabase &tx) { restoreSchemaSnapshot(tx, snapshot, tableId); });
    const QString dir = _journal.batchDir(id);
    for (const axis_snapshot_codec::UserDataFile &entry : snapshot.userData) {
        if (!entry.file)
            continue;
        const QString fileName = *entry.file;
        // A recorded file that is no longer in the directory is passed over, not opened.
        if (!userDataFileNames().contains(fileName))
            continue;
        auto db = openUserData(fileName);
        try {
            restoreUserDataFile(*db, dir, entry, tableId);
        } catch (...) {
            db->close();
            throw;
        }
        db->close();
    }
}

// Undoes a batch whose status is applied. Whatever can refuse the rollback, from the status to the
// fit of the snapshot, is checked before the marker is written, so a refusal leaves no trace to be
// settled later.
void TableAxisMutationApplier::rollback(const QString &id)
{
    auto loaded = _journal.loadBatch(id);
    if (!loaded)
        throw AppError::state(QStringLiteral("Batch %1 не найден").arg(id));
    AxisMutationBatch batch = std::move(*loaded);
    if (batch.meta.status != AxisMutationBatchStatus::applied)
        throw AppError::state(QStringLiteral("Откат возможен только для applied batch"));
    bindLiveIds(batch);
    std::optional<JsonHolder> snapshot = batch.snapshotBefore;
    // The snapshot kept in the batch is preferred, and the separately saved one is read only when
    // the batch holds none.
    if (!snapshot)
        snapshot = _journal.loadSnapshot(id);
    if (!snapshot)
        throw AppError::state(QStringLiteral("Нет snapshot_before для отката %1").arg(id));
    const axis_snapshot_codec::Snapshot decoded = axis_snapshot_codec::fromJson(**snapshot);
    checkSnapshotFits(decoded, batch.meta.tableId);
    writeMarker(id, QStringLiteral("rollback"));
    // An exception from here leaves the marker and the status applied in place, which is the state
    // recoverInterrupted completes.
    restoreAll(id, decoded, batch.meta.tableId);
    // Changed only after the restore, so a run stopped in between still counts as an applied batch
    // with a rollback under way.
    batch.meta.status = AxisMutationBatchStatus::rolledBack;
    _journal.saveBatch(batch);
    removeMarker(id);
    AppLogger::instance().info(QStringLiteral("Откатан axis mutation batch %1").arg(id), kTag);
}

// Goes through the batch directories and settles each readable marker that belongs to this main
// database. Returns the names of the batches settled, including those where only the marker was
// left to remove.
QStringList TableAxisMutationApplier::recoverInterrupted()
{
    QStringList settled;
    const QDir root(_journal.mutationsRoot());
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString markerPath = QDir(root.filePath(name)).filePath(QStringLiteral("pending.json"));
        if (!QFileInfo::exists(markerPath))
            continue;
        QFile f(markerPath);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const std::optional<axis_snapshot_codec::Marker> marker = axis_snapshot_codec::markerFromText(f.readAll());
        if (!marker)
            continue;
        f.close();
        // A marker made for another main database stays where it is, for a run that works on that
        // one.
        if (QFileInfo(marker->mainDatabase).canonicalFilePath() != QFileInfo(_main.path()).canonicalFilePath())
            continue;
        const QString &action = marker->action;
        auto batch = _journal.loadBatch(name);
        if (!batch) {
            removeMarker(name);
            continue;
        }
        const auto snapshot = batch->snapshotBefore ? batch->snapshotBefore : _journal.loadSnapshot(name);
        // An interrupted apply has not saved its live ids into the batch yet, so the id is asked
        // of the snapshot, which was taken after they were bound; the batch's own id is passed
        // along with it.
        const qint64 tableId =
            snapshot ? axis_snapshot_codec::tableIdOf(**snapshot, batch->meta.tableId) : batch->meta.tableId;
        // An apply that did not reach its final status is undone, and a rollback that did not is
        // finished; both come down to the same restore. In the other combinations, such as a
        // marked apply whose status is already applied, the work was complete and just the marker
        // remains.
        if (action == QLatin1String("apply") && batch->meta.status != AxisMutationBatchStatus::applied && snapshot) {
            restoreAll(name, axis_snapshot_codec::fromJson(**snapshot), tableId);
            AppLogger::instance().warning(QStringLiteral("Прерванный apply batch %1 отменён по снимку").arg(name), kTag);
        } else if (action == QLatin1String("rollback") && batch->meta.status == AxisMutationBatchStatus::applied && snapshot) {
            restoreAll(name, axis_snapshot_codec::fromJson(**snapshot), tableId);
            // Saved before the marker is removed, so a further interruption finds the batch still
            // marked and repeats this step or sees that it is done.
            batch->meta.status = AxisMutationBatchStatus::rolledBack;
            _journal.saveBatch(*batch);
            AppLogger::instance().warning(QStringLiteral("Прерванный откат batch %1 завершён").arg(name), kTag);
        }
        removeMarker(name);
        settled.append(name);
    }
    return settled;
}
