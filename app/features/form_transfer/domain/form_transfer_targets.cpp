/*
 * Turns a branch of the organisation tree into export targets, and their titles into file names
 * and folder segments. One depth-first walk gathers the leaves with the titles above them. The
 * per-unit list reuses that walk without the titles and starts one level higher when a leaf is
 * selected. Segments and file names go through the same cleaning step, so folders and files follow
 * one naming rule.
 */
#include "features/form_transfer/domain/form_transfer_targets.h"

#include "shared/services/export/export_text_cleaners.h"

namespace {

// titles is one path stack shared by the whole recursion: a branch adds its title before its
// children and takes it off after them, so siblings see the same prefix. Starting at A, with child
// B holding leaf x, x gets [A, B]. A start node that is itself a leaf gets an empty list.
void walk(const OrganisationTreeNode &node, QStringList &titles, QList<HospitalOvtExportTarget> &out)
{
    if (node.isLeaf()) {
        out.append({node.id, node.title, titles});
        return;
    }
    titles.append(node.title);
    for (const OrganisationTreeNode &child : node.children)
        walk(child, titles, out);
    titles.removeLast();
}

// Answers null for a root or an unknown id. The pointer leads into the caller's list, so it holds
// only as long as that list is left unchanged.
const OrganisationTreeNode *findParent(const QList<OrganisationTreeNode> &nodes, qint64 childId)
{
    for (const OrganisationTreeNode &n : nodes) {
        for (const OrganisationTreeNode &c : n.children)
            if (c.id == childId)
                return &n;
        if (const OrganisationTreeNode *found = findParent(n.children, childId))
            return found;
    }
    return nullptr;
}

QString safeSegment(const QString &text, const QString &fallback, int maxLength = 80)
{
    const QString stem = sanitizeExportFileStem(text, fallback, maxLength);
    if (stem == QLatin1String(".") || stem == QLatin1String(".."))
        return fallback;
    return stem;
}

} // namespace

QList<HospitalOvtExportTarget> collectHospitalOvtExportLeaves(const OrganisationTreeNode &node)
{
    QList<HospitalOvtExportTarget> out;
    QStringList titles;
    walk(node, titles, out);
    return out;
}

QList<FormExcelIncomingUnit> collectFormExcelIncomingUnitsFromAdminTree(const QList<OrganisationTreeNode> &roots,
                                                                       const OrganisationTreeNode &node)
{
    const OrganisationTreeNode *start = &node;
    // When no parent is found, start stays on the leaf itself and the result is that single unit.
    if (node.isLeaf())
        if (const OrganisationTreeNode *parent = findParent(roots, node.id))
            start = parent;
    QList<FormExcelIncomingUnit> out;
    for (const HospitalOvtExportTarget &t : collectHospitalOvtExportLeaves(*start))
        out.append({t.id, t.title});
    return out;
}

QString hospitalOvdFileName(const QString &title, const QString &levelTitle, int year)
{
    // The extension is added after the cleaning, so the length limit passed there applies to the
    // stem alone.
    return safeSegment(QStringLiteral("%1 - %2 - %3").arg(title, levelTitle).arg(year), QStringLiteral("hospital"))
           + QStringLiteral(".ovd");
}

QStringList hospitalOvdExportPathSegments(const HospitalOvtExportTarget &target, const QString &levelTitle, int year)
{
    QStringList segments;
    for (const QString &t : target.folderTitles)
        segments.append(safeSegment(t, QStringLiteral("group")));
    segments.append(hospitalOvdFileName(target.title, levelTitle, year));
    return segments;
}
