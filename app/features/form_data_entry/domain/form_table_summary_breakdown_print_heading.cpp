/*
 * Collects the non-blank parts of the heading in a list and joins them at the end, so a separator
 * never stands first, last or twice in a row.
 */
#include "features/form_data_entry/domain/form_table_summary_breakdown_print_heading.h"

#include <QStringList>

QString formTableSummaryBreakdownPrintHeading(const std::optional<QString> &storageTitle,
                                              const std::optional<QString> &reportLevelTitle,
                                              const std::optional<QString> &summaryTitle, std::optional<int> year)
{
    QStringList parts;
    // The test is for presence, not for the value, so a year of 0 would be printed.
    if (year)
        parts << QString::number(*year);
    // A missing title and one of spaces only both become empty here, so one isEmpty test covers
    // both.
    const QString storage = storageTitle.value_or(QString()).trimmed();
    if (!storage.isEmpty())
        parts << storage;
    const QString level = reportLevelTitle.value_or(QString()).trimmed();
    const QString summary = summaryTitle.value_or(QString()).trimmed();
    if (!level.isEmpty() && !summary.isEmpty())
        parts << level + QStringLiteral(": ") + summary;
    else if (!level.isEmpty())
        parts << level;
    else if (!summary.isEmpty())
        parts << summary;
    // With no parts at all the heading is an empty string.
    return parts.join(QStringLiteral(" - "));
}
