#pragma once

#include "features/indicators/data/indicators_picker_tree_nodes.h"

#include <QList>
#include <QString>
#include <optional>

// The organisation and institution-type lists as rows, from which both the
// local and the remote store build the picker trees and resolve a choice
// to organisations (the remote store builds them from the server's trees).
struct IndicatorsAdminFlatRow {
    qint64 id = 0;
    QString title;
    std::optional<qint64> parentId;
    qint64 medicalType = 0;
    qint64 sort = 0;
};

struct IndicatorsMedicalTypeFlatRow {
    qint64 id = 0;
    QString type;
    qint64 sort = 0;
    std::optional<qint64> parentId;
};

namespace indicators_flat {

QList<indicators::AdministrationTreeNode> administrationTree(const QList<IndicatorsAdminFlatRow> &rows);
QList<indicators::MedicalTypeTreeNode> medicalTypeTree(const QList<IndicatorsMedicalTypeFlatRow> &rows);
QList<qint64> leafAdministrationIdsUnder(const QList<IndicatorsAdminFlatRow> &rows, qint64 id);
QList<qint64> hospitalIdsForMedicalTypeSubtree(const QList<IndicatorsAdminFlatRow> &organisations,
                                               const QList<IndicatorsMedicalTypeFlatRow> &types, qint64 typeId);
// The union of the leaves under each node, ascending, each once.
QList<qint64> hospitalIdsUnderNodes(const QList<IndicatorsAdminFlatRow> &rows, const QList<qint64> &nodes);

} // namespace indicators_flat
