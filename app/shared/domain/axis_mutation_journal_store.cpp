#include "shared/domain/axis_mutation_journal_store.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kTag = QStringLiteral("AxisMutation");

std::optional<Json> readJsonFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return json::parse(f.readAll());
}

// «Ф11» and «11» name the same form.
QStringList formCandidates(const QString &name)
{
    const QString n = name.trimmed().toUpper();
    if (n.isEmpty())
        return {};
    const QString f = QStringLiteral("Ф");
    if (n.startsWith(f) && n.size() > 1)
        return {n, n.mid(1)};
    return {n, f + n};
}

} // namespace

bool axisMutationFormNamesMatch(const QString &a, const QString &b)
{
    const QStringList ca = formCandidates(a);
    for (const QString &c : formCandidates(b))
        if (ca.contains(c))
            return true;
    return false;
}

AxisMutationJournalStore::AxisMutationJournalStore() : _applicationRoot(resolveApplicationRootDirectory()) {}

AxisMutationJournalStore::AxisMutationJournalStore(QString applicationRoot) : _applicationRoot(std::move(applicationRoot)) {}

QString AxisMutationJournalStore::mutationsRoot() const
{
    return QDir(_applicationRoot).filePath(QStringLiteral("axis_mutations"));
}

AxisMutationBatchStatus AxisMutationJournalStore::statusFromName(const QString &name)
{
    if (name == QLatin1String("ready"))
        return AxisMutationBatchStatus::ready;
    if (name == QLatin1String("applied"))
        return AxisMutationBatchStatus::applied;
    if (name == QLatin1String("rolledBack"))
        return AxisMutationBatchStatus::rolledBack;
    if (name == QLatin1String("discarded"))
        return AxisMutationBatchStatus::discarded;
    return AxisMutationBatchStatus::draft;
}

QList<AxisMutationIndexEntry> AxisMutationJournalStore::listBatches() const
{
    const QString path = QDir(mutationsRoot()).filePath(QStringLiteral("index.json"));
    if (!QFileInfo::exists(path))
        return {};
    QList<AxisMutationIndexEntry> out;
    try {
        const auto index = readJsonFile(path);
        if (!index || !index->is_array())
            return {};
        for (const Json &e : *index) {
            if (!e.is_object())
                continue;
            AxisMutationIndexEntry entry;
            const Json *id = json::member(e, "id");
            if (!id || !id->is_string())
                throw AppError(QStringLiteral("index entry without id"));
            entry.id = id->get<QString>();
            entry.status = statusFromName(json::strictString(e, "status"));
            entry.formName = json::strictString(e, "formName");
            entry.tableName = json::strictString(e, "tableName");
            entry.tableId = json::strictInt(e, "tableId");
            entry.createdAt = json::strictString(e, "createdAt");
            entry.summary = json::strictString(e, "summary");
            out.append(entry);
        }
    } catch (const std::exception &e) {
        AppLogger::instance().error(QStringLiteral("Не удалось прочитать index журнала axis_mutations"), kTag,
                                    exceptionText(e));
        return {};
    }
    return out;
}

std::optional<AxisMutationBatch> AxisMutationJournalStore::loadBatch(const QString &id) const
{
    const QDir dir(QDir(mutationsRoot()).filePath(id));
    for (const char *name : {"batch.json", "changes.json", "structure_ops.json"})
        if (!QFileInfo::exists(dir.filePath(QString::fromLatin1(name))))
            return std::nullopt;
    const auto meta = readJsonFile(dir.filePath(QStringLiteral("batch.json")));
    const auto ops = readJsonFile(dir.filePath(QStringLiteral("structure_ops.json")));
    if (!meta || !ops || !meta->is_object())
        return std::nullopt;
    AxisMutationBatch batch;
    batch.id = id;
    batch.formName = json::strictString(*meta, "formName");
    batch.tableName = json::strictString(*meta, "tableName");
    if (const Json *list = json::member(*ops, "ops"); list && list->is_array())
        for (const Json &op : *list)
            if (op.is_object())
                batch.ops.append(AxisMutationStructureOps::fromJson(op));
    return batch;
}
