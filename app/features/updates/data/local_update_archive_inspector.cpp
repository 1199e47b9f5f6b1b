/*
 * Looks into an update archive through libzip, without unpacking it to disk, and reports what it
 * is and whether it can be installed for the configured year. The archive is opened from a file or
 * from memory, and its directory is first checked against the limits; a problem there ends the
 * inspection before any entry is read. Otherwise a common top folder is stripped from the names,
 * meta.json is read if present, and the kind follows from it or, failing that, from the typical
 * folders and files. The requireSafe methods run the directory check alone and throw.
 */
#include "features/updates/data/local_update_archive_inspector.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include "core/utils/zip_library.h"
#include "shared/services/export/zip_bytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

struct ZipCloser {
    // zip_discard() closes the archive without writing anything back and also releases the source
    // it was opened from.
    void operator()(zip_t *z) const { zipLib().zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

const QString kAssetFolder = QStringLiteral("data/assets");
const QStringList kYearFolders = {QStringLiteral("controls"), QStringLiteral("forms"), QStringLiteral("migrations"),
                                  QStringLiteral("indicators")};

struct Entry {
    QString name; // "\" replaced by "/"
    bool folder = false;
    // Position in the archive's directory. Entries are reopened by it, because the name above may
    // no longer match the stored one once its slashes are changed.
    zip_uint64_t index = 0;
};

// A name that would put its file outside the folder it is unpacked into.
bool leavesFolder(const QString &name)
{
    // Covers absolute paths and drive letters, both "C:/x" and "C:x". Callers replace backslashes
    // first, so a network path such as "\\host\x" arrives with a leading slash and is caught as
    // well.
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return true;
    // Whole path parts are compared: "a/../b" is refused, while "a..b/c" is an ordinary name.
    const QStringList parts = name.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

QString libzipText(int code)
{
    zip_error_t error;
    zipLib().zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied into a QString before zip_error_fini()
    // releases it.
    const QString text = QString::fromUtf8(zipLib().zip_error_strerror(&error));
    zipLib().zip_error_fini(&error);
    return text;
}

// The message carries the text of zipErrorText(), while libzip's own wording goes into the detail.
AppError unreadableArchive(const QString &path, int code)
{
    AppError e = AppError::io(QStringLiteral("Не удалось открыть архив %1: %2").arg(path, zipErrorText(code)));
    e.setDetail(libzipText(code));
    return e;
}

ZipHandle openFile(const QString &path)
{
    int error = 0;
    ZipHandle zip(zipLib().zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!zip)
        throw unreadableArchive(path, error);
    return zip;
}

// The returned handle reads straight from bytes: the 0 passed to zip_source_buffer_create() tells
// libzip not to free the buffer, and libzip makes no copy of it. The array must therefore outlive
// the handle and stay unchanged meanwhile.
ZipHandle openBytes(const QByteArray &bytes, const QString &path)
{
    zip_error_t error;
    zipLib().zip_error_init(&error);
    zip_source_t *source = zipLib().zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const int code = error.zip_err;
        zipLib().zip_error_fini(&error);
        throw unreadableArchive(path, code);
    }
    ZipHandle zip(zipLib().zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!zip) {
        // A failed open leaves the source with the caller, so it is freed here. After a successful
        // open the archive owns it, and freeing it again would be a double release.
        zipLib().zip_source_free(source);
        // The code is taken out before the error object is released.
        const int code = error.zip_err;
        zipLib().zip_error_fini(&error);
        throw unreadableArchive(path, code);
    }
    zipLib().zip_error_fini(&error);
    return zip;
}

bool isSymbolicLink(zip_t *zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zipLib().zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    // For entries made on Unix the upper 16 bits of the attributes hold the file mode: 0xA1FF0000
    // shifted by 16 is 0xA1FF, octal 120777, a symbolic link. For other systems these bits have no
    // such meaning, so the system is tested first.
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

qint64 megabytes(qint64 bytes)
{
    // Whole mebibytes, rounded down, for the messages only; the limits themselves are compared in
    // bytes.
    return bytes / (1024 * 1024);
}

// What makes an archive unfit to be unpacked at all, from its directory.
std::optional<QString> safetyProblemOf(zip_t *zip, const UpdateArchiveLimits &limits)
{
    // The count is tested before the loop, so an archive with too many entries is refused without
    // looking at their names.
    const zip_int64_t count = zipLib().zip_get_num_entries(zip, 0);
    if (count > limits.maxEntries)
        return QStringLiteral("В архиве %1 элементов — больше допустимых %2.").arg(count).arg(limits.maxEntries);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zipLib().zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        QString name = raw ? QString::fromUtf8(raw) : QString();
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Blank names are passed over here and in inspectArchive() alike, so both work on the same
        // entries.
        if (name.trimmed().isEmpty())
            continue;
        if (leavesFolder(name))
            return QStringLiteral("Элемент архива «%1» указывает за пределы каталога распаковки.").arg(name);
        if (isSymbolicLink(zip, zip_uint64_t(i)))
            return QStringLiteral("Элемент архива «%1» — символическая ссылка; такие архивы не устанавливаются.").arg(name);
        zip_stat_t st;
        zipLib().zip_stat_init(&st);
        if (zipLib().zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0)
            return QStringLiteral("Оглавление архива повреждено (элемент «%1»).").arg(name);
        if (!(st.valid & ZIP_STAT_SIZE))
            continue;
        const qint64 size = qint64(st.size);
        if (size > limits.maxEntryBytes)
            return QStringLiteral("Элемент архива «%1» занимает %2 МБ — больше допустимых %3 МБ.")
                .arg(name)
                .arg(megabytes(size))
                .arg(megabytes(limits.maxEntryBytes));
        total += size;
        // Tested after each addition, so the walk stops at the entry that takes the sum over the
        // limit.
        if (total > limits.maxTotalBytes)
            return QStringLiteral("Содержимое архива больше допустимых %1 МБ.").arg(megabytes(limits.maxTotalBytes));
        // At least 1, so that an entry with a stored size of 0 does not lead to a division by zero
        // in the message below.
        const double compressed = double(std::max<zip_uint64_t>(st.comp_size, 1));
        // The ratio applies only above ratioFloorBytes, since small repetitive files can compress
        // very strongly. An entry of 300 MB stored in 2 MB has a ratio of 150 and is refused when
        // maxCompressionRatio is lower than that.
        if ((st.valid & ZIP_STAT_COMP_SIZE) && size > limits.ratioFloorBytes
            && double(size) > limits.maxCompressionRatio * compressed)
            return QStringLiteral("Элемент архива «%1» сжат в %2 раз — архив похож на «zip-бомбу».")
                .arg(name)
                .arg(qint64(double(size) / compressed));
    }
    return std::nullopt;
}

// Finds the one top folder that holds everything. "pack/", "pack/meta.json" and "pack/forms/a.cnd"
// give "pack"; a file at the top level or a second top folder gives none, and the archive's own
// root is then the content root.
std::optional<QString> decidePrefix(const QList<Entry> &entries)
{
    std::optional<QString> prefix;
    for (const Entry &e : entries) {
        QString first;
        // A folder entry may be the top folder itself, so "pack/" counts as "pack", whereas a file
        // without a slash lies outside any folder and rules a prefix out.
        if (e.folder) {
            const QStringList parts = e.name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (parts.isEmpty())
                continue;
            first = parts.first();
        } else {
            const qsizetype slash = e.name.indexOf(QLatin1Char('/'));
            if (slash < 0)
                return std::nullopt;
            first = e.name.left(slash);
        }
        if (!prefix)
            prefix = first;
        else if (*prefix != first)
            return std::nullopt;
    }
    return prefix;
}

// Turns an archive name into one relative to the content root: with prefix "pack",
// "pack/forms/a.cnd" becomes "forms/a.cnd". The top folder's own entry becomes an empty string,
// which the loops over the stripped names have to tolerate. A folder entry loses its trailing
// slash when there is no prefix and keeps it otherwise.
QString strip(const QString &name, const std::optional<QString> &prefix)
{
    if (!prefix)
        return name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
    if (name == *prefix || name == *prefix + QLatin1Char('/'))
        return {};
    if (name.startsWith(*prefix + QLatin1Char('/')))
        return name.mid(prefix->size() + 1);
    return name;
}

bool under(const QString &name, const QString &folder)
{
    // The added slash keeps "forms2/a" from counting as part of "forms". Letter case matters.
    return name == folder || name.startsWith(folder + QLatin1Char('/'));
}

// Counts at any depth below the folder. The name is lowered before the extension is compared, so
// "A.CND" counts, but extension itself must be passed in lower case; the folder is matched with
// its case as it stands.
int countOf(const QStringList &names, const QString &folder, const QString &extension)
{
    int n = 0;
    for (const QString &name : names)
        if (name.startsWith(folder + QLatin1Char('/')) && name.toLower().endsWith(extension))
            ++n;
    return n;
}

QString joined(const FormVersionList &forms)
{
    QStringList names;
    for (const auto &[name, version] : forms)
        names << name;
    return names.join(QStringLiteral(", "));
}

// Borrows the open archive and does not close it. The path is not opened here: it is stored in the
// result and supplies the file name for the report, so an archive held in memory can go through
// the same steps.
LocalUpdateArchiveInspection inspectArchive(zip_t *zip, int configuredYear, const QString &path,
                                            const UpdateArchiveLimits &limits)
{
    LocalUpdateArchiveInspection result;
    result.filePath = path;

    // Runs before anything else. With a problem found the count is taken as 0, so no entries are
    // collected and the refusal below is returned.
    const std::optional<QString> safety = safetyProblemOf(zip, limits);
    QList<Entry> entries;
    const zip_int64_t count = safety ? 0 : zipLib().zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zipLib().zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        QString name = raw ? QString::fromUtf8(raw) : QString();
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (name.trimmed().isEmpty())
            continue;
        entries.append({name, name.endsWith(QLatin1Char('/')), zip_uint64_t(i)});
    }

    if (safety) {
        result.kind = LocalUpdateArchiveKind::unknown;
        result.canInstall = false;
        result.detailLines = {QStringLiteral("Файл: ") + QFileInfo(path).fileName()};
        result.blockReason = *safety;
        result.safetyProblem = safety;
        return result;
    }
    // Also reached when the archive has nothing but blank names. The kind and canInstall keep the
    // values the result was created with.
    if (entries.isEmpty()) {
        result.detailLines = {QStringLiteral("Архив пуст.")};
        result.blockReason = QStringLiteral("Устанавливать нечего.");
        return result;
    }

    const std::optional<QString> prefix = decidePrefix(entries);
    QStringList stripped;
    for (const Entry &e : entries)
        stripped << strip(e.name, prefix);

    // The descriptor: the first file entry named meta.json at the content root.
    std::optional<PackageMeta> meta;
    // Compared with the full archive name, not the stripped one. With prefix "pack" only
    // "pack/meta.json" matches, so a meta.json deeper down is not taken for the descriptor.
    const QString metaName = prefix ? *prefix + QStringLiteral("/meta.json") : QStringLiteral("meta.json");
    for (const Entry &e : entries) {
        if (e.folder || e.name != metaName)
            continue;
        zip_stat_t st;
        zipLib().zip_stat_init(&st);
        // A descriptor is a few hundred bytes; a huge one is not read.
        if (zipLib().zip_stat_index(zip, e.index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size <= 1024 * 1024) {
            if (zip_file_t *file = zipLib().zip_fopen_index(zip, e.index, 0)) {
                QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
                const zip_int64_t read = st.size ? zipLib().zip_fread(file, bytes.data(), st.size) : 0;
                zipLib().zip_fclose(file);
                // A read error gives -1 and a truncated entry gives fewer bytes; either way the
                // descriptor counts as absent.
                if (read == zip_int64_t(st.size)) {
                    // Stateless makes a character cut off at the end of the data an error, where a
                    // stateful decoder would wait for more input.
                    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                    // decode() does its work when the result is turned into a QString, so
                    // hasError() tells something only after this line.
                    const QString text = utf8.decode(bytes);
                    if (!utf8.hasError()) {
                        try {
                            // A descriptor that fails to parse leaves meta empty, and the kind is
                            // then decided by the contents, just as without a descriptor.
                            meta = PackageMeta::fromJsonString(e.name, text);
                        } catch (...) {
                        }
                    }
                }
            }
        }
        // Only the first match is tried. If it cannot be used, a second entry of the same name is
        // not looked at.
        break;
    }

    bool yearSigns = false;
    bool programSigns = false;
    bool assetFolder = false;
    QStringList rootExecutables;
    int dlls = 0;
    QSet<QString> seenExecutables;
    // Gathers the signs of both kinds in one pass, without stopping at the first, because an
    // archive showing both must end up as unknown.
    for (const QString &name : stripped) {
        for (const QString &folder : kYearFolders)
            if (under(name, folder))
                yearSigns = true;
        if (under(name, kAssetFolder)) {
            programSigns = true;
            assetFolder = true;
        }
        // Only names directly in the content root count as executables; "tools/a.exe" is no sign
        // of a program.
        if (!name.isEmpty() && !name.contains(QLatin1Char('/'))) {
            const QString lower = name.toLower();
            if (lower.endsWith(QLatin1String(".exe")) || lower == QLatin1String("orvanta")
                || lower == QLatin1String("orvanta-server")) {
                programSigns = true;
                // A zip directory may list the same name twice; the set keeps the report from
                // repeating it.
                if (!seenExecutables.contains(name)) {
                    seenExecutables.insert(name);
                    rootExecutables << name;
                }
            }
        }
        if (name.toLower().endsWith(QLatin1String(".dll")))
            ++dlls;
    }
    std::sort(rootExecutables.begin(), rootExecutables.end());

    // The descriptor outranks the contents: any kind in it other than "year" is treated as a
    // program. Without it exactly one group of signs must be present, as both or neither leave the
    // kind unknown.
    LocalUpdateArchiveKind kind;
    if (meta)
        kind = meta->kind == QLatin1String("year") ? LocalUpdateArchiveKind::year : LocalUpdateArchiveKind::program;
    else if (yearSigns && !programSigns)
        kind = LocalUpdateArchiveKind::year;
    else if (programSigns && !yearSigns)
        kind = LocalUpdateArchiveKind::program;
    else
        kind = LocalUpdateArchiveKind::unknown;

    QStringList lines;
    lines << QStringLiteral("Файл: ") + QFileInfo(path).fileName();
    lines << (meta ? QStringLiteral("meta.json: kind=") + meta->kind
                   : QStringLiteral("meta.json: нет (тип определён по составу файлов)"));
    if (kind == LocalUpdateArchiveKind::program) {
        if (meta && meta->programVersion && !meta->programVersion->isEmpty())
            lines << QStringLiteral("Версия программы: ") + *meta->programVersion;
        if (!rootExecutables.isEmpty())
            lines << QStringLiteral("Исполняемые файлы: ") + rootExecutables.join(QStringLiteral(", "));
        if (assetFolder)
            lines << QStringLiteral("Есть ") + kAssetFolder;
        if (dlls > 0)
            lines << QStringLiteral("Библиотеки DLL: %1").arg(dlls);
    } else if (kind == LocalUpdateArchiveKind::year) {
        if (meta && meta->yearPackVersion && !meta->yearPackVersion->isEmpty())
            lines << QStringLiteral("Версия пакета: ") + *meta->yearPackVersion;
        if (meta && meta->year)
            lines << QStringLiteral("Год пакета: %1").arg(*meta->year);
        else
            lines << QStringLiteral("Год пакета: не указан (будет %1)").arg(configuredYear);
        if (meta && meta->controlsVersion)
            lines << QStringLiteral("Контроли: ") + *meta->controlsVersion;
        if (meta && !meta->forms.empty()) {
            lines << QStringLiteral("Формы: ") + joined(meta->forms);
        } else {
            // Without a list in the descriptor, the forms are taken from the folder names:
            // "forms/F1/a.cnd" and "forms/F1/b.cnd" together give one "F1".
            QStringList folders;
            for (const QString &name : stripped) {
                if (!name.startsWith(QLatin1String("forms/")))
                    continue;
                // 6 is the length of "forms/". The folder's own entry leaves an empty rest and is
                // skipped below.
                const QString rest = name.mid(6);
                const QString folder = rest.section(QLatin1Char('/'), 0, 0);
                if (!folder.isEmpty() && !folders.contains(folder))
                    folders << folder;
            }
            std::sort(folders.begin(), folders.end());
            if (!folders.isEmpty())
                lines << QStringLiteral("Формы: ") + folders.join(QStringLiteral(", "));
        }
        if (meta && meta->indicatorsVersion)
            lines << QStringLiteral("Показатели: ") + *meta->indicatorsVersion;
        const struct {
            const char *label;
            const char *folder;
            const char *extension;
        } counts[] = {{"Файлы контролей (.ovt): ", "controls", ".ovt"},
                      {"Формулы (.cnd): ", "forms", ".cnd"},
                      {"Миграции (.sql): ", "migrations", ".sql"},
                      {"Показатели (.stt): ", "indicators", ".stt"}};
        // The labels hold Cyrillic text and need fromUtf8(), while the folders and extensions are
        // plain ASCII. A count of 0 adds no line.
        for (const auto &c : counts)
            if (const int n = countOf(stripped, QString::fromLatin1(c.folder), QString::fromLatin1(c.extension)); n > 0)
                lines << QString::fromUtf8(c.label) + QString::number(n);
    } else {
        // For an unknown archive the report shows what lies at its root, each name once, sorted
        // and cut to the first ten.
        QStringList roots;
        for (const QString &name : stripped) {
            if (name.isEmpty())
                continue;
            const QString first = name.section(QLatin1Char('/'), 0, 0);
            if (!first.isEmpty() && !roots.contains(first))
                roots << first;
        }
        std::sort(roots.begin(), roots.end());
        if (!roots.isEmpty())
            lines << QStringLiteral("В корне: ") + roots.mid(0, 10).join(QStringLiteral(", "));
    }

    result.kind = kind;
    result.detailLines = lines;
    result.meta = meta;
    result.contentRootPrefix = prefix;
    switch (kind) {
    case LocalUpdateArchiveKind::unknown:
        result.canInstall = false;
        result.blockReason =
            yearSigns && programSigns
                ? QStringLiteral("В архиве признаки и программы, и пакета года. Нужен корневой meta.json с kind.")
                : QStringLiteral("Не найдены meta.json и типичный состав архива программы или пакета года.");
        break;
    case LocalUpdateArchiveKind::program:
        result.canInstall = true;
        result.installNote = QStringLiteral("Можно установить. После применения приложение закроется и перезапустится.");
        break;
    case LocalUpdateArchiveKind::year:
        // A package without a year is accepted for the configured one, and the note says so. A
        // stated year must be equal: a package for 2024 is blocked when 2025 is configured.
        if (!meta || !meta->year) {
            result.canInstall = true;
            result.installNote =
                QStringLiteral("Можно установить: год в архиве не указан, пакет будет применён к %1.").arg(configuredYear);
        } else if (*meta->year == configuredYear) {
            result.canInstall = true;
            result.installNote = QStringLiteral("Можно установить в отчётный год %1.").arg(configuredYear);
        } else {
            result.canInstall = false;
            result.blockReason = QStringLiteral("Пакет предназначен для %1 года, в конфигурации выбран %2.")
                                     .arg(*meta->year)
                                     .arg(configuredYear);
        }
        break;
    }
    return result;
}

} // namespace

LocalUpdateArchiveInspection LocalUpdateArchiveInspector::inspectFile(int configuredYear, const QString &path) const
{
    // The handle has to live until inspectArchive() returns, since that function works on the bare
    // pointer.
    const ZipHandle zip = openFile(path);
    return inspectArchive(zip.get(), configuredYear, path, _limits);
}

LocalUpdateArchiveInspection LocalUpdateArchiveInspector::inspectBytes(const QByteArray &bytes, int configuredYear,
                                                                       const QString &path) const
{
    // bytes is the caller's array and stays alive for the whole call, which the handle opened over
    // it relies on.
    const ZipHandle zip = openBytes(bytes, path);
    return inspectArchive(zip.get(), configuredYear, path, _limits);
}

// Applies the same check that an inspection reports as safetyProblem, but turns a problem into an
// InvalidArgument error. An archive that cannot be opened at all fails earlier, with the I/O error
// from openFile().
void LocalUpdateArchiveInspector::requireSafeFile(const QString &path) const
{
    const ZipHandle zip = openFile(path);
    if (const std::optional<QString> problem = safetyProblemOf(zip.get(), _limits))
        throw AppError(*problem, AppError::Kind::InvalidArgument);
}

void LocalUpdateArchiveInspector::requireSafeBytes(const QByteArray &bytes, const QString &path) const
{
    const ZipHandle zip = openBytes(bytes, path);
    if (const std::optional<QString> problem = safetyProblemOf(zip.get(), _limits))
        throw AppError(*problem, AppError::Kind::InvalidArgument);
}

// Maps the prefix found by an inspection to the unpacked copy: "/tmp/u" with prefix "pack" gives
// "/tmp/u/pack". Without a prefix the content lies in the extraction folder itself.
QString LocalUpdateArchiveInspector::resolveContentRoot(const QString &extractFolder,
                                                        const std::optional<QString> &prefix)
{
    if (!prefix || prefix->isEmpty())
        return extractFolder;
    return QDir::cleanPath(QDir(extractFolder).filePath(*prefix));
}

QString LocalUpdateArchiveInspector::kindLabel(LocalUpdateArchiveKind kind)
{
    switch (kind) {
    case LocalUpdateArchiveKind::program:
        return QStringLiteral("Обновление программы");
    case LocalUpdateArchiveKind::year:
        return QStringLiteral("Пакет методологии года");
    // Leaves the switch for the shared return below, which also serves a value outside the
    // enumeration.
    case LocalUpdateArchiveKind::unknown:
        break;
    }
    return QStringLiteral("Неизвестный архив");
}
