#include "dumptool/mdb_access_engine.h"

#include "dumptool/dump_text.h"
#include "dumptool/libmdb_output.h"

#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" {
#include <mdbtools.h>
}

namespace dumptool {

namespace {

const QString kEngineError = QStringLiteral("EMdbError");

struct MdbTypeKind {
    int mdbType;
    int kind;
};

const MdbTypeKind kKinds[] = {
    {MDB_BOOL, FieldKind::Boolean},  {MDB_BYTE, FieldKind::Smallint},  {MDB_INT, FieldKind::Smallint},
    {MDB_LONGINT, FieldKind::Integer}, {MDB_MONEY, FieldKind::Currency}, {MDB_FLOAT, FieldKind::Float},
    {MDB_DOUBLE, FieldKind::Float},  {MDB_DATETIME, FieldKind::DateTime}, {MDB_BINARY, FieldKind::VarBytes},
    {MDB_TEXT, FieldKind::String},   {MDB_OLE, FieldKind::Blob},        {MDB_MEMO, FieldKind::Memo},
    {MDB_REPID, FieldKind::Guid},    {MDB_NUMERIC, FieldKind::Bcd},
};

// The file must start like a Jet database; libmdb itself only complains on
// its own console for files it cannot read.
bool looksLikeJetFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(32);
    if (head.size() < 20)
        return false;
    const QByteArray magic = head.mid(4, 15);
    return magic == QByteArray("Standard Jet DB") || magic == QByteArray("Standard ACE DB");
}

// A page that libmdb could not read leaves a table or the catalogue short
// without any error of its own; it only says so on its console.
void failWhenReadPastEnd(const QString &path)
{
    LibmdbOutputGuard *guard = LibmdbOutputGuard::active();
    if (guard && guard->takePagesPastEnd() > 0)
        throw DumpError(kEngineError,
                        QStringLiteral("Файл базы %1 обрезан: страницы за концом файла не прочитаны").arg(path));
}

QString takeGString(char *s)
{
    if (!s)
        return {};
    QString out = QString::fromUtf8(s);
    g_free(s);
    return out;
}

// Converts an OLE automation date (days since 1899-12-30, the fraction being
// the time of day even for negative days) into its parts, rounding to whole
// milliseconds as the legacy engine did.
LegacyDateTime splitOleDate(double value)
{
    LegacyDateTime out;
    double days = std::trunc(value);
    qint64 ms = qint64(std::llround(std::fabs(value - days) * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    out.year = date.year();
    out.month = date.month();
    out.day = date.day();
    out.hour = int(ms / 3600000);
    out.minute = int(ms / 60000 % 60);
    out.second = int(ms / 1000 % 60);
    out.millisecond = int(ms % 1000);
    return out;
}

// libmdb walks a table's data pages through the usage map of its definition
// page without looking at it: a damaged definition leaves the map empty (a
// null pointer it then reads), of a kind it does not know (it warns and stops)
// or pointing at map pages past the end of the file (it ends the process).
// The map is checked here before the first row is fetched.
bool usageMapIsReadable(const MdbHandle *mdb, const MdbTableDef *table, const QString &path)
{
    const unsigned char *map = table->usage_map;
    const size_t size = table->map_sz;
    if (!map || size < 5)
        return false;
    if (map[0] == 0)
        return true; // an inline bitmap: libmdb stays within its size
    if (map[0] != 1)
        return false;
    const qint64 pageSize = qint64(mdb->fmt->pg_size);
    const qint64 pages = pageSize > 0 ? QFileInfo(path).size() / pageSize : 0;
    for (size_t at = 1; at + 4 <= size; at += 4) {
        const quint32 page = quint32(map[at]) | quint32(map[at + 1]) << 8 | quint32(map[at + 2]) << 16
                             | quint32(map[at + 3]) << 24;
        if (page != 0 && qint64(page) >= pages)
            return false;
    }
    return true;
}

class MdbRows : public LegacyAccessRows {
public:
    MdbRows(MdbHandle *mdb, MdbTableDef *table, QString path) : _mdb(mdb), _table(table), _path(std::move(path))
    {
        // A damaged definition page stops the column reader part way: only
        // the columns it really read exist, whatever the table's count says.
        GPtrArray *columns = mdb_read_columns(_table);
        const bool columnsRead = columns && _table->columns && _table->columns->len == _table->num_cols;
        if (!columnsRead || !usageMapIsReadable(_mdb, _table, _path)) {
            const QString name = QString::fromUtf8(_table->name);
            mdb_free_tabledef(_table);
            failWhenReadPastEnd(_path);
            throw DumpError(kEngineError, columnsRead
                                              ? QStringLiteral("Таблица %1: повреждена карта страниц таблицы").arg(name)
                                              : QStringLiteral("Таблица %1: не удалось прочитать описание столбцов").arg(name));
        }
        mdb_rewind_table(_table);
        _fields.resize(MDB_MAX_COLS);
        for (unsigned i = 0; i < _table->num_cols; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(_table->columns, i));
            _columns.push_back(col);
            _names << QString::fromUtf8(col->name);
            _kinds.push_back(fieldKindOfMdbType(col->col_type, col->is_long_auto));
        }
        _byColumn.assign(_columns.size(), -1);
        failWhenReadPastEnd(_path);
    }

    ~MdbRows() override { mdb_free_tabledef(_table); }

    int fieldCount() const override { return int(_columns.size()); }
    QString fieldName(int field) const override { return _names.at(field); }
    int fieldKind(int field) const override { return _kinds[size_t(field)]; }

    bool next() override
    {
        if (!mdb_fetch_row(_table)) {
            failWhenReadPastEnd(_path);
            if (_rowsRead != qint64(_table->num_rows))
                throw DumpError(kEngineError, QStringLiteral("Таблица %1: прочитано строк %2 из %3")
                                                  .arg(QString::fromUtf8(_table->name))
                                                  .arg(_rowsRead)
                                                  .arg(_table->num_rows));
            return false;
        }
        ++_rowsRead;
        // libmdb reports a null and an empty text alike through its bound
        // values; cracking the current row again gives the real null flags.
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(_mdb, int(_table->cur_row) - 1, &start, &size) != 0)
            throw rowError();
        // libmdb fills an entry for every column of the table, whatever the
        // count it returns: a row written before a column was added has
        // fewer stored columns (the missing ones read as null), one written
        // before a column was dropped has more.
        if (mdb_crack_row(_table, start & 0x1fff, size, _fields.data()) < 0)
            throw rowError();
        std::fill(_byColumn.begin(), _byColumn.end(), -1);
        const int pageSize = int(_mdb->fmt->pg_size);
        for (size_t i = 0; i < _columns.size(); ++i) {
            const MdbField &f = _fields[i];
            if (f.colnum < 0 || size_t(f.colnum) >= _byColumn.size())
                throw rowError();
            // A damaged row can give any start and size: nothing is read
            // outside the page.
            if (!f.is_null && (f.start < 0 || f.siz < 0 || f.start > pageSize || f.siz > pageSize - f.start))
                throw rowError();
            _byColumn[size_t(f.colnum)] = int(i);
        }
        for (int v : _byColumn)
            if (v < 0)
                throw rowError();
        return true;
    }

    bool isNull(int field) const override
    {
        const MdbField &f = fieldOf(field);
        if (_columns[size_t(field)]->col_type == MDB_BOOL)
            return false; // a Yes/No column keeps its value in the null mask
        return f.is_null;
    }

    qint32 asInt32(int field) const override
    {
        switch (_columns[size_t(field)]->col_type) {
        case MDB_BYTE: return mdb_get_byte(_mdb->pg_buf, sized(field, 1).start);
        case MDB_INT: return qint16(mdb_get_int16(_mdb->pg_buf, sized(field, 2).start));
        case MDB_LONGINT: return qint32(mdb_get_int32(_mdb->pg_buf, sized(field, 4).start));
        case MDB_BOOL: return asBool(field) ? 1 : 0;
        default: return qint32(std::lround(asDouble(field)));
        }
    }

    bool asBool(int field) const override { return !fieldOf(field).is_null; }

    double asDouble(int field) const override
    {
        MdbColumn *col = _columns[size_t(field)];
        switch (col->col_type) {
        case MDB_FLOAT: return double(mdb_get_single(_mdb->pg_buf, sized(field, 4).start));
        case MDB_DOUBLE:
        case MDB_DATETIME: return mdb_get_double(_mdb->pg_buf, sized(field, 8).start);
        case MDB_MONEY: return parseNumber(takeGString(mdb_money_to_string(_mdb, sized(field, 8).start)), field);
        case MDB_NUMERIC:
            return parseNumber(
                takeGString(mdb_numeric_to_string(_mdb, sized(field, 17).start, col->col_scale, col->col_prec)), field);
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_BOOL: return asInt32(field);
        default: return parseNumber(asText(field), field);
        }
    }

    LegacyDateTime asDateTime(int field) const override { return splitOleDate(asDouble(field)); }

    QString asText(int field) const override
    {
        const MdbField &f = fieldOf(field);
        MdbColumn *col = _columns[size_t(field)];
        switch (col->col_type) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT: return QString::number(asInt32(field));
        case MDB_MONEY: return takeGString(mdb_money_to_string(_mdb, sized(field, 8).start));
        case MDB_NUMERIC:
            return takeGString(mdb_numeric_to_string(_mdb, sized(field, 17).start, col->col_scale, col->col_prec));
        default: break;
        }
        if (col->col_type == MDB_TEXT)
            return decodeText(reinterpret_cast<const char *>(_mdb->pg_buf) + f.start, size_t(f.siz));
        if (col->col_type == MDB_MEMO)
            return memoText(f);
        if (col->col_type == MDB_REPID && f.siz < 16)
            throw DumpError(kEngineError, QStringLiteral("Не удалось прочитать поле %1").arg(_names.at(field)));
        char *s = mdb_col_to_string(_mdb, _mdb->pg_buf, f.start, col->col_type, f.siz);
        if (!s)
            throw DumpError(kEngineError, QStringLiteral("Не удалось прочитать поле %1").arg(_names.at(field)));
        return takeGString(s);
    }

private:
    const MdbField &fieldOf(int field) const { return _fields[size_t(_byColumn[size_t(field)])]; }

    // The field, when it holds at least the bytes its type is read from.
    const MdbField &sized(int field, int bytes) const
    {
        const MdbField &f = fieldOf(field);
        if (f.siz < bytes)
            throw DumpError(kEngineError, QStringLiteral("Не удалось прочитать поле %1").arg(_names.at(field)));
        return f;
    }

    // Converts the stored bytes themselves, from their start and length, so
    // that a U+0000 inside a value does not end it (libmdb hands back
    // C strings). The code page is libmdb's, chosen from the file header.
    QString decodeText(const char *bytes, size_t length) const
    {
        if (length == 0)
            return {};
        if (!IS_JET3(_mdb))
            return decodeJet4Text(QByteArrayView(bytes, qsizetype(length)));
        // At most three UTF-8 bytes for each stored byte, and the end mark.
        std::vector<char> out(length * 3 + 8);
        const int n = mdb_unicode2ascii(_mdb, bytes, length, out.data(), out.size() - 1);
        if (n < 0)
            throw DumpError(kEngineError, QStringLiteral("Не удалось преобразовать текст"));
        return QString::fromUtf8(out.data(), std::min<qsizetype>(n, qsizetype(out.size() - 1)));
    }

    // A memo keeps its text in the row (inline), in one long-value row, or
    // in a chain of them. The chain is followed only as far as the length
    // the memo declares, and never round in a circle.
    QString memoText(const MdbField &f) const
    {
        constexpr int kOverhead = 12;
        if (f.siz < kOverhead)
            return {};
        const quint32 header = quint32(mdb_get_int32(_mdb->pg_buf, f.start));
        const quint32 declared = header & 0x3fffffffu;
        const char *page = reinterpret_cast<const char *>(_mdb->pg_buf);
        if (header & 0x80000000u)
            return decodeText(page + f.start + kOverhead, size_t(f.siz - kOverhead));
        qint32 pgRow = qint32(mdb_get_int32(_mdb->pg_buf, f.start + 4));
        if (header & 0x40000000u) {
            void *buf = nullptr;
            int off = 0;
            size_t len = 0;
            if (mdb_find_pg_row(_mdb, pgRow, &buf, &off, &len) != 0)
                throw memoError();
            len = std::min<size_t>(len, declared);
            return decodeText(static_cast<const char *>(buf) + off, len);
        }
        if ((header & 0xff000000u) != 0)
            throw memoError();
        QByteArray bytes;
        std::vector<qint32> visited;
        while (pgRow != 0 && quint32(bytes.size()) < declared) {
            if (std::find(visited.begin(), visited.end(), pgRow) != visited.end())
                throw memoError();
            visited.push_back(pgRow);
            void *buf = nullptr;
            int off = 0;
            size_t len = 0;
            if (mdb_find_pg_row(_mdb, pgRow, &buf, &off, &len) != 0 || len < 4)
                throw memoError();
            const char *row = static_cast<const char *>(buf) + off;
            const size_t take = std::min<size_t>(len - 4, size_t(declared) - size_t(bytes.size()));
            bytes.append(row + 4, qsizetype(take));
            pgRow = qint32(mdb_get_int32(const_cast<char *>(row), 0));
        }
        return decodeText(bytes.constData(), size_t(bytes.size()));
    }

    DumpError memoError() const
    {
        return DumpError(kEngineError, QStringLiteral("Таблица %1: поле-примечание строки %2 повреждено")
                                           .arg(QString::fromUtf8(_table->name))
                                           .arg(_rowsRead));
    }

    double parseNumber(const QString &text, int field) const
    {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (!ok)
            throw DumpError(QStringLiteral("EConvertError"),
                            QStringLiteral("'%1' is not a valid floating point value (%2)").arg(text, _names.at(field)));
        return v;
    }

    DumpError rowError() const
    {
        return DumpError(kEngineError, QStringLiteral("Таблица %1: строка %2 не читается целиком")
                                           .arg(QString::fromUtf8(_table->name))
                                           .arg(_rowsRead));
    }

    MdbHandle *_mdb;
    MdbTableDef *_table;
    QString _path;
    std::vector<MdbColumn *> _columns;
    QStringList _names;
    std::vector<int> _kinds;
    std::vector<MdbField> _fields;
    std::vector<int> _byColumn;
    qint64 _rowsRead = 0;
};

// The catalogue is read here rather than by libmdb: its reader also decodes
// every object's property blob, and on a damaged blob it spends minutes
// printing warnings. The names, kinds and pages are all the dump needs.
// The rows of MSysObjects are read like any table's, so a catalogue that
// ends early (its pages cut off) fails the open instead of hiding tables.
void readCatalogue(MdbHandle *mdb, const QString &path)
{
    MdbCatalogEntry *objects = g_new0(MdbCatalogEntry, 1);
    objects->mdb = mdb;
    objects->object_type = MDB_TABLE;
    objects->table_pg = 2;
    qstrncpy(objects->object_name, "MSysObjects", sizeof objects->object_name);
    const auto freeObjects = qScopeGuard([objects] { g_free(objects); });
    MdbTableDef *table = mdb_read_table(objects);
    if (!table) {
        failWhenReadPastEnd(path);
        throw DumpError(kEngineError, QStringLiteral("Не удалось прочитать каталог базы '%1'.").arg(path));
    }
    if (table->num_cols > MDB_MAX_COLS) {
        mdb_free_tabledef(table);
        throw DumpError(kEngineError, QStringLiteral("Не удалось прочитать каталог базы '%1'.").arg(path));
    }
    MdbRows rows(mdb, table, path);
    auto field = [&rows, &path](const char *name) {
        for (int i = 0; i < rows.fieldCount(); ++i)
            if (rows.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        throw DumpError(kEngineError, QStringLiteral("Не удалось прочитать каталог базы '%1'.").arg(path));
    };
    const int id = field("Id");
    const int name = field("Name");
    const int type = field("Type");
    const int flags = field("Flags");
    mdb_free_catalog(mdb);
    mdb->catalog = g_ptr_array_new();
    mdb->num_catalog = 0;
    while (rows.next()) {
        MdbCatalogEntry *entry = g_new0(MdbCatalogEntry, 1);
        entry->mdb = mdb;
        const QByteArray utf8 = rows.isNull(name) ? QByteArray() : rows.asText(name).toUtf8();
        qstrncpy(entry->object_name, utf8.constData(), sizeof entry->object_name);
        entry->object_type = rows.isNull(type) ? -1 : (rows.asInt32(type) & 0x7f);
        entry->table_pg = rows.isNull(id) ? 0 : (quint32(rows.asInt32(id)) & 0x00ffffffu);
        entry->flags = rows.isNull(flags) ? 0 : rows.asInt32(flags);
        g_ptr_array_add(mdb->catalog, entry);
        ++mdb->num_catalog;
    }
}

class MdbDatabase : public LegacyAccessDatabase {
public:
    MdbDatabase(MdbHandle *mdb, QString path) : _mdb(mdb), _path(std::move(path)) {}
    ~MdbDatabase() override { mdb_close(_mdb); }

    QStringList tableNames() override
    {
        QStringList names;
        for (MdbCatalogEntry *e : entries())
            names << QString::fromUtf8(e->object_name);
        return names;
    }

    bool tableExists(const QString &name) override { return find(name) != nullptr; }

    std::unique_ptr<LegacyAccessRows> selectAll(const QString &tableName) override
    {
        MdbCatalogEntry *entry = find(tableName);
        if (!entry)
            throw DumpError(kEngineError, QStringLiteral("Таблица не найдена: %1").arg(tableName));
        MdbTableDef *table = mdb_read_table(entry);
        if (!table) {
            failWhenReadPastEnd(_path);
            throw DumpError(kEngineError, QStringLiteral("Не удалось открыть таблицу %1").arg(tableName));
        }
        // libmdb cracks a row into an array of this many entries.
        if (table->num_cols > MDB_MAX_COLS) {
            const unsigned cols = table->num_cols;
            mdb_free_tabledef(table);
            throw DumpError(kEngineError, QStringLiteral("Таблица %1: столбцов %2, больше %3 не бывает")
                                              .arg(tableName).arg(cols).arg(MDB_MAX_COLS));
        }
        return std::make_unique<MdbRows>(_mdb, table, _path);
    }

private:
    std::vector<MdbCatalogEntry *> entries()
    {
        std::vector<MdbCatalogEntry *> out;
        for (unsigned i = 0; i < _mdb->num_catalog; ++i) {
            auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(_mdb->catalog, i));
            if (e->object_type == MDB_TABLE && !mdb_is_system_table(e))
                out.push_back(e);
        }
        return out;
    }

    MdbCatalogEntry *find(const QString &name)
    {
        for (MdbCatalogEntry *e : entries())
            if (QString::compare(QString::fromUtf8(e->object_name), name, Qt::CaseInsensitive) == 0)
                return e;
        return nullptr;
    }

    MdbHandle *_mdb;
    QString _path;
};

} // namespace

int fieldKindOfMdbType(int mdbType, bool autoIncrement)
{
    if (mdbType == MDB_LONGINT && autoIncrement)
        return FieldKind::AutoInc;
    for (const auto &k : kKinds)
        if (k.mdbType == mdbType)
            return k.kind;
    return FieldKind::Unknown;
}

std::unique_ptr<LegacyAccessDatabase> MdbAccessEngine::open(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw DumpError(kEngineError, QStringLiteral("Could not find file '%1'.").arg(path));
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        throw DumpError(kEngineError, QStringLiteral("Cannot open file '%1': %2").arg(path, probe.errorString()));
    probe.close();
    if (!looksLikeJetFile(path))
        throw DumpError(kEngineError, QStringLiteral("Unrecognized database format '%1'.").arg(path));

    // libmdb takes the Jet 3 code page from the file header unless this
    // names one; glibc has no "CP" name for some of them (28595, 20866).
    qunsetenv("MDB_JET3_CHARSET");
    const QByteArray native = QFile::encodeName(path);
    MdbHandle *mdb = mdb_open(native.constData(), MDB_NOFLAGS);
    if (!mdb)
        throw DumpError(kEngineError, QStringLiteral("Unrecognized database format '%1'.").arg(path));
    // A database is made of whole pages; a shorter last page means the
    // file was cut, and libmdb reads such a page as if it were not there.
    if (info.size() % qint64(mdb->fmt->pg_size) != 0) {
        mdb_close(mdb);
        throw DumpError(kEngineError,
                        QStringLiteral("Файл базы %1 обрезан: размер %2 байт не кратен странице").arg(path).arg(info.size()));
    }
    try {
        readCatalogue(mdb, path);
    } catch (...) {
        mdb_close(mdb);
        throw;
    }
    return std::make_unique<MdbDatabase>(mdb, path);
}

} // namespace dumptool
