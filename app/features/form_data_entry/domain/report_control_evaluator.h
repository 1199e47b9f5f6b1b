#pragma once

#include "shared/data/form_table_control_violation.h"
#include "shared/services/formula/formula_normalization_service.h"
#include "shared/services/formula/formula_parser_service.h"
#include "shared/services/formula/multi_table_formula_evaluator.h"
#include "shared/services/formula/table_formula_bundle.h"

#include <QList>
#include <QString>
#include <optional>

// A control as the form-level check takes it, copied from a stored control.
struct ReportControlRule {
    qint64 id = 0;
    std::optional<QString> formName;
    std::optional<QString> tableName;
    QString leftExpression;
    QString rightExpression;
    QString relation = QStringLiteral("=");
    QString cycl;
    QString comment;

    bool operator==(const ReportControlRule &) const = default;
};

// The bundles of a check in load order; the first one gives the fallback
// number kind.
struct OrderedTableFormulaBundles {
    TableFormulaBundleMap bundles;
    QString firstKey;

    // A later bundle under a known key replaces it (the last table loaded wins).
    void insert(const QString &key, const TableFormulaBundle &bundle);
    bool isEmpty() const { return bundles.isEmpty(); }
};

// Checks controls whose operands may name other tables of the form or other
// forms, over bundles the caller has loaded, and lists the failed and
// uncomputable lines grouped under section headers. A side that cannot be
// computed never stops the check.
class ReportControlEvaluator {
public:
    ReportControlEvaluator() = default;

    QList<FormTableControlViolation> evaluate(const OrderedTableFormulaBundles &bundles, const QString &formName,
                                              const QString &tableName,
                                              const QList<ReportControlRule> &rules) const;

    // «12т1000»: the form, then the table with «т» put in front unless it
    // already starts with one.
    static QString tekTableContext(const QString &formName, const QString &tableName);
    static FormulaControlType controlTypeFor(const ReportControlRule &rule);

    static const QString kNotComputedReason;

private:
    struct ExpandedLine {
        QString left;
        QString right;
        QString cycleItem;
    };

    QString prepareSide(const QString &side, FormulaControlType type, const QString &form,
                        const QString &table) const;
    QString prepareCycleField(const QString &cycl) const;
    QList<ExpandedLine> expandCyclesPrepared(const QString &left, const QString &right, const QString &cycle) const;
    bool pickFloatType(const OrderedTableFormulaBundles &bundles, const QString &form, const QString &table) const;
    QString formatDigitsSummary(const TableFormulaBundleMap &bundles, const ExpandedLine &line, const QString &form,
                                const QString &table, const QString &relation, bool floatType,
                                const std::optional<double> &left, const std::optional<double> &right) const;

    const FormulaParserService &_parser = FormulaParserService::instance();
    FormulaNormalizationService _normalizer;
    MultiTableFormulaEvaluator _evaluator;
};
