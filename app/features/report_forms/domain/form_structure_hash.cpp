#include "features/report_forms/domain/form_structure_hash.h"

#include "core/utils/app_error.h"

#include <QCryptographicHash>

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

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
    // One part is the label itself, shared rather than copied.
    return kept.size() == 1 ? kept.first() : kept.join(QStringLiteral(" -> "));
}

namespace {

// Feeds the canonical text to SHA-256 piece by piece: the text itself is
// never built, and it is refused beyond a size no real form comes near.
class CanonicalHasher {
public:
    void add(const QByteArray &utf8, qint64 times = 1)
    {
        _bytes += qint64(utf8.size()) * times;
        if (_bytes > kMaxFormStructureCanonicalBytes)
            throw AppError(QStringLiteral("Структура формы слишком велика для сравнения: подписи строк и граф длиннее "
                                          "%1 МБ")
                               .arg(kMaxFormStructureCanonicalBytes / (1024 * 1024)),
                           AppError::Kind::InvalidArgument);
        for (qint64 i = 0; i < times; ++i)
            _hash.addData(utf8);
    }
    void add(QLatin1String text) { add(QByteArray(text.data(), text.size())); }
    QString hex() const { return QString::fromLatin1(_hash.result().toHex()); }

private:
    QCryptographicHash _hash{QCryptographicHash::Sha256};
    qint64 _bytes = 0;
};

// The order of the canonical text: by name upper-cased, code by code; equal
// names keep their order.
template <typename T, typename Name>
QList<qsizetype> tableOrder(const QList<T> &tables, Name name)
{
    QList<qsizetype> order;
    QStringList upper;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        order.append(i);
        upper.append(name(tables[i]).toUpper());
    }
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return upper[a] < upper[b]; });
    return order;
}

} // namespace

QString formStructureCanonicalString(const QList<FormTableAxisSnapshot> &snapshots)
{
    QString out;
    for (qsizetype i : tableOrder(snapshots, [](const FormTableAxisSnapshot &s) { return s.tableName; })) {
        const FormTableAxisSnapshot &s = snapshots[i];
        out += QStringLiteral("table=") + s.tableName.toUpper() + u'\n';
        out += QStringLiteral("rows=") + s.rowLabels.join(u'\n') + u'\n';
        out += QStringLiteral("cols=") + s.columnLabels.join(u'\n') + u'\n';
    }
    return out;
}

QString hashFormStructure(const QList<FormTableAxisSnapshot> &snapshots)
{
    CanonicalHasher h;
    const auto labels = [&h](const QStringList &list) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i)
                h.add(QLatin1String("\n"));
            h.add(list[i].toUtf8());
        }
        h.add(QLatin1String("\n"));
    };
    for (qsizetype i : tableOrder(snapshots, [](const FormTableAxisSnapshot &s) { return s.tableName; })) {
        const FormTableAxisSnapshot &s = snapshots[i];
        h.add((QStringLiteral("table=") + s.tableName.toUpper() + u'\n').toUtf8());
        h.add(QLatin1String("rows="));
        labels(s.rowLabels);
        h.add(QLatin1String("cols="));
        labels(s.columnLabels);
    }
    return h.hex();
}

namespace {

// The labels of one table of a structure file. Each title's text is
// normalised once and shared by every row and column it names; a label is
// built once per distinct index, however often the file repeats the entry.
class FrsTableLabels {
public:
    explicit FrsTableLabels(const FrsTableData &table) : _table(table), _normalized(table.titles.size()) {}

    // Rows: the side-title columns 1..fixedColumns of grid row g; columns:
    // the header rows 0..fixedRows of grid column t.
    QString rowLabel(qint64 g) { return label(g, true); }
    QString columnLabel(qint64 t) { return label(t, false); }

private:
    const QString &textOf(qsizetype title)
    {
        if (!_normalized[title])
            _normalized[title] = normalizeFormAxisLabel(_table.titles[title].text);
        return *_normalized[title];
    }

    // For each cell of the line (the side columns of a row, the header rows
    // of a column), the first title in file order whose block covers it.
    QString label(qint64 line, bool isRow)
    {
        const qint64 first = isRow ? 1 : 0;
        const qint64 last = isRow ? _table.fixedColumns : _table.fixedRows;
        if (last < first)
            return {};
        const qsizetype cells = qsizetype(last - first + 1);
        std::vector<qsizetype> owner(size_t(cells), -1);
        // The next cell not yet owned, from each cell on (a path-halving
        // skip list), so each title costs its own cells only once.
        std::vector<qsizetype> next(size_t(cells) + 1);
        for (qsizetype i = 0; i <= cells; ++i)
            next[size_t(i)] = i;
        const auto find = [&next](qsizetype i) {
            while (next[size_t(i)] != i) {
                next[size_t(i)] = next[size_t(next[size_t(i)])];
                i = next[size_t(i)];
            }
            return i;
        };
        qsizetype free = cells;
        for (qsizetype k = 0; k < _table.titles.size() && free > 0; ++k) {
            const TableTitleCell &t = _table.titles[k];
            const qint64 rowEnd = std::max(t.rowIndex, t.mergeToRow);
            const qint64 colEnd = std::max(t.colIndex, t.mergeToCol);
            const qint64 alongFrom = isRow ? t.rowIndex : t.colIndex;
            const qint64 alongTo = isRow ? rowEnd : colEnd;
            if (line < alongFrom || line > alongTo)
                continue;
            const qint64 acrossFrom = std::max(isRow ? t.colIndex : t.rowIndex, first);
            const qint64 acrossTo = std::min(isRow ? colEnd : rowEnd, last);
            for (qsizetype c = acrossFrom <= acrossTo ? find(qsizetype(acrossFrom - first)) : cells;
                 c < cells && c <= qsizetype(acrossTo - first); c = find(c)) {
                owner[size_t(c)] = k;
                next[size_t(c)] = c + 1;
                --free;
            }
        }
        QStringList parts;
        for (qsizetype c = 0; c < cells; ++c)
            parts.append(owner[size_t(c)] < 0 ? QString() : textOf(owner[size_t(c)]));
        return formAxisLabelFromParts(parts);
    }

    const FrsTableData &_table;
    std::vector<std::optional<QString>> _normalized;
};

QList<qint64> sortedIndices(const QList<FrsRowData> &entries)
{
    QList<qint64> out;
    out.reserve(entries.size());
    for (const FrsRowData &e : entries)
        out.append(e.index);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

QList<FormTableAxisSnapshot> formTableAxisSnapshotsFromFrs(const FrsFormData &form)
{
    QList<FormTableAxisSnapshot> out;
    for (const FrsTableData &table : form.tables) {
        FrsTableLabels labels(table);
        FormTableAxisSnapshot s;
        s.tableName = table.name;
        const QList<qint64> rows = sortedIndices(table.rows);
        const QList<qint64> cols = sortedIndices(table.columns);
        for (qsizetype i = 0; i < rows.size(); ++i)
            s.rowLabels.append(i && rows[i] == rows[i - 1] ? s.rowLabels.last() : labels.rowLabel(rows[i]));
        for (qsizetype i = 0; i < cols.size(); ++i)
            s.columnLabels.append(i && cols[i] == cols[i - 1] ? s.columnLabels.last() : labels.columnLabel(cols[i]));
        out.append(s);
    }
    return out;
}

QString hashFormStructureFromFrs(const FrsFormData &form)
{
    CanonicalHasher h;
    // Sorted indices put the repeats of an entry side by side: its label is
    // built once and fed once per entry.
    const auto labels = [&h](const QList<qint64> &indices, const std::function<QString(qint64)> &labelOf) {
        for (qsizetype i = 0; i < indices.size();) {
            qsizetype j = i;
            while (j < indices.size() && indices[j] == indices[i])
                ++j;
            QByteArray text = labelOf(indices[i]).toUtf8();
            if (i)
                text.prepend('\n');
            h.add(text);
            if (j - i > 1)
                h.add('\n' + text.mid(i ? 1 : 0), j - i - 1);
            i = j;
        }
        h.add(QLatin1String("\n"));
    };
    for (qsizetype i : tableOrder(form.tables, [](const FrsTableData &t) { return t.name; })) {
        const FrsTableData &table = form.tables[i];
        FrsTableLabels tableLabels(table);
        h.add((QStringLiteral("table=") + table.name.toUpper() + u'\n').toUtf8());
        h.add(QLatin1String("rows="));
        labels(sortedIndices(table.rows), [&](qint64 g) { return tableLabels.rowLabel(g); });
        h.add(QLatin1String("cols="));
        labels(sortedIndices(table.columns), [&](qint64 t) { return tableLabels.columnLabel(t); });
    }
    return h.hex();
}
