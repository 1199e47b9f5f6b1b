/*
 * Builds the request paths and turns the answers of three list routes into rows. A shared walker
 * passes over entries that aren't objects and treats a missing list as empty, while a text field
 * of a wrong kind throws AppError. Only the forms are filtered and sorted here.
 */
#include "features/calculated_forms/data/calculated_forms_wire.h"

#include "core/utils/app_error.h"
#include "core/utils/record_order.h"

#include <algorithm>

namespace calculated_forms_wire {

namespace {

// Texts absent or null read as "".
QString text(const Json &e, const char *key)
{
    const Json *v = json::member(e, key);
    if (!v || v->is_null())
        return {};
    if (!v->is_string())
        throw AppError::state(QStringLiteral("%1: ожидается текст").arg(QLatin1String(key)));
    return v->get<QString>();
}

// Calls f in the answer's order. Returning early from f skips just that entry, which the forms
// reader uses as its filter.
template <typename F>
void eachObject(const Json &answer, const char *key, F &&f)
{
    const Json *list = json::member(answer, key);
    if (!list || !list->is_array())
        return;
    for (const Json &e : *list)
        if (e.is_object())
            f(e);
}

} // namespace

QString formsPath() { return QStringLiteral("/report-forms"); }
// Form 7 gives "/report-forms/7/tables".
QString tablesPath(qint64 formId) { return formsPath() + QLatin1Char('/') + QString::number(formId) + QStringLiteral("/tables"); }
QString summaryReportsPath() { return QStringLiteral("/summary-reports"); }

QList<CalculatedFormsFormRow> calculatedFormsFromAnswer(const Json &answer)
{
    QList<CalculatedFormsFormRow> out;
    eachObject(answer, "forms", [&](const Json &e) {
        // The filter comes before the texts are read, so a malformed title in a form that isn't
        // calculated can't fail the whole list.
        if (!json::strictBool(e, "calculated", false))
            return;
        // Aggregate initialisation goes by position: the order here must follow the fields of
        // CalculatedFormsFormRow, where two adjacent texts could be swapped without a compile
        // error.
        out.append({json::lenientInt(e, "id", 0), text(e, "formName"), text(e, "title"), json::lenientInt(e, "sort", 0)});
    });
    // As (sort, id), the entries (2,1), (1,9), (1,4) become (1,4), (1,9), (2,1). The stable sort
    // keeps the server's order for entries equal in both.
    std::stable_sort(out.begin(), out.end(), [](const CalculatedFormsFormRow &a, const CalculatedFormsFormRow &b) {
        return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
    });
    return out;
}

QList<CalculatedFormsSummaryRow> summaryReportsFromAnswer(const Json &answer)
{
    QList<CalculatedFormsSummaryRow> out;
    eachObject(answer, "reports", [&](const Json &e) { out.append({json::lenientInt(e, "id", 0), text(e, "title")}); });
    return out;
}

QList<CalculatedFormsTableRow> tablesFromAnswer(const Json &answer)
{
    QList<CalculatedFormsTableRow> out;
    eachObject(answer, "tables", [&](const Json &e) {
        out.append({json::lenientInt(e, "id", 0), text(e, "tableName"), text(e, "title")});
    });
    return out;
}

} // namespace calculated_forms_wire
