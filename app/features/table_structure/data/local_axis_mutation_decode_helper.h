#pragma once

#include "shared/services/formula/formula_parser_service.h"
#include "shared/services/formula/table_axis_title_resolver.h"

#include <QString>
#include <functional>
#include <optional>

class LocalDatabase;

// Readable text of a formula: per operand its form, table and numbered rows
// and columns with their titles, so a formula before and after renumbering
// can be compared by titles rather than by numbers.
class AxisMutationDecodeHelper {
public:
    using NumberMap = std::function<qint64(qint64)>;
    using TitleOverride = std::function<std::optional<QString>(qint64)>;

    explicit AxisMutationDecodeHelper(LocalDatabase &database)
        : _database(database), _parser(FormulaParserService::instance()), _titles(database) {}

    // formName/tableName: the formula's owner, for operands that name none;
    // tableId and the fixed counts: the edited table, to which alone the
    // four functions apply. Never throws for unknown forms or tables.
    QString decodeExpression(qint64 fixedColumns, qint64 fixedRows, const QString &formName, qint64 tableId,
                             const QString &tableName, const QString &expression, const NumberMap &mapRow = {},
                             const NumberMap &mapCol = {}, const TitleOverride &rowTitleOverride = {},
                             const TitleOverride &colTitleOverride = {}) const;

private:
    struct ResolvedTable {
        qint64 id = 0;
        QString name;
        QString title;
        qint64 fixedRows = 0;
        qint64 fixedColumns = 0;
    };
    std::optional<ResolvedTable> resolveTable(const QString &formName, const QString &tableName) const;
    QString formTitle(const QString &formName) const;
    struct StoredForm {
        qint64 id = 0;
        QString title;
    };
    std::optional<StoredForm> firstForm(const QString &formName) const;

    LocalDatabase &_database;
    const FormulaParserService &_parser;
    TableAxisTitleResolver _titles;
};
