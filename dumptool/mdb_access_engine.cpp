#include "dumptool/mdb_access_engine.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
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

class MdbRows : public LegacyAccessRows {
public:
    MdbRows(MdbHandle *mdb, MdbTableDef *table) : _mdb(mdb), _table(table)
    {
        mdb_read_columns(_table);
        mdb_rewind_table(_table);
        _fields.resize(MDB_MAX_COLS);
        for (unsigned i = 0; i < _table->num_cols; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(_table->columns, i));
            _columns.push_back(col);
            _names << QString::fromUtf8(col->name);
            _kinds.push_back(fieldKindOfMdbType(col->col_type, col->is_long_auto));
        }
        _byColumn.assign(_columns.size(), -1);
    }

    ~MdbRows() override { mdb_free_tabledef(_table); }

    int fieldCount() const override { return int(_columns.size()); }
    QString fieldName(int field) const override { return _names.at(field); }
    int fieldKind(int field) const override { return _kinds[size_t(field)]; }

    bool next() override
    {
        if (!mdb_fetch_row(_table)) {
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
        const int count = mdb_crack_row(_table, start & 0x1fff, size, _fields.data());
        if (count < int(_columns.size()))
            throw rowError();
        std::fill(_byColumn.begin(), _byColumn.end(), -1);
        for (int i = 0; i < count; ++i)
            if (_fields[size_t(i)].colnum >= 0 && size_t(_fields[size_t(i)].colnum) < _byColumn.size())
                _byColumn[size_t(_fields[size_t(i)].colnum)] = i;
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
        const MdbField &f = fieldOf(field);
        switch (_columns[size_t(field)]->col_type) {
        case MDB_BYTE: return mdb_get_byte(_mdb->pg_buf, f.start);
        case MDB_INT: return qint16(mdb_get_int16(_mdb->pg_buf, f.start));
        case MDB_LONGINT: return qint32(mdb_get_int32(_mdb->pg_buf, f.start));
        case MDB_BOOL: return asBool(field) ? 1 : 0;
        default: return qint32(std::lround(asDouble(field)));
        }
    }

    bool asBool(int field) const override { return !fieldOf(field).is_null; }

    double asDouble(int field) const override
    {
        const MdbField &f = fieldOf(field);
        MdbColumn *col = _columns[size_t(field)];
        switch (col->col_type) {
        case MDB_FLOAT: return double(mdb_get_single(_mdb->pg_buf, f.start));
        case MDB_DOUBLE:
        case MDB_DATETIME: return mdb_get_double(_mdb->pg_buf, f.start);
        case MDB_MONEY: return parseNumber(takeGString(mdb_money_to_string(_mdb, f.start)), field);
        case MDB_NUMERIC:
            return parseNumber(takeGString(mdb_numeric_to_string(_mdb, f.start, col->col_scale, col->col_prec)), field);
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
        case MDB_MONEY: return takeGString(mdb_money_to_string(_mdb, f.start));
        case MDB_NUMERIC: return takeGString(mdb_numeric_to_string(_mdb, f.start, col->col_scale, col->col_prec));
        default: break;
        }
        // libmdb converts into a buffer of its bind size; size it from the
        // stored length so that no text or memo is cut short.
        size_t stored = size_t(f.siz);
        if (col->col_type == MDB_MEMO && f.siz >= 4)
            stored = size_t(mdb_get_int32(_mdb->pg_buf, f.start)) & 0x3fffffffu;
        const size_t needed = stored * 4 + 64;
        if (needed > _mdb->bind_size)
            mdb_set_bind_size(_mdb, needed);
        char *s = mdb_col_to_string(_mdb, _mdb->pg_buf, f.start, col->col_type, f.siz);
        if (!s)
            throw DumpError(kEngineError, QStringLiteral("Не удалось прочитать поле %1").arg(_names.at(field)));
        return takeGString(s);
    }

private:
    const MdbField &fieldOf(int field) const { return _fields[size_t(_byColumn[size_t(field)])]; }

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
    std::vector<MdbColumn *> _columns;
    QStringList _names;
    std::vector<int> _kinds;
    std::vector<MdbField> _fields;
    std::vector<int> _byColumn;
    qint64 _rowsRead = 0;
};

class MdbDatabase : public LegacyAccessDatabase {
public:
    explicit MdbDatabase(MdbHandle *mdb) : _mdb(mdb) {}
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
        if (!table)
            throw DumpError(kEngineError, QStringLiteral("Не удалось открыть таблицу %1").arg(tableName));
        return std::make_unique<MdbRows>(_mdb, table);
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

    const QByteArray native = QFile::encodeName(path);
    MdbHandle *mdb = mdb_open(native.constData(), MDB_NOFLAGS);
    if (!mdb)
        throw DumpError(kEngineError, QStringLiteral("Unrecognized database format '%1'.").arg(path));
    // Jet 3 text is in the code page the file's header names; libmdb takes
    // that charset from its environment when the handle is opened.
    if (mdb->f->jet_version == MDB_VER_JET3) {
        const QByteArray charset = "CP" + QByteArray::number(mdb->f->code_page ? mdb->f->code_page : 1252);
        if (qgetenv("MDB_JET3_CHARSET") != charset) {
            mdb_close(mdb);
            qputenv("MDB_JET3_CHARSET", charset);
            mdb = mdb_open(native.constData(), MDB_NOFLAGS);
            if (!mdb)
                throw DumpError(kEngineError, QStringLiteral("Unrecognized database format '%1'.").arg(path));
        }
    }
    if (!mdb_read_catalog(mdb, MDB_ANY)) {
        mdb_close(mdb);
        throw DumpError(kEngineError, QStringLiteral("Не удалось прочитать каталог базы '%1'.").arg(path));
    }
    return std::make_unique<MdbDatabase>(mdb);
}

} // namespace dumptool
