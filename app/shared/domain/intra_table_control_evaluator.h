#pragma once

#include "shared/data/control_record.h"
#include "shared/domain/formula_cell_table.h"
#include "shared/data/form_table_control_violation.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/services/formula/formula_normalization_service.h"
#include "shared/services/formula/formula_parser_service.h"
#include "shared/services/formula/table_formula_bundle.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>

// The controls of one table read once: sides cut and read, cycles expanded.
// A screen that checks the same table after every save keeps them and pays
// only for the lines.
class PreparedIntraControls {
public:
    PreparedIntraControls();
    ~PreparedIntraControls();
    PreparedIntraControls(const PreparedIntraControls &);
    PreparedIntraControls &operator=(const PreparedIntraControls &);

    qsizetype size() const;

    // What was read, defined and shared inside the evaluator.
    struct Data;

private:
    friend class IntraTableControlEvaluator;
    std::shared_ptr<const Data> _data;
};

// Checks the intra-table controls of one table against its cell values, as
// the table fill screen shows them while a user types: every control once
// per cycle item, each failed or uncomputable line a violation with its
// digits and the cells to tint. Nothing throws: a side that cannot be read
// is reported as not computed.
class IntraTableControlEvaluator {
public:
    // How lines are checked. Compiled: each control is compiled once per
    // table into numbers and cell places, and only the lines that fail or
    // cannot be computed that way are read again in full. General: every
    // line is read in full; gives the same results, and is kept so that the
    // two can be compared.
    enum class Mode { compiled, general };

    IntraTableControlEvaluator() = default;
    explicit IntraTableControlEvaluator(Mode mode) : _mode(mode) {}

    PreparedIntraControls prepare(const QList<FormTableIntraControlRule> &rules) const;

    QList<FormTableControlViolation> evaluate(const QString &formName, const FormTableLayoutForEntry &layout,
                                              const PreparedIntraControls &controls, const QString &tableName,
                                              const FormulaCellValues &values) const;
    // The same over a table of values the caller keeps.
    QList<FormTableControlViolation> evaluate(const QString &formName, const FormTableLayoutForEntry &layout,
                                              const PreparedIntraControls &controls, const QString &tableName,
                                              const FormulaCellTable &cells) const;
    // prepare() and evaluate() in one call.
    QList<FormTableControlViolation> evaluate(const QString &formName, const FormTableLayoutForEntry &layout,
                                              const QList<FormTableIntraControlRule> &rules,
                                              const QString &tableName, const FormulaCellValues &values) const;

    // Highlight keys of every data cell the control names, over all its cycle lines.
    QSet<QString> collectReferencedCellKeys(const QString &cycl, const FormTableLayoutForEntry &layout,
                                            const QString &leftExpression,
                                            const QString &rightExpression) const;

    static const QString kNotComputedReason;

    // The side cut at its arithmetic characters: pieces and the symbols between.
    struct SideElement {
        bool isSymbol = false;
        QChar symbol;
        QString piece; // trimmed
        bool emptyReadsNothing = false;
        // What does not depend on the cycle item, read once per rule.
        bool isNumber = false;
        QString numberText;
        bool holdsVpt = false;
        bool namesAxis = false;
        bool plainUpper = false;
        bool namesRows = false;
        bool namesCols = false;
    };

private:
    QString _prepareCycleField(const QString &cycl) const;
    QStringList _expandCyclesPrepared(const QString &cycle) const;

    Mode _mode = Mode::compiled;
    const FormulaParserService &_parser = FormulaParserService::instance();
    FormulaNormalizationService _normalizer;
};
