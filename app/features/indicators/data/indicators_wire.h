#pragma once

// JSON shapes of the indicator methodology, axis titles and formula cells as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "features/indicators/data/indicator_axis_title.h"
#include "features/indicators/data/indicator_formula_cell.h"
#include "features/indicators/data/indicator_formula_replace_scope.h"
#include "features/indicators/data/indicator_methodology_record.h"
#include "features/indicators/data/indicators_flat_rows.h"
#include "features/indicators/data/indicators_picker_tree_nodes.h"
#include "features/indicators/data/report_cell_data_support.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"
#include "shared/services/formula/table_formula_bundle.h"

#include <QHash>
#include <QSet>

#include <QList>
#include <optional>

IndicatorMethodologyRecord indicatorMethodologyRecordFromJson(const Json &json);
Json indicatorMethodologyRecordToJson(const IndicatorMethodologyRecord &record);
IndicatorMethodologyTreeNode indicatorMethodologyTreeNodeFromJson(const Json &json);
Json indicatorMethodologyTreeNodeToJson(const IndicatorMethodologyTreeNode &node);
QList<IndicatorMethodologyTreeNode> indicatorMethodologyTreeFromJsonList(const Json &list);

IndicatorAxisTitle indicatorAxisTitleFromJson(const Json &json);
Json indicatorAxisTitleToJson(const IndicatorAxisTitle &title);
IndicatorFormulaCell indicatorFormulaCellFromJson(const Json &json);
Json indicatorFormulaCellToJson(const IndicatorFormulaCell &cell);

// Exact comparison with the scope words; anything else is allFormulasInTable.
IndicatorFormulaReplaceScope indicatorFormulaReplaceScopeFromJson(const QString &text);
IndicatorFormulaReplaceScope indicatorFormulaReplaceScopeFromJson(const Json &value);

// Paths, bodies and answers of the "/indicators" routes, and the readers of
// the tree and list answers the remote store builds its pickers from.
namespace indicators_wire {

QString treePath();
QString collectionPath();
QString nodePath(qint64 id);
QString titlesPath(qint64 id);
QString titlesInsertPath(qint64 id);
QString formulasPath(qint64 id);
QString bulkReplacePath(qint64 id);
QString exportTextPath(qint64 id);
QString importTextPath(qint64 id);
QString medicalTypesTreePath();
QString summaryReportsPath();

Json treeAnswer(const QList<IndicatorMethodologyTreeNode> &tree);
QList<IndicatorMethodologyTreeNode> treeFromAnswer(const Json &answer);
Json titlesAnswer(const QList<IndicatorAxisTitle> &titles);
QList<IndicatorAxisTitle> titlesFromAnswer(const Json &answer);
Json formulasAnswer(const QList<IndicatorFormulaCell> &cells);
QList<IndicatorFormulaCell> formulasFromAnswer(const Json &answer);

Json insertBody(std::optional<qint64> parentId, const QString &title);
Json titleBody(const QString &title);
Json axisTitleBody(IndicatorTitleAxisType type, qint64 axisIndex, const QString &title, qint64 size);
Json formulaBody(qint64 row, qint64 column, const std::optional<QString> &formula);
Json bulkReplaceBody(const QString &search, const QString &replace, IndicatorFormulaReplaceScope scope,
                     std::optional<qint64> focusRowAxis, std::optional<qint64> focusColAxis,
                     const QSet<qint64> &visibleRowAxes, const QSet<qint64> &visibleColAxes);
Json textBody(const QString &text);

Json idAnswer(qint64 id);
qint64 idFromAnswer(const Json &answer);
Json okAnswer();
Json replacedCountAnswer(int count);
int replacedCountFromAnswer(const Json &answer);
Json textAnswer(const QString &text);
QString textFromAnswer(const Json &answer);

// The server's type tree flattened in pre-order, each row with the id of the node it hangs under.
QList<IndicatorsMedicalTypeFlatRow> medicalTypeRowsFromTreeAnswer(const Json &answer);

struct SummaryReportListEntry {
    qint64 id = 0;
    QString title;
    QList<qint64> includeAdministration;
};
QList<SummaryReportListEntry> summaryReportsFromAnswer(const Json &answer);

// The grouped read of several organisations' own values of one table.
QString cellsByHospitalPath(qint64 tableId);
// {"hospitalIds": [...]}: the organisations of a summed or grouped read,
// with "cells" (["<column>_<row>", ...]) when only those are wanted.
Json hospitalIdsBody(const QList<qint64> &ids, const std::optional<QSet<QString>> &onlyKeys = std::nullopt);
// The "cells" of such a body; none when absent. Anything but a list of texts fails.
std::optional<QSet<QString>> cellKeysFromBody(const Json &body);
// The ids of such a body; a list of anything but numbers fails.
QList<qint64> hospitalIdsFromBody(const Json &body);
// {"cellValues": [...]} as the form data routes answer it.
FormulaCellValues cellValuesFromAnswer(const Json &answer);
// The table look-up's "tableId" (a number cut to its integral part).
std::optional<qint64> tableIdFromLookupAnswer(const Json &answer);
// The table's "formName" and "tableName", trimmed; none when one is no text.
std::optional<ReportTableNames> tableNamesFromAnswer(const Json &answer);
// The grid extent of the answer's "layout"; none without one.
std::optional<TableFormulaLayout> tableFormulaLayoutFromAnswer(const Json &answer);
Json cellValuesAnswer(const FormulaCellValues &values);
Json cellValuesByHospitalAnswer(const QHash<qint64, FormulaCellValues> &values);
QHash<qint64, FormulaCellValues> cellValuesByHospitalFromAnswer(const Json &answer);

} // namespace indicators_wire

// Request bodies as the routes read them. A number may be of any JSON kind,
// cut toward zero; absent or null gives the default; another JSON type fails
// naming its key.
namespace indicators_wire {

struct InsertRequest {
    QString title;
    std::optional<qint64> parentId;
};
InsertRequest insertRequestFromBody(const Json &body);
// The "title" of a rename; the "text" of an import.
QString titleFromBody(const Json &body);
QString textFromBody(const Json &body);

struct AxisTitleRequest {
    IndicatorTitleAxisType type = IndicatorTitleAxisType::row;
    qint64 axisIndex = 0;
    QString title;
    qint64 size = 80;
};
AxisTitleRequest axisTitleRequestFromBody(const Json &body);

// "row" and "column" must be present: a cell written at (0, 0) for a body
// that forgot its place would overwrite the corner.
struct FormulaCellRequest {
    qint64 row = 0;
    qint64 column = 0;
    std::optional<QString> formula;
};
FormulaCellRequest formulaCellRequestFromBody(const Json &body);

// The focus axes are taken when they are numbers, absent otherwise (a text
// there is no failure); no "scope" replaces in the whole table.
struct BulkReplaceRequest {
    QString search;
    QString replace;
    IndicatorFormulaReplaceScope scope = IndicatorFormulaReplaceScope::allFormulasInTable;
    std::optional<qint64> focusRowAxis;
    std::optional<qint64> focusColAxis;
    QSet<qint64> visibleRowAxes;
    QSet<qint64> visibleColAxes;
};
BulkReplaceRequest bulkReplaceRequestFromBody(const Json &body);

} // namespace indicators_wire

// The same answers and bodies in the transport's holders, for the routes
// and the remote stores.
namespace indicators_wire::held {
JsonHolder treeAnswer(const QList<IndicatorMethodologyTreeNode> &tree);
JsonHolder titlesAnswer(const QList<IndicatorAxisTitle> &titles);
JsonHolder formulasAnswer(const QList<IndicatorFormulaCell> &cells);
JsonHolder insertBody(std::optional<qint64> parentId, const QString &title);
JsonHolder titleBody(const QString &title);
JsonHolder axisTitleBody(IndicatorTitleAxisType type, qint64 axisIndex, const QString &title, qint64 size);
JsonHolder formulaBody(qint64 row, qint64 column, const std::optional<QString> &formula);
JsonHolder bulkReplaceBody(const QString &search, const QString &replace, IndicatorFormulaReplaceScope scope,
                           std::optional<qint64> focusRowAxis, std::optional<qint64> focusColAxis,
                           const QSet<qint64> &visibleRowAxes, const QSet<qint64> &visibleColAxes);
JsonHolder textBody(const QString &text);
JsonHolder idAnswer(qint64 id);
JsonHolder okAnswer();
JsonHolder replacedCountAnswer(int count);
JsonHolder textAnswer(const QString &text);
JsonHolder hospitalIdsBody(const QList<qint64> &ids, const std::optional<QSet<QString>> &onlyKeys = std::nullopt);
JsonHolder cellValuesByHospitalAnswer(const QHash<qint64, FormulaCellValues> &values);
} // namespace indicators_wire::held
