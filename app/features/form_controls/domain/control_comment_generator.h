#pragma once

#include "features/form_controls/domain/control_comment_lookup.h"
#include "shared/data/form_control_origin.h"
#include "shared/services/formula/formula_normalization_service.h"
#include "shared/services/formula/formula_parser_service.h"

#include <QString>
#include <QStringList>
#include <optional>

// One printed-row-code question: form token, table name without brackets
// and the data row (1 = first data row).
struct ControlCommentRowCodeRequest {
    QString formToken;
    QString tableInner;
    int dataRow = 0;
};

// Writes a control's comment from the control itself: "стр" with the row
// code the form prints in its side titles, "гр" with the column, "т(…)" for
// another table, a cycle note (", по всем строкам", ", по графам 3-5,7"),
// and the report-year stamp; a note a person added to the old comment is
// carried over. Holds no state of its own: everything it reads goes through
// the look-up, which callers may cache for one run.
class ControlCommentGenerator {
public:
    static const QString kBlankSidesMessage;

    explicit ControlCommentGenerator(ControlCommentLookup &lookup) : _lookup(lookup) {}

    // Throws AppError (invalid argument, kBlankSidesMessage) when a side is
    // blank; failures of the look-up reach the caller unchanged.
    QString generate(const std::optional<QString> &formName, const std::optional<QString> &tableName,
                     FormControlKind kind, const QString &left, const QString &relation, const QString &right,
                     const QString &cycl, const QString &existingComment, int year) const;

    static QString withPreservedHumanNote(const QString &generated, const QString &oldComment, int year);
    static std::optional<QString> extractHumanNoteAttachment(const QString &comment, bool commaFlag);
    static QString commentCompareKey(const QString &comment);
    static bool commentsMatchForAudit(const QString &a, const QString &b);

    static QString enumeratePrintedCodeList(const QStringList &codes);
    static QString collapsePrintedCodeList(const QStringList &codes);
    static bool isNextPrintedCode(const QString &a, const QString &b);
    static std::optional<QString> extractPrintedCodeFromTitle(const QString &title);
    static const QString kPrintedAxisCodePattern;

    // Whether an error of generate() is the blank-sides refusal.
    static bool isBlankSidesError(const std::exception &e);

private:
    struct Flags {
        bool omitForm = false;
        bool omitTable = false;
        bool omitCols = false;
    };
    struct CycleContext {
        QString formToken;
        std::optional<ControlTableLayout> layout;
        QString tableInner;
    };
    struct Operand {
        ParsedFormulaReference ref;
    };

    QString renderSide(const QString &side, const QString &form, const QString &bracketedTable, const Flags &flags) const;
    QString renderOperand(const ParsedFormulaReference &ref, const QString &form, const QString &bracketedTable,
                          const Flags &flags, bool rowsOut, bool colsOut) const;
    QString cycleNote(const QString &cycl, const QString &form, const QString &bracketedTable,
                      const QString &preparedLeft) const;
    CycleContext cycleContext(const QString &form, const QString &bracketedTable, const QString &preparedLeft) const;
    bool leaveColumnsOut(const QString &cycl, const QString &form, const QString &bracketedTable,
                         const QString &preparedLeft, const QString &preparedRight) const;
    QString printedRowCode(const QString &form, const QString &tableInner, int dataRow) const;
    QStringList codesOfList(const QString &list, const QString &form, const QString &tableInner,
                            bool keepNonNumbers) const;
    QList<ParsedFormulaReference> operandsOf(const QString &side) const;

    ControlCommentLookup &_lookup;
    const FormulaParserService &_parser = FormulaParserService::instance();
    FormulaNormalizationService _normalization;
};
