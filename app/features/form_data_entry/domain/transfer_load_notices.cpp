/*
 * Builds the user's messages about a load from its report. A table count above zero selects the
 * "loaded" wording; otherwise the reason is refused fractions if there are any, and missing data
 * if not. Loads of several tables also append what was refused to a successful notice.
 */
#include "features/form_data_entry/domain/transfer_load_notices.h"

namespace {

// Why a load of several tables wrote none of them.
QString manyTablesUnchangedReason(const TransferFileImportReport &report, const QString &noLines)
{
    // Refused cells outrank the caller's fallback: data was found, so saying that the file has
    // none would mislead.
    if (!report.refusedCells.isEmpty())
        return QStringLiteral("в таблицах целых чисел не может быть дробных значений, а в файле ")
               + report.refusedCellsText();
    return noLines;
}

// The tables a written load left as they were, after its notice.
QString withRefusal(const QString &notice, const TransferFileImportReport &report)
{
    const QString refused = report.refusalText();
    // With nothing refused the notice is returned unchanged, without a dangling ". ".
    return refused.isEmpty() ? notice : notice + QStringLiteral(". ") + refused;
}

QString noHospitalLines(int year) { return QStringLiteral("в файле нет подходящих данных за %1 год").arg(year); }

QString wholeNumbersOnly(const TransferFileImportReport &report, const QString &source)
{
    // The cell list is appended after arg() has run, so a percent sign in it is not taken for a
    // placeholder.
    return QStringLiteral("в таблице только целые числа, а %1 ").arg(source) + report.refusedCellsText();
}

} // namespace

QString transferTableUnchangedReason(const TransferFileImportReport &report, int year)
{
    if (!report.refusedCells.isEmpty())
        return wholeNumbersOnly(report, QStringLiteral("в файле"));
    return QStringLiteral("в файле нет её данных за %1 год").arg(year);
}

QString excelSheetRefusedNotice(const QString &label, const QStringList &refusedCells)
{
    return QStringLiteral("Таблица %1 не изменена: ").arg(label)
           + wholeNumbersOnly(TransferFileImportReport{0, refusedCells}, QStringLiteral("на листе"));
}

QString transferTableLoadNotice(const TransferFileImportReport &report, const QString &label, const QString &fileName,
                                int year)
{
    // Both values are filled in by one arg() call, so a label containing "%2" is not replaced by
    // the file name.
    if (report.tables > 0)
        return QStringLiteral("Таблица %1 загружена из %2").arg(label, fileName);
    return QStringLiteral("Таблица %1 не изменена: %2").arg(label, transferTableUnchangedReason(report, year));
}

QString transferFormLoadNotice(const TransferFileImportReport &report, const QString &formName,
                               const QString &fileName, int year)
{
    if (report.tables > 0)
        return withRefusal(QStringLiteral("Форма %1 загружена из %2").arg(formName, fileName), report);
    return QStringLiteral("Форма %1 не изменена: %2")
        .arg(formName, manyTablesUnchangedReason(report, QStringLiteral("в файле нет её данных за %1 год").arg(year)));
}

QString transferHospitalLoadNotice(const TransferFileImportReport &report, const QString &nodeTitle, int year)
{
    if (report.tables > 0)
        return withRefusal(QStringLiteral("Данные по %1 загружены из файла").arg(nodeTitle), report);
    return QStringLiteral("Данные по %1 не изменены: %2")
        .arg(nodeTitle, manyTablesUnchangedReason(report, noHospitalLines(year)));
}

QString transferGroupFileRemark(const TransferFileImportReport &report, const QString &unit, bool tableLoad, int year)
{
    // A partly loaded file still gets a remark naming the refusals; an empty result means there is
    // nothing to report for this unit.
    if (report.tables > 0)
        return report.refusedCells.isEmpty() ? QString() : unit + QStringLiteral(": ") + report.refusalText();
    const QString reason = tableLoad ? QStringLiteral("таблица не изменена — ") + transferTableUnchangedReason(report, year)
                                     : QStringLiteral("данные не изменены — ")
                                           + manyTablesUnchangedReason(report, noHospitalLines(year));
    return unit + QStringLiteral(": ") + reason;
}
