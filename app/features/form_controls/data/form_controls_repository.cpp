/*
 * Holds the logic on controls that does not depend on how they are stored: collecting those for a
 * check, inferring a control's kind and finding which forms it reads. The loading itself goes
 * through loadControls and loadCalculatedFormNames. Collecting for a check uses readsAnyForm to
 * leave out inter-form controls that touch calculated forms.
 */
#include "features/form_controls/data/form_controls_repository.h"

#include "shared/services/formula/form_table_name_lookup.h"
#include "shared/services/formula/formula_parser_service.h"

#include <QRegularExpression>
#include <QSet>

QList<ControlRecord> FormControlsRepository::loadContinuousControlRecords(const QList<ContinuousControlSpec> &specs)
{
    QList<ControlRecord> out;
    for (const ContinuousControlSpec &spec : specs) {
        for (const QString &table : spec.tableNames)
            out += loadControls(FormControlListFilter::all, FormControlKind::intraTable, spec.formName, table);
        out += loadControls(FormControlListFilter::all, FormControlKind::interTable, spec.formName);
    }
    // Inter-form controls are bound to no single spec, so they are added once after the loop;
    // inside it they would repeat for each form.
    out += loadInterFormControlsForFrmListCheck();
    return out;
}

QList<ControlRecord> FormControlsRepository::loadInterFormControlsForFrmListCheck(const QString &)
{
    const QList<ControlRecord> all = loadControls(FormControlListFilter::all, FormControlKind::interForm);
    const QStringList calculated = loadCalculatedFormNames();
    if (calculated.isEmpty())
        return all;
    QList<ControlRecord> out;
    for (const ControlRecord &c : all)
        if (!readsAnyForm(c, calculated))
            out.append(c);
    return out;
}

// Decides by the filled names alone: no form gives interForm whatever the table says, a form
// without a table gives interTable, and both give intraTable. Names of blanks count as empty.
FormControlKind FormControlsRepository::inferImportKind(const ControlRecord &record)
{
    const QString form = record.formName.value_or(QString()).trimmed();
    const QString table = record.tableName.value_or(QString()).trimmed();
    if (form.isEmpty())
        return FormControlKind::interForm;
    return table.isEmpty() ? FormControlKind::interTable : FormControlKind::intraTable;
}

FormControlKind FormControlsRepository::inferSaveKind(const QString &cycl, bool formSelected, const QString &left,
                                                      const QString &right, FormControlKind editorKind)
{
    static const QRegularExpression formRef(QStringLiteral("Ф[0-9]"));
    // Upper-casing lets "ф30" match the pattern as well. A form reference outweighs a table
    // reference, so "ф30" beside "т[2]" gives interForm.
    const QString t = (left + right + cycl).toUpper();
    const bool f = formRef.match(t).hasMatch();
    const bool r = t.contains(QStringLiteral("Т[")) || t.contains(QStringLiteral("Т("));
    if (f)
        return FormControlKind::interForm;
    if (!r)
        return FormControlKind::intraTable;
    if (formSelected)
        return FormControlKind::interTable;
    // Table references without a selected form are ambiguous, so the kind open in the editor
    // settles it.
    return editorKind == FormControlKind::interForm ? FormControlKind::interForm : FormControlKind::interTable;
}

bool FormControlsRepository::readsAnyForm(const ControlRecord &record, const QStringList &formNames)
{
    // Names can be spelled in several ways, so both sides are expanded to their lookup candidates,
    // and one shared candidate is a match.
    QSet<QString> wanted;
    for (const QString &name : formNames)
        for (const QString &c : formNameLookupCandidates(name))
            wanted.insert(c);
    if (wanted.isEmpty())
        return false;
    const FormulaParserService &parser = FormulaParserService::instance();
    for (const QString *side : {&record.leftExpression, &record.rightExpression}) {
        // Grouping parentheses only hide operands from the split; a table
        // written «Т(…)» is put into brackets first so it survives.
        QString text = parser.normalizeTableParenthesesToBrackets(*side).toUpper();
        // Plus signs are enough here because only the operands matter, not the value: "(A-B)*2"
        // becomes "+A-B+*2", and the empty pieces and operators are skipped below.
        text.replace(QLatin1Char('('), QLatin1Char('+')).replace(QLatin1Char(')'), QLatin1Char('+'));
        for (const QString &raw : parser.splitExpressionByOperators(text)) {
            const QString token = raw.trimmed();
            if (token.isEmpty() || FormulaParserService::isOperatorToken(token))
                continue;
            const auto form = parser.parseFormulaOperand(token).formToken;
            // An operand without a form token names no form, so it cannot match.
            if (!form || form->trimmed().isEmpty())
                continue;
            for (const QString &c : formNameLookupCandidates(*form))
                if (wanted.contains(c))
                    return true;
        }
    }
    return false;
}
