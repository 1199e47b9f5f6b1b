#pragma once

#include "shared/data/organisation_tree.h"

class LocalDatabase;

// The organisation tree of a year's main database (table administration):
// siblings by sort, then id; a row whose parent is not among the rows, or
// that lies on a loop of parent links, is left out with everything under it.
QList<OrganisationTreeNode> loadOrganisationTree(LocalDatabase &main);
// The same tree with every stored field of each node, for the screen that
// edits the organisations.
QList<AdministrationTreeNode> loadAdministrationRecordTree(LocalDatabase &main);

// The composition of a summary report: the nodes chosen, as stored. None
// when no report has the id or the column does not read as a list of ids.
QList<qint64> loadSummaryComposition(LocalDatabase &main, qint64 summaryReportId);

// The organisations a summary report counts: the leaves under its
// composition, each once, in tree order. None when no report has the id.
QList<OrganisationTreeNode> loadSummaryCompositionLeaves(LocalDatabase &main, qint64 summaryReportId);
