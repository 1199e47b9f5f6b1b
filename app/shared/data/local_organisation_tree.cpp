/*
 * Reads the organisations and summary compositions from a local database. All rows are fetched
 * with one query, grouped by parent in memory and built into a tree from the rows without a parent
 * downwards. The plain tree is a conversion of the full one, and the leaves of a summary report
 * come from laying its stored ids over that plain tree.
 */
#include "shared/data/local_organisation_tree.h"

#include "core/database/local_database.h"
#include "shared/data/summary_composition_codec.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <optional>

QList<AdministrationTreeNode> loadAdministrationRecordTree(LocalDatabase &main)
{
    // Rows are filed under their parent's id whether or not that parent exists. Lists filed under
    // an unknown id are never looked up, which is how orphans and closed loops drop out.
    QHash<qint64, QList<AdministrationRecord>> byParent;
    QList<AdministrationRecord> roots;
    for (const SqlRow &row : main.rawQuery(QStringLiteral(
             "SELECT id, title, parent_id, medical_type, country, sort, orvanta_1_id FROM administration"))) {
        AdministrationRecord r;
        r.id = row.toInt("id");
        r.title = row.toString("title");
        r.parentId = row.toOptInt("parent_id");
        r.medicalType = row.toInt("medical_type", 0);
        r.country = row.toInt("country", 0) != 0;
        r.sort = row.toInt("sort", 0);
        r.orvanta1Id = row.toString("orvanta_1_id");
        if (r.parentId)
            byParent[*r.parentId].append(std::move(r));
        else
            roots.append(std::move(r));
    }
    // The ids from the root down to the node being built; an id met again beneath itself is
    // skipped, so the recursion ends.
    QSet<qint64> onPath;
    std::function<QList<AdministrationTreeNode>(QList<AdministrationRecord>)> buildLevel =
        [&](QList<AdministrationRecord> level) {
            std::stable_sort(level.begin(), level.end(), [](const AdministrationRecord &a, const AdministrationRecord &b) {
                return std::make_pair(a.sort, a.id) < std::make_pair(b.sort, b.id);
            });
            QList<AdministrationTreeNode> nodes;
            for (AdministrationRecord &r : level) {
                if (onPath.contains(r.id))
                    continue;
                onPath.insert(r.id);
                // The children must be built before the record is moved into its node. The id
                // leaves the path afterwards, so it blocks only its own descendants, not other
                // branches.
                QList<AdministrationTreeNode> children = buildLevel(byParent.value(r.id));
                onPath.remove(r.id);
                nodes.append(AdministrationTreeNode{std::move(r), std::move(children)});
            }
            return nodes;
        };
    return buildLevel(roots);
}

QList<OrganisationTreeNode> loadOrganisationTree(LocalDatabase &main)
{
    QList<OrganisationTreeNode> out;
    for (const AdministrationTreeNode &node : loadAdministrationRecordTree(main))
        out.append(OrganisationTreeNode::fromTreeNode(node));
    return out;
}

QList<qint64> loadSummaryComposition(LocalDatabase &main, qint64 summaryReportId)
{
    const SqlRows rows = main.rawQuery(QStringLiteral("SELECT include_administration FROM summary_reports WHERE id = ?"),
                                       {summaryReportId});
    if (rows.isEmpty())
        return {};
    // A null column is handed on as an empty text.
    return parseIncludeAdministrationJson(rows.first().toOptString("include_administration").value_or(QString()));
}

QList<OrganisationTreeNode> loadSummaryCompositionLeaves(LocalDatabase &main, qint64 summaryReportId)
{
    const QList<qint64> composition = loadSummaryComposition(main, summaryReportId);
    // With nothing chosen the tree is not loaded at all.
    if (composition.isEmpty())
        return {};
    // The set drops repeated ids and loses the stored order; the result follows the tree.
    return organisationLeavesUnderSelection(loadOrganisationTree(main),
                                            QSet<qint64>(composition.begin(), composition.end()));
}
