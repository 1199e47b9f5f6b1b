#pragma once

#include "shared/data/organisation_tree.h"
#include "features/form_transfer/domain/form_excel_sheet_records.h"

#include <QList>
#include <QStringList>

// One organisation of a group export: its id, its title and the titles of
// the nodes from the starting node down to its parent (its sub-folders).
struct HospitalOvtExportTarget {
    qint64 id = 0;
    QString title;
    QStringList folderTitles;
    bool operator==(const HospitalOvtExportTarget &) const = default;
};

// Every organisation under the node, depth-first in tree order.
QList<HospitalOvtExportTarget> collectHospitalOvtExportLeaves(const OrganisationTreeNode &node);

// The organisations a per-unit export walks: those under the selected node,
// or, for a selected organisation, those under its parent.
QList<FormExcelIncomingUnit> collectFormExcelIncomingUnitsFromAdminTree(const QList<OrganisationTreeNode> &roots,
                                                                       const OrganisationTreeNode &node);

// The path segments of a group export file: each folder title as a safe
// stem (fallback "group"), then «<title> - <level> - <year>.ovd» (fallback
// "hospital"). A segment that would read as "." or ".." is replaced by its
// fallback, so the file always stays below the transfer-file folder.
QStringList hospitalOvdExportPathSegments(const HospitalOvtExportTarget &target, const QString &levelTitle, int year);
// «<title> - <level> - <year>.ovd» made safe.
QString hospitalOvdFileName(const QString &title, const QString &levelTitle, int year);
