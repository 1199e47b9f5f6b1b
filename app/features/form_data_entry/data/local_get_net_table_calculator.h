#pragma once

#include "core/database/local_database.h"
#include "features/form_data_entry/data/calculated_condition_record.h"
#include "shared/data/cell_value_map.h"
#include "features/form_data_entry/data/net_hospital.h"
#include "shared/services/formula/formula_parser_service.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// Computes the tables of a calculated form from the organisations' stored
// values by the tables' calculation conditions, and which organisations make
// up one calculated cell. Local only: it reads the year's main database and
// the user-data database it is given (which may be the view of an open
// transaction). One calculator serves one run; its caches (forms, tables,
// conditions, the institution-type tree, condition answers) are never
// invalidated.
class GetNetTableCalculator {
public:
    GetNetTableCalculator(LocalDatabase &main, LocalDatabase &userData);

    // The table's values keyed "<column>_<row>", zeros left out.
    CellValueMap calculateTable(const std::function<void(const QString &)> &onProgress, bool roundResults,
                                qint64 tableId, const QList<NetHospital> &participants, int year);

    // 0-based data column and row; the empty breakdown when no condition or
    // pair computes the cell or it selects nobody.
    NetCellBreakdown breakdownCell(qint64 columnIndex, qint64 rowIndex, qint64 tableId,
                                   const QList<NetHospital> &participants, int year);

    // Statements run so far (for measurements).
    qint64 statementsRun() const { return _statements; }

    // The net formula of a cell: the template with the leading text put in
    // (exposed for tests).
    static QString composeNetFormula(int index, const QString &templateFormula, const QString &leadingFormula,
                                     bool rowDriven);
    static bool looksLikeIndexList(const QString &text);

private:
    struct TableMeta {
        qint64 id = 0;
        qint64 fixedRows = 0;
    };
    struct RefMeta {
        qint64 tableId = 0;
        QList<qint64> rows;
        QList<qint64> columns;
    };
    struct ResolvedCell {
        CalculatedConditionRecord condition;
        QString leadingFormula;
        bool rowDriven = true;
        int index = 0;
        QList<qint64> hospitalIds;
    };

    SqlRows query(LocalDatabase &db, const QString &sql, const QVariantList &args);

    const QList<CalculatedConditionRecord> &loadConditions(qint64 tableId);
    double valueForCondition(int index, const QString &leadingFormula, bool rowDriven,
                             const CalculatedConditionRecord &condition, const QList<qint64> &hospitalIds,
                             bool roundResults, int year);
    std::optional<QString> preparedNetFormula(int index, const QString &templateFormula,
                                              const QString &leadingFormula, bool rowDriven) const;
    QList<qint64> selectTypes(const QList<NetHospital> &participants, const CalculatedConditionRecord &condition);
    QSet<qint64> expandTypeIds(const QList<qint64> &ids);
    void ensureMedicalTypeChildren();

    std::optional<RefMeta> resolveReference(const QString &text);
    std::optional<qint64> formIdByName(const QString &name);
    std::optional<TableMeta> tableMeta(qint64 formId, const QString &tableName);
    static QString tableNameForDb(const QString &text);
    double getSum(const QString &part, const QList<qint64> &hospitalIds, int year);
    QMap<qint64, double> getSumByHospital(const QString &part, const QList<qint64> &hospitalIds, int year);
    QList<qint64> getSubList(const CalculatedConditionRecord &condition, const QHash<qint64, bool> &countryMap,
                             const QList<qint64> &hospitalIds, int year);
    QList<qint64> evalCondition(QString text, const QList<qint64> &input, int year);
    QList<qint64> evalAndOr(const QString &text, const QList<qint64> &input, int year);
    QList<qint64> evalLeaf(const QString &leaf, const QList<qint64> &input, int year);
    std::optional<ResolvedCell> resolveCell(qint64 columnIndex, qint64 rowIndex, qint64 tableId,
                                            const QList<NetHospital> &participants, int year);
    QMap<qint64, double> valueByHospital(const ResolvedCell &cell, int year);

    LocalDatabase &_main;
    LocalDatabase &_userData;
    const FormulaParserService &_parser = FormulaParserService::instance();
    QHash<QString, qint64> _formIds;
    QHash<QString, TableMeta> _tableMetas;
    QHash<qint64, QList<CalculatedConditionRecord>> _conditions;
    std::optional<QHash<qint64, QList<qint64>>> _medicalTypeChildren;
    QHash<QString, std::optional<RefMeta>> _references;
    QHash<QString, QList<qint64>> _leafAnswers;
    // Sums of every stored cell of a table over one list of organisations,
    // built once a list has asked the same table a few times: the cells of
    // a row-by-column pair then cost one grouped statement, not one each.
    QHash<QString, int> _sumListUses;
    QHash<QString, QHash<qint64, double>> _sumsByCell;
    qint64 _statements = 0;
};
