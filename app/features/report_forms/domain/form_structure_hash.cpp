#include "features/report_forms/domain/form_structure_hash.h"

#include "core/utils/crypto_utils.h"

#include <QRegularExpression>
#include <algorithm>

QString normalizeFormAxisLabel(const QString &text)
{
    QString s = text;
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    s = s.trimmed().toLower();
    s.replace(QStringLiteral("ё"), QStringLiteral("е"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    s.replace(spaces, QStringLiteral(" "));
    return s;
}

QString formAxisLabelFromParts(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts) {
        if (p.isEmpty() || (!kept.isEmpty() && kept.last() == p))
            continue;
        kept.append(p);
    }
    return kept.join(QStringLiteral(" -> "));
}

QString formStructureCanonicalString(const QList<FormTableAxisSnapshot> &snapshots)
{
    QList<FormTableAxisSnapshot> sorted = snapshots;
    std::stable_sort(sorted.begin(), sorted.end(), [](const FormTableAxisSnapshot &a, const FormTableAxisSnapshot &b) {
        return a.tableName.toUpper() < b.tableName.toUpper();
    });
    QString out;
    for (const FormTableAxisSnapshot &s : sorted) {
        out += QStringLiteral("table=") + s.tableName.toUpper() + u'\n';
        out += QStringLiteral("rows=") + s.rowLabels.join(u'\n') + u'\n';
        out += QStringLiteral("cols=") + s.columnLabels.join(u'\n') + u'\n';
    }
    return out;
}

QString hashFormStructure(const QList<FormTableAxisSnapshot> &snapshots)
{
    return crypto::sha256Hex(formStructureCanonicalString(snapshots).toUtf8()).toLower();
}

namespace {

QString frsTextAt(const FrsTableData &table, qint64 r, qint64 c)
{
    for (const TableTitleCell &t : table.titles) {
        const qint64 endRow = std::max(t.rowIndex, t.mergeToRow);
        const qint64 endCol = std::max(t.colIndex, t.mergeToCol);
        if (t.rowIndex <= r && r <= endRow && t.colIndex <= c && c <= endCol)
            return normalizeFormAxisLabel(t.text);
    }
    return {};
}

} // namespace

QList<FormTableAxisSnapshot> formTableAxisSnapshotsFromFrs(const FrsFormData &form)
{
    QList<FormTableAxisSnapshot> out;
    for (const FrsTableData &table : form.tables) {
        QList<qint64> rows, cols;
        for (const FrsRowData &r : table.rows)
            rows.append(r.index);
        for (const FrsColumnData &c : table.columns)
            cols.append(c.index);
        std::sort(rows.begin(), rows.end());
        std::sort(cols.begin(), cols.end());
        FormTableAxisSnapshot s;
        s.tableName = table.name;
        for (qint64 g : rows) {
            QStringList parts;
            for (qint64 c = 1; c <= table.fixedColumns; ++c)
                parts.append(frsTextAt(table, g, c));
            s.rowLabels.append(formAxisLabelFromParts(parts));
        }
        for (qint64 t : cols) {
            QStringList parts;
            for (qint64 r = 0; r <= table.fixedRows; ++r)
                parts.append(frsTextAt(table, r, t));
            s.columnLabels.append(formAxisLabelFromParts(parts));
        }
        out.append(s);
    }
    return out;
}

QString hashFormStructureFromFrs(const FrsFormData &form)
{
    return hashFormStructure(formTableAxisSnapshotsFromFrs(form));
}
