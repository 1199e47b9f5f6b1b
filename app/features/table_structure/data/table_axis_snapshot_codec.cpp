/*
 * Turns SQL rows into the JSON of a snapshot and of stored value lines, and reads both back. On
 * the way out every row passes through rowJson, whether a Builder collects it or appendLine writes
 * it; on the way in every value passes through readValue. A Builder takes setRows and addRow calls
 * first and is closed by finish, while fromJson looks the lists up again under the same key texts,
 * so a key changed on one side must change on the other. Truth values become numbers only through
 * sqlValue, which readLine applies and rowsOf does not.
 */
#include "features/table_structure/data/table_axis_snapshot_codec.h"
#include "shared/data/json.h"

namespace axis_snapshot_codec {

namespace {

// Picks the JSON form by the type held in the variant. Bytes become Base64 text with nothing
// marking them as such, so readValue returns that text as a string. A type without its own case is
// stored as its QString form.
Json valueJson(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

// The value as read, truth values kept (sqlValue binds them).
QVariant readValue(const Json &j)
{
    if (j.is_null())
        return {};
    // Must come before is_number, which is true for integers as well: read as double, a 64-bit id
    // above 2^53 would lose its last digits.
    if (j.is_number_integer())
        return QVariant(qint64(j.get<qint64>()));
    if (j.is_number())
        return j.get<double>();
    if (j.is_boolean())
        return j.get<bool>();
    if (j.is_string())
        return j.get<QString>();
    return QString::fromStdString(j.dump());
}

Json rowJson(const SqlRow &row)
{
    // Starting from an object makes a row without columns come out as {} and not null. When two
    // columns share a name, the later value replaces the earlier one.
    Json o = Json::object();
    const QStringList columns = row.columnNames();
    for (int i = 0; i < columns.size(); ++i)
        o[columns[i].toStdString()] = valueJson(row.value(i));
    return o;
}

Json rowsJson(const SqlRows &rows)
{
    // Starting from an array keeps an empty result as [], since a default Json would be written as
    // null.
    Json list = Json::array();
    for (const SqlRow &r : rows)
        list.push_back(rowJson(r));
    return list;
}

// Returns a reference into the snapshot, so the snapshot must outlive its use. The fallback is
// static because a reference to a local array would dangle.
const Json &listOf(const Json &snapshot, const char *key)
{
    static const Json empty = Json::array();
    const Json *v = json::member(snapshot, key);
    return v && v->is_array() ? *v : empty;
}

QList<Row> rowsOf(const Json &snapshot, const char *key)
{
    QList<Row> out;
    for (const Json &element : listOf(snapshot, key)) {
        Row row;
        // An element that is no object still adds a Row, so positions in the result match
        // positions in the JSON list.
        row.object = element.is_object();
        if (row.object) {
            // Keys and values grow in step; Row::value uses the index found in one list to read
            // the other.
            for (auto it = element.begin(); it != element.end(); ++it) {
                row.keys.append(QString::fromStdString(it.key()));
                row.values.append(readValue(it.value()));
            }
        }
        out.append(std::move(row));
    }
    return out;
}

std::optional<QString> textOf(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<QString>();
}

} // namespace

QVariant Row::value(const QString &key) const
{
    const qsizetype at = keys.indexOf(key);
    return at < 0 ? QVariant() : values.at(at);
}

QVariant sqlValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return qint64(value.toBool() ? 1 : 0);
    return value;
}

Snapshot fromJson(const Json &snapshot)
{
    Snapshot s;
    s.formTables = rowsOf(snapshot, "form_tables");
    s.tableRows = rowsOf(snapshot, "table_rows");
    s.tableColumns = rowsOf(snapshot, "table_columns");
    s.tableTitles = rowsOf(snapshot, "table_titles");
    s.conditions = rowsOf(snapshot, "calculation_conditions");
    s.controls = rowsOf(snapshot, "controls");
    s.indicatorFormulas = rowsOf(snapshot, "indicators_formulas");
    s.indicators = rowsOf(snapshot, "indicators");
    for (const Json &entry : listOf(snapshot, "userData")) {
        UserDataFile file;
        file.file = textOf(entry, "file");
        // A list without texts gives an engaged empty list, while a missing one stays none. For
        // example [\"a\", 5] gives just \"a\".
        if (const Json *before = json::member(entry, "shiftIndexesBefore"); before && before->is_array()) {
            QStringList names;
            for (const Json &name : *before)
                if (name.is_string())
                    names.append(name.get<QString>());
            file.shiftIndexesBefore = names;
        }
        file.dataStream = textOf(entry, "data");
        file.summaryStream = textOf(entry, "summary_data");
        s.userData.append(std::move(file));
    }
    for (const Json &f : listOf(snapshot, "userDataFiles"))
        if (f.is_string())
            s.userDataFiles.append(f.get<QString>());
    s.mainDatabase = textOf(snapshot, "mainDatabase");
    return s;
}

qint64 tableIdOf(const Json &snapshot, qint64 fallback)
{
    return json::readInt(snapshot, "tableId", fallback);
}

Builder::Builder() : _snapshot(Json::object()) {}

void Builder::setRows(const char *key, const SqlRows &rows)
{
    (*_snapshot)[key] = rowsJson(rows);
}

void Builder::addRow(const char *key, const SqlRow &row)
{
    // Indexing creates a null entry for a new key, which the check below turns into an array.
    Json &list = (*_snapshot)[key];
    if (!list.is_array())
        list = Json::array();
    list.push_back(rowJson(row));
}

JsonHolder Builder::finish(const QList<WrittenUserDataFile> &files, const QString &mainDatabase, qint64 tableId)
{
    // The row counts written below are not read back by fromJson.
    Json &s = *_snapshot;
    Json userData = Json::array();
    Json fileNames = Json::array();
    for (const WrittenUserDataFile &f : files) {
        Json entry = Json::object();
        entry["file"] = f.file;
        entry["data"] = f.dataStream;
        entry["dataRows"] = f.dataRows;
        entry["summary_data"] = f.summaryStream;
        entry["summary_dataRows"] = f.summaryRows;
        Json indexes = Json::array();
        for (const QString &name : f.shiftIndexesBefore)
            indexes.push_back(name);
        entry["shiftIndexesBefore"] = indexes;
        userData.push_back(entry);
        fileNames.push_back(f.file);
    }
    s["userData"] = userData;
    s["userDataFiles"] = fileNames;
    s["mainDatabase"] = mainDatabase;
    s["tableId"] = tableId;
    // The holder is moved out, so finish is the last call on a Builder.
    return std::move(_snapshot);
}

void appendLine(QByteArray &buffer, const SqlRow &row)
{
    // The indent of -1 keeps the row on one line, and line breaks inside texts are escaped, so the
    // newline added below ends exactly one row. Invalid UTF-8 is replaced instead of making dump
    // throw.
    const auto text = rowJson(row).dump(-1, ' ', false, Json::error_handler_t::replace);
    buffer.append(text.data(), qsizetype(text.size()));
    buffer.append('\n');
}

bool readLine(const QByteArray &line, QList<QByteArray> &keys, QVariantList &values)
{
    // The output lists are cleared only after the parse and the object check, so a rejected line
    // leaves the caller's lists as they were.
    const Json row = json::parse(line);
    if (!row.is_object())
        return false;
    keys.clear();
    values.clear();
    for (auto it = row.begin(); it != row.end(); ++it) {
        keys.append(QByteArray::fromStdString(it.key()));
        values.append(sqlValue(readValue(it.value())));
    }
    return true;
}

QByteArray markerText(const Marker &marker)
{
    Json m = Json::object();
    m["action"] = marker.action;
    m["mainDatabase"] = marker.mainDatabase;
    return json::dumpIndented(m);
}

std::optional<Marker> markerFromText(const QByteArray &text)
{
    Json m;
    // Unlike readLine, which lets a parse error through, this turns it into none.
    try {
        m = json::parse(text);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return Marker{json::readString(m, "action"), json::readString(m, "mainDatabase")};
}

} // namespace axis_snapshot_codec
