/*
 * Builds the lines of a report on how full each table is, and finds which catalogue table a form
 * and table field mean. The counts that go into the lines are keyed by table id, the id a found
 * table carries. The order of the catalogue decides both the order of the forms and which of
 * several matching tables wins.
 */
#include "features/form_transfer/domain/fill_presence_report.h"

#include "core/utils/number_text.h"
#include "features/form_printing/domain/form_print_mapping.h"

#include <QDateTime>
#include <QSet>

QList<FillPresenceReportLine> buildFillPresenceSectionLines(const QList<FillPresenceTableMeta> &catalog,
                                                            const QMap<qint64, qint64> &counts,
                                                            const QString &sectionTitle)
{
    QList<FillPresenceReportLine> lines{{sectionTitle, QString(), true}};
    qint64 total = 0;
    for (const qint64 n : counts)
        total += n;
    // With nothing filled the section consists of its title line alone.
    if (total == 0)
        return lines;
    // A QMap iterates by id, so the order in which forms first appear in the catalogue is kept in
    // a list of its own.
    QList<qint64> formOrder;
    QMap<qint64, QList<const FillPresenceTableMeta *>> byForm;
    for (const FillPresenceTableMeta &t : catalog) {
        if (!byForm.contains(t.formId))
            formOrder.append(t.formId);
        byForm[t.formId].append(&t);
    }
    for (const qint64 formId : formOrder) {
        const auto &tables = byForm[formId];
        const QString formName = tables.first()->formName;
        QString text;
        bool contributed = false;
        for (const FillPresenceTableMeta *t : tables) {
            const qint64 n = counts.value(t->tableId, 0);
            if (n == 0)
                continue;
            contributed = true;
            // Halves round away from zero: 1 of 8 cells is 12.5 and shows as 13. A table without
            // capacity shows 0 but is still listed, and more cells than capacity give over 100.
            const qint64 percent = t->dataCellCapacity > 0
                                       ? qint64(numtext::roundHalfAwayFromZero(double(n) * 100.0 / double(t->dataCellCapacity), 0))
                                       : 0;
            const QString piece = QStringLiteral("%1 - %2%, ").arg(t->tableName).arg(percent);
            // The piece's trailing comma and space count too: a name of 20, text of 110 and piece
            // of 20 characters make 151, so the piece opens a new line. An empty text never
            // breaks, so one overlong piece still gets its line.
            if (!text.isEmpty() && formName.size() + text.size() + piece.size() + 1 > 150) {
                lines.append({formName, text.chopped(2), false});
                text = piece;
            } else {
                text += piece;
            }
        }
        if (contributed && !text.isEmpty())
            lines.append({formName, text.chopped(2), false});
    }
    return lines;
}

std::optional<FillPresenceTableMeta> findFillPresenceTable(const QList<FillPresenceTableMeta> &catalog,
                                                           const QString &formField, const QString &tableField,
                                                           bool isFormId)
{
    std::function<bool(const FillPresenceTableMeta &)> formMatches;
    if (isFormId) {
        bool ok = false;
        const qint64 id = formField.trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        formMatches = [id](const FillPresenceTableMeta &t) { return t.formId == id; };
    } else {
        const QString name = formField.trimmed().toUpper();
        if (name.isEmpty())
            return std::nullopt;
        formMatches = [name](const FillPresenceTableMeta &t) { return t.formName.toUpper() == name; };
    }
    // An exact name is sought through the whole catalogue first, so that it wins over an earlier
    // table that only shares a lookup key.
    for (const FillPresenceTableMeta &t : catalog)
        if (formMatches(t) && t.tableName == tableField)
            return t;
    const QStringList keys = formPrintTableNameLookupKeys(tableField);
    if (keys.isEmpty())
        return std::nullopt;
    const QSet<QString> wanted(keys.begin(), keys.end());
    for (const FillPresenceTableMeta &t : catalog) {
        if (!formMatches(t))
            continue;
        for (const QString &k : formPrintTableNameLookupKeys(t.tableName))
            if (wanted.contains(k))
                return t;
    }
    return std::nullopt;
}

QString formatFillPresenceDateTime(const QDateTime &moment)
{
    // The moment is shown in the machine's time zone, for example 05.03.2024 07:08:09.
    const QDateTime local = moment.toLocalTime();
    return QStringLiteral("%1.%2.%3 %4")
        .arg(local.date().day(), 2, 10, QLatin1Char('0'))
        .arg(local.date().month(), 2, 10, QLatin1Char('0'))
        .arg(local.date().year())
        .arg(local.time().toString(QStringLiteral("HH:mm:ss")));
}
