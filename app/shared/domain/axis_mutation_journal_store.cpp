/*
 * Stores each batch as a folder of JSON files under axis_mutations and keeps index.json as a
 * sorted list derived from those folders. The store holds nothing but the root path, so each call
 * works from the disk. A save writes the batch's files one by one through writeAtomic and then
 * replaces its index entry; a load first puts back files left as ".bak" and then hands the text to
 * axis_mutation_codec. When index.json cannot be read, listBatches turns to rebuildIndex, which
 * loads the folders through loadBatch and writes a new index.
 */
#include "shared/domain/axis_mutation_journal_store.h"
#include "shared/domain/axis_mutation_journal_codec.h"

#include "core/utils/app_error.h"
#include "shared/domain/axis_mutation_applied_log.h"
#include "shared/services/formula/form_table_name_lookup.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QString kTag = QStringLiteral("AxisMutation");

// A failed open throws, so an empty result means an empty file; loadBatch relies on this for
// changes.json.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Не удалось открыть %1: %2").arg(path, f.errorString()), AppError::Kind::Io);
    return f.readAll();
}

bool namesMatch(const QStringList &a, const QStringList &b)
{
    // A name that yields no candidates matches nothing, not even an equal name.
    if (a.isEmpty() || b.isEmpty())
        return false;
    for (const QString &c : a)
        if (b.contains(c))
            return true;
    return false;
}

// Journals written before the write renamed over the old file may hold a
// file moved aside to "<file>.bak" by a write that a crash cut off before the
// new content came in: the backup is the last whole content, so it goes back
// in place.
void restoreCutOffWrite(const QString &path)
{
    // The backup is used only while the file itself is gone; when both exist, the file is kept. A
    // rename that fails is not reported here: callers check for the file afterwards and treat it
    // as missing.
    const QString bak = path + QStringLiteral(".bak");
    if (!QFileInfo::exists(path) && QFileInfo::exists(bak))
        QFile::rename(bak, path);
}

// The sort is stable, so entries with the same createdAt keep their order; an entry that
// upsertIndexEntry has just appended lands after its equals.
void sortNewestFirst(QList<AxisMutationIndexEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AxisMutationIndexEntry &a, const AxisMutationIndexEntry &b) { return a.createdAt > b.createdAt; });
}

} // namespace

bool axisMutationFormNamesMatch(const QString &a, const QString &b)
{
    return namesMatch(formNameLookupCandidates(a), formNameLookupCandidates(b));
}

bool axisMutationTableNamesMatch(const QString &a, const QString &b)
{
    return namesMatch(tableNameLookupCandidates(a), tableNameLookupCandidates(b));
}

AxisMutationJournalStore::AxisMutationJournalStore() : _applicationRoot(resolveApplicationRootDirectory()) {}

AxisMutationJournalStore::AxisMutationJournalStore(QString applicationRoot) : _applicationRoot(std::move(applicationRoot)) {}

// Creates nothing, unlike mutationsRoot. Reading methods start from here, so looking into a
// journal that does not exist leaves no folder behind.
QString AxisMutationJournalStore::rootPath() const
{
    return QDir(_applicationRoot).filePath(QStringLiteral("axis_mutations"));
}

QString AxisMutationJournalStore::mutationsRoot() const
{
    const QString root = rootPath();
    QDir().mkpath(root);
    return root;
}

// Meant for writing: loadBatch and loadSnapshot build the path themselves, since asking for an
// unknown id here would create an empty folder for it.
QString AxisMutationJournalStore::batchDir(const QString &id) const
{
    const QString dir = QDir(mutationsRoot()).filePath(id);
    QDir().mkpath(dir);
    return dir;
}

// The logs folder lies beside the batch folders, which is why rebuildIndex skips this name and
// allocateBatchId never hands it out.
QString AxisMutationJournalStore::appliedLogsRoot() const
{
    return batchDir(QStringLiteral("applied_logs"));
}

void AxisMutationJournalStore::writeAtomic(const QString &path, const QByteArray &text)
{
    // The temporary file stands in the target's own folder, because a rename replaces a file in
    // one step only within one file system.
    const QString tmp = QStringLiteral("%1.%2.tmp").arg(path).arg(QDateTime::currentMSecsSinceEpoch() * 1000);
    try {
        QFile out(tmp);
        // A short write counts as a failure too. The flush must come before fsync: it hands
        // QFile's own buffer to the system, and fsync can push to disk only what the system
        // already has.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush())
            throw AppError(QStringLiteral("Не удалось записать %1: %2").arg(tmp, out.errorString()), AppError::Kind::Io);
        ::fsync(out.handle());
        out.close();
        // A backup that restoreCutOffWrite would have put back is stale once
        // the new content is whole on disk.
        QFile::remove(path + QStringLiteral(".bak"));
        // Renamed over the old file in one step: a reader, or the next start
        // after a crash, finds the old content or the new, never no file.
        if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0)
            throw AppError(QStringLiteral("Не удалось переименовать %1 в %2: %3")
                               .arg(tmp, path, QString::fromLocal8Bit(std::strerror(errno))),
                           AppError::Kind::Io);
    } catch (...) {
        // The QFile is already closed here, as it went out of scope with the try block. Whatever
        // stood at path is still there, since the rename is the last step that can fail.
        QFile::remove(tmp);
        throw;
    }
}

// A missing index.json gives an empty list; only one that exists but cannot be read or parsed
// leads to a rebuild.
QList<AxisMutationIndexEntry> AxisMutationJournalStore::listBatches() const
{
    const QString path = QDir(rootPath()).filePath(QStringLiteral("index.json"));
    restoreCutOffWrite(path);
    if (!QFileInfo::exists(path))
        return {};
    try {
        return axis_mutation_codec::indexFromText(readFile(path));
    } catch (const std::exception &e) {
        AppLogger::instance().error(QStringLiteral("Не удалось прочитать index журнала axis_mutations"), kTag,
                                    exceptionText(e));
    }
    // The folders hold every batch; an index rebuilt from them loses none.
    return rebuildIndex();
}

// Each folder is loaded whole through loadBatch. One that lacks a required file gives none and is
// passed over silently; a damaged one throws, is logged and does not stop the others. Folders are
// visited by name, so batches with the same createdAt end up in name order.
QList<AxisMutationIndexEntry> AxisMutationJournalStore::rebuildIndex() const
{
    QList<AxisMutationIndexEntry> entries;
    const QDir root(rootPath());
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name == QLatin1String("applied_logs"))
            continue;
        try {
            if (auto batch = loadBatch(name))
                entries.append(entryOf(*batch));
        } catch (const std::exception &e) {
            AppLogger::instance().warning(QStringLiteral("Batch %1 пропущен при восстановлении index: %2")
                                              .arg(name, exceptionText(e)),
                                          kTag);
        }
    }
    sortNewestFirst(entries);
    // writeIndex would create the root folder, so it is called only when the folder exists. A
    // failed write is just logged: the caller still gets the entries, and the next listBatches
    // tries again.
    if (root.exists()) {
        try {
            writeIndex(entries);
            AppLogger::instance().warning(
                QStringLiteral("index журнала axis_mutations восстановлен по папкам: %1 batch").arg(entries.size()), kTag);
        } catch (const std::exception &e) {
            AppLogger::instance().error(QStringLiteral("Не удалось восстановить index журнала axis_mutations"), kTag,
                                        exceptionText(e));
        }
    }
    return entries;
}

QList<AxisMutationIndexEntry> AxisMutationJournalStore::listBatchesForFormTable(const QString &formName,
                                                                                 const QString &tableName) const
{
    QList<AxisMutationIndexEntry> out;
    for (const auto &e : listBatches())
        if (axisMutationFormNamesMatch(e.formName, formName) && axisMutationTableNamesMatch(e.tableName, tableName))
            out.append(e);
    return out;
}

std::optional<AxisMutationIndexEntry> AxisMutationJournalStore::findOpenDraftForFormTable(const QString &formName,
                                                                                           const QString &tableName) const
{
    // The first open entry is the newest one because writeIndex stores the list sorted and the
    // filter keeps its order.
    for (const auto &e : listBatchesForFormTable(formName, tableName))
        if (axis_mutation_names::isOpen(e.status))
            return e;
    return std::nullopt;
}

std::optional<AxisMutationBatch> AxisMutationJournalStore::loadBatch(const QString &id) const
{
    const QDir dir(QDir(rootPath()).filePath(id));
    // These three files make a batch; without any one of them there is none. Each is restored from
    // its backup before the check, or a cut-off write would make the batch look missing.
    for (const char *name : {"batch.json", "changes.json", "structure_ops.json"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        restoreCutOffWrite(path);
        if (!QFileInfo::exists(path))
            return std::nullopt;
    }
    try {
        AxisMutationBatch batch;
        batch.meta = axis_mutation_codec::batchMetaFromText(readFile(dir.filePath(QStringLiteral("batch.json"))));
        const QByteArray changesText = readFile(dir.filePath(QStringLiteral("changes.json")));
        // A blank file would fail to parse and take the whole batch with it. The batch is loaded
        // with no changes instead, so its header and operations stay usable.
        if (changesText.trimmed().isEmpty()) {
            AppLogger::instance().warning(
                QStringLiteral("Batch %1: changes.json пуст (повреждён). Загружаю без changes — нужен «Пересчитать формулы».")
                    .arg(id),
                kTag);
        } else {
            batch.changes = axis_mutation_codec::changesFromText(changesText);
        }
        batch.ops = axis_mutation_codec::structureOpsFromText(readFile(dir.filePath(QStringLiteral("structure_ops.json"))));
        const QString snapshot = dir.filePath(QStringLiteral("snapshot_before.json"));
        // The snapshot is optional: without the file, snapshotBefore stays unset and the load
        // still succeeds.
        if (QFileInfo::exists(snapshot))
            batch.snapshotBefore = axis_mutation_codec::snapshotFromText(readFile(snapshot));
        return batch;
    } catch (const std::exception &e) {
        AppLogger::instance().error(QStringLiteral("Не удалось загрузить batch %1").arg(id), kTag, exceptionText(e));
        // Thrown on with the id in the text. rebuildIndex catches it and goes on to the next
        // folder, while setBatchStatus lets it through to its caller.
        throw AppError(QStringLiteral("Batch %1 не удалось прочитать: %2").arg(id, exceptionText(e)), AppError::Kind::Io);
    }
}

// Takes everything from the batch itself, which is what lets rebuildIndex restore an entry without
// the old index.
AxisMutationIndexEntry AxisMutationJournalStore::entryOf(const AxisMutationBatch &batch) const
{
    AxisMutationIndexEntry e;
    e.id = batch.meta.id;
    e.status = batch.meta.status;
    e.formName = batch.meta.formName;
    e.tableName = batch.meta.tableName;
    e.tableId = batch.meta.tableId;
    e.createdAt = batch.meta.createdAt;
    e.summary = batch.summary();
    return e;
}

// The index comes last, so a write that throws earlier leaves the index entry as it was.
void AxisMutationJournalStore::saveBatch(const AxisMutationBatch &batch) const
{
    const QDir dir(batchDir(batch.meta.id));
    writeAtomic(dir.filePath(QStringLiteral("batch.json")), axis_mutation_codec::batchMetaText(batch.meta));
    writeAtomic(dir.filePath(QStringLiteral("changes.json")), axis_mutation_codec::changesText(batch.changes));
    writeAtomic(dir.filePath(QStringLiteral("structure_ops.json")), axis_mutation_codec::structureOpsText(batch.ops));
    // A batch without a snapshot leaves an existing snapshot_before.json untouched; saving never
    // deletes it.
    if (batch.snapshotBefore)
        writeAtomic(dir.filePath(QStringLiteral("snapshot_before.json")),
                    axis_mutation_codec::snapshotText(*batch.snapshotBefore));
    upsertIndexEntry(entryOf(batch));
}

void AxisMutationJournalStore::writeIndex(QList<AxisMutationIndexEntry> entries) const
{
    // The list is passed by value, so sorting here does not reorder the caller's copy.
    sortNewestFirst(entries);
    writeAtomic(QDir(mutationsRoot()).filePath(QStringLiteral("index.json")), axis_mutation_codec::indexText(entries));
}

void AxisMutationJournalStore::upsertIndexEntry(const AxisMutationIndexEntry &entry) const
{
    QList<AxisMutationIndexEntry> entries = listBatches();
    // The id may already be listed, from an earlier save or because listBatches has just rebuilt
    // the index from folders that include this batch. Removing it first keeps one entry per id.
    entries.removeIf([&](const AxisMutationIndexEntry &e) { return e.id == entry.id; });
    entries.append(entry);
    writeIndex(entries);
}

// Loads and saves the whole batch, so batch.json and the index entry change together. Any status
// may follow any other; no transition is checked here.
void AxisMutationJournalStore::setBatchStatus(const QString &id, AxisMutationBatchStatus status) const
{
    auto batch = loadBatch(id);
    if (!batch)
        throw AppError::state(QStringLiteral("Batch %1 не найден").arg(id));
    batch->meta.status = status;
    saveBatch(*batch);
}

// Only picks a free name and creates no folder. The id is taken once saveBatch or saveSnapshot has
// made the folder, so save one batch before asking for the next id.
QString AxisMutationJournalStore::allocateBatchId(const QString &formName, const QString &tableName) const
{
    const QDir root(mutationsRoot());
    const QDateTime now = QDateTime::currentDateTime();
    const QString stem = AxisMutationAppliedLog::fileNameStem(now, formName, tableName);
    // The store's own two names are refused even while neither exists on disk yet.
    const auto free = [&](const QString &name) {
        return !QFileInfo::exists(root.filePath(name)) && name != QLatin1String("applied_logs")
            && name != QLatin1String("index.json");
    };
    if (free(stem))
        return stem;
    // With the stem and stem_2 taken, the result is stem_3; after stem_999 a number made from the
    // clock is used without a further check.
    for (int i = 2; i <= 999; ++i) {
        const QString candidate = QStringLiteral("%1_%2").arg(stem).arg(i);
        if (free(candidate))
            return candidate;
    }
    return QStringLiteral("%1_%2").arg(stem).arg(QDateTime::currentMSecsSinceEpoch() * 1000);
}

// Reads the snapshot alone, without the rest of the batch. Errors from reading or parsing pass
// through as they are, neither logged nor wrapped as in loadBatch.
std::optional<JsonHolder> AxisMutationJournalStore::loadSnapshot(const QString &id) const
{
    const QString path = QDir(QDir(rootPath()).filePath(id)).filePath(QStringLiteral("snapshot_before.json"));
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return axis_mutation_codec::snapshotFromText(readFile(path));
}

// Leaves the index alone. A folder that holds only a snapshot does not count as a batch for
// loadBatch.
void AxisMutationJournalStore::saveSnapshot(const QString &id, const Json &snapshot) const
{
    writeAtomic(QDir(batchDir(id)).filePath(QStringLiteral("snapshot_before.json")),
                axis_mutation_codec::snapshotText(snapshot));
}

QString AxisMutationJournalStore::writeAppliedLog(const AxisMutationBatch &batch, bool allowWarnings) const
{
    // One time serves both the file name and the text, so the two agree.
    const QDateTime now = QDateTime::currentDateTime();
    const QDir dir(appliedLogsRoot());
    const QString stem = AxisMutationAppliedLog::fileNameStem(now, batch.meta.formName, batch.meta.tableName);
    QString path = dir.filePath(stem + QStringLiteral(".txt"));
    for (int i = 2; QFileInfo::exists(path) && i <= 999; ++i)
        path = dir.filePath(QStringLiteral("%1_%2.txt").arg(stem).arg(i));
    // The loop also ends when the numbers run out, so the path is checked once more to tell a free
    // name from a taken stem_999.txt.
    if (QFileInfo::exists(path))
        path = dir.filePath(QStringLiteral("%1_%2.txt").arg(stem).arg(QDateTime::currentMSecsSinceEpoch() * 1000));
    // Written without a temporary file: the name was chosen as unused, so there is no old content
    // to keep.
    QFile f(path);
    const QByteArray text = AxisMutationAppliedLog::buildText(batch, allowWarnings, now).toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        throw AppError(QStringLiteral("Не удалось записать %1: %2").arg(path, f.errorString()), AppError::Kind::Io);
    return path;
}
