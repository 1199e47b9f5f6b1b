#include "shared/data/local_organisation_tree.h"

#include "core/database/local_database.h"
#include "shared/data/summary_composition_codec.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <optional>

QList<OrganisationTreeNode> loadOrganisationTree(LocalDatabase &main)
{
    struct Flat {
        qint64 id;
        QString title;
        qint64 medicalType;
        qint64 sort;
    };
    QHash<qint64, QList<Flat>> byParent;
    QList<Flat> roots;
    for (const SqlRow &row :
         main.rawQuery(QStringLiteral("SELECT id, title, parent_id, medical_type, sort FROM administration"))) {
        Flat f{row.toInt("id"), row.toString("title"), row.toInt("medical_type", 0), row.toInt("sort", 0)};
        if (const std::optional<qint64> parent = row.toOptInt("parent_id"))
            byParent[*parent].append(f);
        else
            roots.append(f);
    }
    QSet<qint64> onPath;
    std::function<QList<OrganisationTreeNode>(QList<Flat>)> buildLevel = [&](QList<Flat> level) {
        std::stable_sort(level.begin(), level.end(), [](const Flat &a, const Flat &b) {
            return std::make_pair(a.sort, a.id) < std::make_pair(b.sort, b.id);
        });
        QList<OrganisationTreeNode> nodes;
        for (const Flat &f : level) {
            if (onPath.contains(f.id))
                continue;
            onPath.insert(f.id);
            nodes.append(OrganisationTreeNode{f.id, f.title, f.medicalType, buildLevel(byParent.value(f.id))});
            onPath.remove(f.id);
        }
        return nodes;
    };
    return buildLevel(roots);
}

QList<qint64> loadSummaryComposition(LocalDatabase &main, qint64 summaryReportId)
{
    const SqlRows rows = main.rawQuery(QStringLiteral("SELECT include_administration FROM summary_reports WHERE id = ?"),
                                       {summaryReportId});
    if (rows.isEmpty())
        return {};
    return parseIncludeAdministrationJson(rows.first().toOptString("include_administration").value_or(QString()));
}

QList<OrganisationTreeNode> loadSummaryCompositionLeaves(LocalDatabase &main, qint64 summaryReportId)
{
    const QList<qint64> composition = loadSummaryComposition(main, summaryReportId);
    if (composition.isEmpty())
        return {};
    return organisationLeavesUnderSelection(loadOrganisationTree(main),
                                            QSet<qint64>(composition.begin(), composition.end()));
}
