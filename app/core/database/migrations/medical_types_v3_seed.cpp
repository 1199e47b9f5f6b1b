/*
 * Reads the seed text into rows, puts every parent before its children and swaps the result into
 * medical_types. applyMedicalTypesV3Seed parses and orders the whole text before its first
 * statement, so a malformed line, a lost parent or a cycle throws while the table is still
 * untouched. The text is passed in by the caller, which can take it from medicalTypesV3SeedText.
 */
#include "core/database/migrations/medical_types_v3_seed.h"

#include "core/database/local_database.h"
#include "core/utils/app_error.h"

#include <QFile>
#include <QSet>
#include <QStringList>

namespace {

// Keep equal to assets/ts_20260101120002_medical_types_v3_seed.tsv (a test
// compares them): the core library, which the server and the tests link,
// carries no Qt resources.
constexpr char embeddedSeed[] = R"tsv()tsv";

AppError formatError(const QString &message)
{
    return AppError(message, AppError::Kind::InvalidArgument);
}

qint64 parseInteger(const QString &field, const QString &line)
{
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    if (!ok)
        throw formatError(QStringLiteral("medical_types v3 TSV: не целое число «%1»: %2").arg(field, line));
    return value;
}

// Trailing tabs count as space and go too, so a line with an empty last column has one field fewer
// afterwards. Leading space stays: a line that starts with a tab keeps an empty first field, which
// parseInteger refuses.
QString cutTrailingSpace(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

} // namespace

QList<MedicalTypeSeedRow> parseMedicalTypesV3Tsv(const QString &text)
{
    QList<MedicalTypeSeedRow> rows;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = cutTrailingSpace(raw);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 4)
            throw formatError(QStringLiteral("medical_types v3 TSV: ожидается ≥4 колонки: %1").arg(line));
        MedicalTypeSeedRow row;
        row.id = parseInteger(fields.first().trimmed(), line);
        const qint64 parent = parseInteger(fields.last().trimmed(), line);
        row.sort = parseInteger(fields.at(fields.size() - 2).trimmed(), line);
        // The name is whatever lies between the first field and the last two. For 7, A, B, 20, 3
        // there are five fields, so mid(1, 2) takes A and B and joins them with the tab that split
        // them; sort is 20, parent 3.
        row.type = fields.mid(1, fields.size() - 3).join(QLatin1Char('\t')).trimmed();
        if (parent != 0)
            row.parentId = parent;
        rows.append(row);
    }
    return rows;
}

QList<MedicalTypeSeedRow> medicalTypesTopologicalInsertOrder(const QList<MedicalTypeSeedRow> &rows)
{
    // All ids are gathered first because a parent may stand below its child in the text.
    QSet<qint64> ids;
    for (const MedicalTypeSeedRow &row : rows)
        ids.insert(row.id);
    for (const MedicalTypeSeedRow &row : rows) {
        if (row.parentId && !ids.contains(*row.parentId)) {
            throw AppError::state(
                QStringLiteral("medical_types v3: для id=%1 нет родителя parent_id=%2").arg(row.id).arg(*row.parentId));
        }
    }

    QList<MedicalTypeSeedRow> order;
    order.reserve(rows.size());
    QSet<qint64> placed;
    QList<MedicalTypeSeedRow> waiting = rows;
    // Each pass places the rows whose parent is already placed. With 3 under 2, 2 under 1 and 1 a
    // root, in that file order, three passes give 1, 2, 3.
    while (!waiting.isEmpty()) {
        QList<MedicalTypeSeedRow> next;
        const qsizetype before = order.size();
        for (const MedicalTypeSeedRow &row : std::as_const(waiting)) {
            if (!row.parentId || placed.contains(*row.parentId)) {
                order.append(row);
                placed.insert(row.id);
            } else {
                next.append(row);
            }
        }
        // A pass that places nothing would repeat forever. Missing parents were refused above, so
        // the rows left here are in a cycle or hang below one.
        if (order.size() == before)
            throw AppError::state(QStringLiteral("medical_types v3: цикл или отсутствующий родитель среди строк сида"));
        waiting = std::move(next);
    }
    return order;
}

void applyMedicalTypesV3Seed(LocalDatabase &database, const QString &seedText)
{
    const QList<MedicalTypeSeedRow> order = medicalTypesTopologicalInsertOrder(parseMedicalTypesV3Tsv(seedText));
    // Ignored inside the open's transaction; the insert order already puts
    // every parent before its children.
    database.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    database.execute(QStringLiteral("DELETE FROM medical_types"));
    QList<QVariantList> batch;
    batch.reserve(order.size());
    // The values follow the column order of the INSERT; an invalid QVariant stores NULL for a
    // root.
    for (const MedicalTypeSeedRow &row : order)
        batch.append({row.id, row.type, row.sort, row.parentId ? QVariant(*row.parentId) : QVariant()});
    database.executeBatch(QStringLiteral("INSERT INTO medical_types (id, type, sort, parent_id) VALUES (?, ?, ?, ?)"),
                          batch);
    database.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

QString medicalTypesV3SeedResourcePath()
{
    return QStringLiteral(":/assets/database/migrations/ts_20260101120002_medical_types_v3_seed.tsv");
}

QString medicalTypesV3SeedText()
{
    QFile resource(medicalTypesV3SeedResourcePath());
    // The compiled copy is used only when the resource is absent; one that exists but cannot be
    // opened throws.
    if (resource.exists()) {
        if (!resource.open(QIODevice::ReadOnly))
            throw AppError::io(QStringLiteral("Не удалось прочитать сид типов учреждений: %1").arg(resource.errorString()));
        return QString::fromUtf8(resource.readAll());
    }
    return QString::fromUtf8(embeddedSeed);
}
