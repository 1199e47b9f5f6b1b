/*
 * Converts one answer of the reference-data service from UTF-8 JSON into rows and a total. A
 * refusal reported inside the JSON is turned into an exception before any row is read. After that
 * the reading is lenient: entries and cells of an unexpected shape are skipped, so one odd cell
 * does not lose the page. The caller passes the same column table for each page of a download,
 * which lets the rows share their column names.
 */
#include "features/administration/server/nsi_answer_wire.h"
#include "shared/data/json.h"

#include "features/administration/data/administration_wire.h"
#include "features/administration/domain/nsi_rest_exception.h"

#include <cmath>

namespace nsi_answer_wire {

namespace {

// Reads the total leniently: a missing or non-numeric value counts as 0, and a fraction is cut
// toward zero, so 12.9 gives 12.
qint64 totalOf(const Json &answer)
{
    const auto it = answer.find("total");
    if (it == answer.end())
        return 0;
    if (it->is_number_integer())
        return it->is_number_unsigned() ? qint64(it->get<quint64>()) : it->get<qint64>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // Converting an infinite or NaN double to an integer is undefined, hence the test.
        return std::isfinite(d) ? qint64(std::trunc(d)) : 0;
    }
    return 0;
}

} // namespace

Page readPage(const QByteArray &utf8, QHash<std::string, QString> &columns)
{
    const Json answer = json::parse(utf8);
    if (!answer.is_object())
        throw NsiRestException(QStringLiteral("Некорректный JSON ответа НСИ"));
    // The refusal has the shape of a normal JSON object, so it must be recognised before the list
    // is looked for. A missing text gets a fixed message, a missing code stays absent.
    if (const auto result = answer.find("result");
        result != answer.end() && result->is_string() && result->get_ref<const std::string &>() == "ERROR") {
        const auto text = answer.find("resultText");
        const auto code = answer.find("resultCode");
        throw NsiRestException(text == answer.end() || text->is_null() ? QStringLiteral("Ошибка НСИ")
                                                                       : administration_wire::valueText(*text),
                               code == answer.end() || code->is_null()
                                   ? std::nullopt
                                   : std::optional<QString>(administration_wire::valueText(*code)));
    }

    Page out;
    out.total = totalOf(answer);
    const auto list = answer.find("list");
    // Without an array the page has a total but no rows, which the client's page loop takes as the
    // end of the download.
    if (list == answer.end() || !list->is_array())
        return out;
    out.rows.reserve(qsizetype(list->size()));
    for (const Json &entry : *list) {
        if (!entry.is_array())
            continue;
        NsiDictionaryRow row;
        for (const Json &cell : entry) {
            if (!cell.is_object())
                continue;
            const auto column = cell.find("column");
            if (column == cell.end() || column->is_null())
                continue;
            const std::string name = column->is_string() ? column->get<std::string>()
                                                         : administration_wire::valueText(*column).toStdString();
            if (name.empty())
                continue;
            // Keyed by the raw UTF-8 name, so a known column is found without building a QString
            // for each cell.
            auto interned = columns.find(name);
            if (interned == columns.end())
                interned = columns.insert(name, QString::fromStdString(name));
            const auto value = cell.find("value");
            // A null or absent value is still set, as an empty optional, so the column is recorded
            // for the row.
            row.set(*interned, value == cell.end() || value->is_null()
                                   ? std::nullopt
                                   : std::optional<QString>(administration_wire::valueText(*value)));
        }
        out.rows.append(std::move(row));
    }
    return out;
}

} // namespace nsi_answer_wire
