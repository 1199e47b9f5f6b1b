/*
 * Gathers change items by the formula owner they belong to and sums up each group for display.
 * groupItems derives an identity and a title from an item's reference fields and records
 * positions, not copies, so the group methods must be given the same unchanged list that was
 * grouped. Status, blocking, comments and the delete flag are then worked out from the items on
 * each call. A separate helper climbs a parent map from leaves to collect node ids.
 */
#include "features/table_structure/domain/axis_mutation_entity_grouping.h"
#include "shared/domain/axis_mutation_journal_codec.h"

#include <QSet>

namespace AxisMutationEntityGrouping {

// The prefix keeps equal ids of different kinds apart: control 7 gives \"control:7\" and formula 7
// gives \"ind:7\".
QString entityKey(const AxisMutationChangeItem &item)
{
    switch (item.kind) {
    case AxisMutationChangeKind::control:
        return QStringLiteral("control:") + axis_mutation_codec::refText(item.ref, "controlId");
    case AxisMutationChangeKind::calculationCondition:
        // A condition is known by its rowid when the reference has one, otherwise by table, row
        // and column. Items of one condition must agree on which form they carry to fall into one
        // group.
        if (axis_mutation_codec::refHas(item.ref, "rowid"))
            return QStringLiteral("cond:") + axis_mutation_codec::refText(item.ref, "rowid");
        // All three texts go in with one arg call, so a percent sequence inside a value is not
        // taken for a placeholder.
        return QStringLiteral("cond:%1_%2_%3")
            .arg(axis_mutation_codec::refText(item.ref, "tableId"), axis_mutation_codec::refText(item.ref, "rowIndex"), axis_mutation_codec::refText(item.ref, "columnIndex"));
    case AxisMutationChangeKind::indicatorFormula:
        return QStringLiteral("ind:") + axis_mutation_codec::refText(item.ref, "formulaId");
    }
    return {};
}

QString groupTitle(const AxisMutationChangeItem &item)
{
    switch (item.kind) {
    case AxisMutationChangeKind::control:
        return QStringLiteral("Контроль #") + axis_mutation_codec::refText(item.ref, "controlId");
    case AxisMutationChangeKind::calculationCondition: {
        // Blank form and table names are left out, while row and column are always shown: F1, T2,
        // row 3 and column 4 end in \"F1 · T2 · стр.3 · гр.4\".
        QStringList parts;
        if (const QString f = axis_mutation_codec::refTrimmed(item.ref, "formName"); !f.isEmpty())
            parts.append(f);
        if (const QString t = axis_mutation_codec::refTrimmed(item.ref, "tableName"); !t.isEmpty())
            parts.append(t);
        parts.append(QStringLiteral("стр.") + axis_mutation_codec::refText(item.ref, "rowIndex"));
        parts.append(QStringLiteral("гр.") + axis_mutation_codec::refText(item.ref, "columnIndex"));
        return QStringLiteral("Условие расчёта · ") + parts.join(QStringLiteral(" · "));
    }
    case AxisMutationChangeKind::indicatorFormula: {
        const QString path = axis_mutation_codec::refTrimmed(item.ref, "indicatorsPath");
        const QString where = QStringLiteral(" · стр.%1 гр.%2").arg(axis_mutation_codec::refText(item.ref, "row"), axis_mutation_codec::refText(item.ref, "column"));
        // Without a path the indicator's id stands in, so the title still tells which one is
        // meant.
        if (!path.isEmpty())
            return QStringLiteral("Показатель · ") + path + where;
        return QStringLiteral("Показатель · #") + axis_mutation_codec::refText(item.ref, "indicatorsId") + where;
    }
    }
    return {};
}

QString fieldLabel(const std::optional<QString> &field)
{
    if (!field)
        return {};
    static const QHash<QString, QString> labels = {
        {QStringLiteral("left_expression"), QStringLiteral("Левая часть")},
        {QStringLiteral("right_expression"), QStringLiteral("Правая часть")},
        {QStringLiteral("cycl"), QStringLiteral("Цикл")},
        {QStringLiteral("formula"), QStringLiteral("Формула")},
        {QStringLiteral("condition_text"), QStringLiteral("Условие")},
    };
    // A field name that is not in the table is shown as it is.
    return labels.value(*field, *field);
}

QList<AxisMutationEntityGroup> groupItems(const QList<AxisMutationChangeItem> &items)
{
    QList<AxisMutationEntityGroup> groups;
    // Maps a key to a position in groups; a pointer could dangle when append reallocates the list.
    // Groups stand in the order of their first item, which also gives the kind and title: keys A,
    // B, A make A with items 0 and 2, then B with item 1.
    QHash<QString, qsizetype> byKey;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString key = entityKey(items[i]);
        auto it = byKey.constFind(key);
        if (it == byKey.constEnd()) {
            byKey.insert(key, groups.size());
            groups.append({key, items[i].kind, groupTitle(items[i]), {i}});
        } else {
            groups[*it].itemIndices.append(i);
        }
    }
    return groups;
}

} // namespace AxisMutationEntityGrouping

// Ranks orphan above mismatch, mismatch above edited, and edited above ok. One mismatch among ok
// and edited items therefore makes the whole group a mismatch.
AxisMutationCheckStatus AxisMutationEntityGroup::worstStatus(const QList<AxisMutationChangeItem> &items) const
{
    bool anyMismatch = false, anyEdited = false, allOk = true;
    for (qsizetype i : itemIndices) {
        const auto s = items[i].checkStatus;
        // Nothing outranks an orphan, so the remaining items need no look.
        if (s == AxisMutationCheckStatus::orphan)
            return s;
        anyMismatch |= s == AxisMutationCheckStatus::mismatch;
        anyEdited |= s == AxisMutationCheckStatus::edited;
        allOk &= s == AxisMutationCheckStatus::ok;
    }
    if (anyMismatch)
        return AxisMutationCheckStatus::mismatch;
    if (anyEdited)
        return AxisMutationCheckStatus::edited;
    if (allOk)
        return AxisMutationCheckStatus::ok;
    // Reached when an item has a status other than the four tested and none of the higher ones is
    // present. An empty group has already returned ok, since allOk starts true, so first() has an
    // item to read.
    return items[itemIndices.first()].checkStatus;
}

bool AxisMutationEntityGroup::isBlocking(const QList<AxisMutationChangeItem> &items) const
{
    for (qsizetype i : itemIndices)
        if (items[i].isBlocking())
            return true;
    return false;
}

// The first item that carries a comment decides, so items that differ are settled by batch order.
std::optional<QString> AxisMutationEntityGroup::commentBefore(const QList<AxisMutationChangeItem> &items) const
{
    for (qsizetype i : itemIndices)
        if (items[i].commentBefore)
            return items[i].commentBefore;
    return std::nullopt;
}

std::optional<QString> AxisMutationEntityGroup::commentManual(const QList<AxisMutationChangeItem> &items) const
{
    for (qsizetype i : itemIndices)
        if (items[i].commentManual)
            return items[i].commentManual;
    return std::nullopt;
}

QString AxisMutationEntityGroup::effectiveComment(const QList<AxisMutationChangeItem> &items) const
{
    // The test is for presence, not content: a manual comment that is empty still wins over the
    // earlier one.
    if (auto m = commentManual(items))
        return *m;
    return commentBefore(items).value_or(QString());
}

// One flagged item is enough to mark the owner as a whole.
bool AxisMutationEntityGroup::deleteControl(const QList<AxisMutationChangeItem> &items) const
{
    for (qsizetype i : itemIndices)
        if (items[i].deleteControl)
            return true;
    return false;
}

namespace AxisMutationIndicatorTitleStamp {

QList<qint64> nodeIdsExcludingRoot(const QList<qint64> &leafIds, const QHash<qint64, std::optional<qint64>> &parents)
{
    QList<qint64> out;
    QSet<qint64> seen;
    for (qint64 leaf : leafIds) {
        // visited belongs to one walk and ends it on a cycle, while seen spans all leaves and
        // prevents duplicates in the result. With 5 and 6 under 2, and 2 under top node 1, leaves
        // 5 and 6 give 5, 2, 6.
        QSet<qint64> visited;
        qint64 current = leaf;
        for (;;) {
            if (visited.contains(current))
                break;
            visited.insert(current);
            auto it = parents.constFind(current);
            // This test stands before the append, which is what keeps a top node or an unknown id
            // out of the result, even when it is itself a leaf.
            if (it == parents.constEnd() || !*it)
                break;
            if (!seen.contains(current)) {
                seen.insert(current);
                out.append(current);
            }
            current = **it;
        }
    }
    return out;
}

} // namespace AxisMutationIndicatorTitleStamp
