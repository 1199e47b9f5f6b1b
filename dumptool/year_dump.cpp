/*
 * Turns a year's folder of Access databases into a folder of JSON files plus a manifest.
 * dumpYearDirectory runs it all: it dumps the main database, one file per user table, then the
 * accepted data databases, and writes the manifest last. Table contents pass through
 * writeRowsAsJson, which pulls rows from the engine's cursor and hands each value to
 * writeFieldValue. Output goes through JsonFile, which replaces its target only on commit. A value
 * that cannot be read costs a warning and a null, while other failures are thrown and stop the
 * run.
 */
#include "dumptool/year_dump.h"

#include "dumptool/dump_text.h"

#include <QCollator>
#include <QHash>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace dumptool {

namespace {

const QString kFileError = QStringLiteral("EFCreateError");
const QString kCatalogueError = QStringLiteral("EDatabaseError");
const QString kNonFiniteError = QStringLiteral("ENonFiniteNumber");

QString nonFiniteName(double value)
{
    // NaN has to be tested first: NaN < 0 is false, so the line below would report it as +Inf.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("+Inf");
}

// Text for the warnings only. It gives the file name without its folder, so table Data of
// /y/data3.mdb reads: таблица «Data» базы data3.mdb.
QString tableOf(const QString &table, const QString &databasePath)
{
    return QStringLiteral("таблица «%1» базы %2").arg(table, QFileInfo(databasePath).fileName());
}

// Streams a file through a buffer into "<name>.partial"; the file replaces
// the old one only when it was written whole. No sync to disk: the staging
// files live only until the import has read them.
class JsonFile {
public:
    explicit JsonFile(const QString &path) : _path(path), _file(path + QStringLiteral(".partial"))
    {
        if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw DumpError(kFileError, QStringLiteral("Cannot create file \"%1\". %2").arg(path, _file.errorString()));
        _buffer.reserve(kFlushAt + 4096);
    }
    ~JsonFile()
    {
        // Still open means commit() was not reached or its flush threw, so the partial file is
        // dropped and the old target stays as it was. After commit() has closed the file there is
        // nothing to undo here.
        if (_file.isOpen()) {
            _file.close();
            _file.remove();
        }
    }
    QByteArray &buffer() { return _buffer; }
    void maybeFlush()
    {
        if (_buffer.size() >= kFlushAt)
            flush();
    }
    // Must be the last call on the object. Without it the destructor discards everything written.
    void commit()
    {
        flush();
        _file.close();
        // QFile buffers writes itself, so a full disk may show only when close() pushes out the
        // rest. Checking here, before the old file is removed, keeps that file if the new one is
        // incomplete.
        if (_file.error() != QFileDevice::NoError)
            throw DumpError(kFileError, QStringLiteral("Cannot write file \"%1\". %2").arg(_path, _file.errorString()));
        // QFile::rename refuses to overwrite an existing file, so the old one has to go first. A
        // missing old file is no error, and the result is therefore not looked at.
        QFile::remove(_path);
        if (!_file.rename(_path))
            throw DumpError(kFileError, QStringLiteral("Cannot write file \"%1\". %2").arg(_path, _file.errorString()));
    }

private:
    void flush()
    {
        // A short write counts as a failure too, not only the -1 of an outright error.
        if (_file.write(_buffer) != _buffer.size())
            throw DumpError(kFileError, QStringLiteral("Cannot write file \"%1\". %2").arg(_file.fileName(), _file.errorString()));
        _buffer.clear();
    }
    // 65536 bytes. It is a threshold, not a limit: writeRowsAsJson asks for a flush only between
    // rows, so one long row can take the buffer well past it.
    static constexpr qsizetype kFlushAt = 1 << 16;
    QString _path;
    QFile _file;
    QByteArray _buffer;
};

bool startsWithMSys(const QString &name)
{
    return name.left(4).toLatin1().toLower() == "msys";
}

// Finds a file in a directory by name without regard to case: the legacy
// years come from file systems that ignore case.
QString findFileIgnoringCase(const QString &dir, const QString &name)
{
    // The exact spelling is tried first, so it wins where a case-sensitive file system holds
    // several spellings of the name. Otherwise the first match in the listing is taken, and an
    // empty string means none was found.
    const QString exact = QDir(dir).filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(dir).filePath(e);
    return {};
}

QString fullPath(const QString &path)
{
    // Works on the text of the path, so the folder need not exist yet. With /w as the current
    // directory, year/../out becomes /w/out.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

bool ensureDirectoryTree(const QString &path)
{
    if (path.isEmpty())
        return true;
    QFileInfo info(path);
    if (info.isDir())
        return true;
    QDir().mkpath(path);
    // Asks the disk again through a new QFileInfo, because info may still hold the answer cached
    // before mkpath ran.
    return QFileInfo(path).isDir();
}

YearDump::YearDump(LegacyAccessEngine &engine, LogSink log) : _engine(engine), _log(std::move(log)) {}

// Appends exactly one JSON value to out, whatever happens while reading it. The caller has already
// written the key, so leaving without a value would break the document.
void YearDump::writeFieldValue(QByteArray &out, LegacyAccessRows &rows, int field, const QString &table,
                               qint64 rowNumber)
{
    const int kind = rows.fieldKind(field);
    if (rows.isNull(field)) {
        out += "null";
        return;
    }
    // The value's text is complete before any of it is written.
    QByteArray text;
    try {
        switch (kind) {
        case FieldKind::Smallint:
        case FieldKind::Integer:
        case FieldKind::Word:
        case FieldKind::AutoInc: text = QByteArray::number(rows.asInt32(field)); break;
        // Booleans are written as the numbers 1 and 0, not as JSON true and false.
        case FieldKind::Boolean: text = rows.asBool(field) ? "1" : "0"; break;
        case FieldKind::Float:
        case FieldKind::Currency:
        case FieldKind::Bcd: {
            // Written as null, the value is lost: the warning says where.
            const double value = rows.asDouble(field);
            // JSON has no spelling for NaN or infinity. The throw is caught by the handler below,
            // which logs the table and row and writes null.
            if (!std::isfinite(value))
                throw DumpError(kNonFiniteError, QStringLiteral("значение %1 не записывается в JSON, записан null (%2, "
                                                                "строка %3)")
                                                     .arg(nonFiniteName(value), table)
                                                     .arg(rowNumber));
            text = formatJsonFloat(value);
            break;
        }
        case FieldKind::Date: text = '"' + formatJsonDate(rows.asDateTime(field)) + '"'; break;
        case FieldKind::Time: text = '"' + formatJsonTime(rows.asDateTime(field)) + '"'; break;
        case FieldKind::DateTime: text = '"' + formatJsonDateTime(rows.asDateTime(field)) + '"'; break;
        case FieldKind::Bytes:
        case FieldKind::VarBytes:
        case FieldKind::Blob:
        case FieldKind::Graphic:
        case FieldKind::ParadoxOle:
        case FieldKind::DBaseOle:
        // Binary contents are not dumped: a filled field gives the same null as an empty one,
        // without a warning.
        case FieldKind::TypedBinary: text = "null"; break;
        // Strings, memos, GUIDs and kinds not listed above are all written as escaped text.
        default: text = '"' + jsonEscape(rows.asText(field)) + '"'; break;
        }
    } catch (const DumpError &e) {
        _log(QStringLiteral("WARN json field %1 dt=%2 %3: %4").arg(rows.fieldName(field)).arg(kind).arg(e.className(), e.message()));
        text = "null";
    } catch (const std::exception &e) {
        _log(QStringLiteral("WARN json field %1 dt=%2 %3: %4")
                 .arg(rows.fieldName(field))
                 .arg(kind)
                 .arg(QStringLiteral("Exception"), QString::fromUtf8(e.what())));
        text = "null";
    }
    out += text;
}

void YearDump::writeRowsAsJson(LegacyAccessRows &rows, const QString &filePath, const QString &table)
{
    JsonFile file(filePath);
    const int fields = rows.fieldCount();
    QList<QByteArray> names;
    // Keys are the same in every row, so they are escaped once, with quotes and colon included.
    for (int i = 0; i < fields; ++i)
        names << '"' + jsonEscape(rows.fieldName(i)) + "\":";
    // The reference stays good across flushes, which empty the buffer but do not replace the
    // object.
    QByteArray &out = file.buffer();
    out += '[';
    qint64 rowNumber = 0;
    while (rows.next()) {
        // Post-increment does two jobs: the first row sees 0 and gets no comma, and by the time
        // fields are written rowNumber is 1, so warnings count rows from 1. A table with no rows
        // comes out as [].
        if (rowNumber++)
            out += ',';
        out += '{';
        for (int i = 0; i < fields; ++i) {
            if (i)
                out += ',';
            out += names[i];
            writeFieldValue(out, rows, i, table, rowNumber);
        }
        out += '}';
        file.maybeFlush();
    }
    out += ']';
    file.commit();
}

void YearDump::dumpMainDatabase(const QString &mainPath, const QString &targetDir)
{
    auto db = _engine.open(mainPath);
    QStringList names = db->tableNames();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    const auto userTables = std::count_if(names.begin(), names.end(), [](const QString &n) { return !startsWithMSys(n); });
    _log(QStringLiteral("ovtmain: DATABASE NAME=%1 user_tables=%2").arg(mainPath).arg(userTables));
    // Every table needs a file of its own: a nameless table, or two that
    // would share a file (each written over the other), means a damaged
    // catalogue, and a dump that went on would lose tables without a word.
    // Names are compared as the legacy file systems compare them, without
    // regard to case.
    QHash<QString, QString> tableOfFile;
    // All names are checked before the first table is written, so a bad catalogue stops the run
    // with no table file touched.
    for (const QString &name : names) {
        if (startsWithMSys(name))
            continue;
        if (name.trimmed().isEmpty())
            throw DumpError(kCatalogueError,
                            QStringLiteral("У таблицы базы ovtmain.mdb нет имени: каталог базы повреждён. Выгрузка "
                                           "остановлена, чтобы не потерять таблицы."));
        // The write loop below builds the file name with the same expression. Change both
        // together, or this check no longer covers the files really written.
        const QString file = safeTableFileName(name) + QStringLiteral(".json");
        const QString key = file.toLower();
        if (const auto other = tableOfFile.constFind(key); other != tableOfFile.constEnd())
            throw DumpError(kCatalogueError,
                            QStringLiteral("Таблицы «%1» и «%2» базы ovtmain.mdb попадают в один файл выгрузки «%3»: "
                                           "каталог базы повреждён или имена таблиц совпадают. Выгрузка остановлена, "
                                           "чтобы не потерять таблицы.")
                                .arg(*other, name, file));
        tableOfFile.insert(key, name);
    }
    for (const QString &name : names) {
        if (startsWithMSys(name))
            continue;
        auto rows = db->selectAll(name);
        writeRowsAsJson(*rows, QDir(targetDir).filePath(safeTableFileName(name) + QStringLiteral(".json")),
                        tableOf(name, mainPath));
    }
}

void YearDump::dumpDataDatabase(const QString &dataPath, const QString &targetFile)
{
    auto db = _engine.open(dataPath);
    // The first name that exists wins and the rest are not looked at, so RepData is used only when
    // there is no Data table.
    for (const QString &name : {QStringLiteral("Data"), QStringLiteral("data"), QStringLiteral("RepData"), QStringLiteral("repdata")}) {
        if (db->tableExists(name)) {
            auto rows = db->selectAll(name);
            writeRowsAsJson(*rows, targetFile, tableOf(name, dataPath));
            return;
        }
    }
    db.reset();
    _log(QStringLiteral("WARN data.mdb: нет таблицы Data, пустой JSON: ") + targetFile);
    JsonFile file(targetFile);
    // The same text an empty table gives, so a reader of the file needs no special case.
    file.buffer() = "[]";
    file.commit();
}

void YearDump::dumpYearDirectory(const QString &inputDir, const QString &outputDir)
{
    const QString input = fullPath(inputDir);
    const QString output = fullPath(outputDir);
    const QString mainPath = findFileIgnoringCase(input, QStringLiteral("ovtmain.mdb"));
    if (mainPath.isEmpty())
        throw DumpError(QStringLiteral("Exception"), QStringLiteral("ovtmain.mdb not found in input directory"));

    // A manifest says the staging folder is complete: an earlier run's must
    // not survive a dump that fails.
    const QString manifestPath = QDir(output).filePath(QStringLiteral("manifest.json"));
    if (QFileInfo::exists(manifestPath) && !QFile::remove(manifestPath))
        throw DumpError(kFileError, QStringLiteral("Cannot delete file \"%1\".").arg(manifestPath));

    const QString mainTarget = QDir(output).filePath(QStringLiteral("ovtmain"));
    ensureDirectoryTree(mainTarget);
    dumpMainDatabase(mainPath, mainTarget);

    const QString dataTarget = QDir(output).filePath(QStringLiteral("data"));
    ensureDirectoryTree(dataTarget);

    QByteArray manifest;
    manifest += "{\r\n";
    manifest += "  \"inputDir\": \"" + jsonEscape(QDir::toNativeSeparators(input)) + "\",\r\n";
    manifest += "  \"ovtmain\": \"ovtmain\",\r\n";
    manifest += "  \"data\": [";

    // The legacy listing came sorted without regard to case; Linux lists in
    // no particular order, so sort the same way.
    QStringList entries = QDir(input).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // This order is also the order of the manifest. It compares characters, not numbers:
    // data10.mdb comes before data2.mdb.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    bool first = true;
    for (const QString &entry : entries) {
        const QString lower = entry.toLower();
        if (!lower.startsWith(QLatin1String("data")) || !lower.endsWith(QLatin1String(".mdb")))
            continue;
        const DataFileIndex idx = parseDataFileIndex(entry);
        if (!idx.accepted)
            continue;
        // Index text 0 gives annual.json, and 3 gives sub_3.json.
        const QString jsonName = idx.nText == QLatin1String("0") ? QStringLiteral("annual.json")
                                                                 : QStringLiteral("sub_") + idx.nText + QStringLiteral(".json");
        dumpDataDatabase(QDir(input).filePath(entry), QDir(dataTarget).filePath(jsonName));
        // The separator goes before each entry, so the last one has no trailing comma. With no
        // data files the array closes empty and is still valid JSON.
        manifest += first ? "\r\n" : ",\r\n";
        first = false;
        manifest += "  {\r\n";
        manifest += "    \"file\": \"" + jsonEscape(entry) + "\",\r\n";
        manifest += "    \"json\": \"data/" + jsonEscape(jsonName) + "\"\r\n";
        manifest += "  }";
    }
    manifest += "\r\n  ]\r\n}";

    // Written last on purpose: an exception in any dump above leaves before this point, and no new
    // manifest appears.
    JsonFile file(manifestPath);
    file.buffer() = manifest;
    file.commit();
    _log(QStringLiteral("dump OK: %1 -> %2").arg(input, output));
}

} // namespace dumptool
