#include "features/form_data_entry/server/form_data_entry_route_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

namespace form_data_entry_route_wire {

JsonHolder navItemsAnswer(const QList<FormDataTableNavItem> &items)
{
    Json list = Json::array();
    for (const FormDataTableNavItem &item : items)
        list.push_back(formDataTableNavItemToJson(item));
    Json body = Json::object();
    body["navItems"] = list;
    return body;
}

JsonHolder tableIdAnswer(qint64 tableId)
{
    Json body = Json::object();
    body["tableId"] = tableId;
    return body;
}

JsonHolder tableMetaAnswer(const QString &formName, const QString &tableName)
{
    Json body = Json::object();
    body["formName"] = formName;
    body["tableName"] = tableName;
    return body;
}

JsonHolder layoutAnswer(const FormTableLayoutForEntry &layout)
{
    Json body = Json::object();
    body["layout"] = formTableLayoutForEntryToJson(layout);
    return body;
}

JsonHolder cellValuesAnswer(const CellValueMap &values)
{
    Json body = Json::object();
    body["cellValues"] = cellValuesMapToJsonList(values);
    return body;
}

JsonHolder okAnswer()
{
    Json body = Json::object();
    body["ok"] = true;
    return body;
}

JsonHolder appliedAnswer(qsizetype applied)
{
    JsonHolder body = okAnswer();
    (*body)["applied"] = applied;
    return body;
}

QList<qint64> summedHospitalIdsFromBody(const Json &body)
{
    return json::numericIntList(body, "hospitalIds");
}

qint64 bundlesHospitalIdFromBody(const Json &body)
{
    const Json *hospital = json::member(body, "hospitalId");
    if (!hospital || !hospital->is_number_integer())
        throw AppError::invalidArgument(QStringLiteral("hospitalId"), QStringLiteral("ожидается целое число"));
    return hospital->get<qint64>();
}

QList<qint64> bundlesTableIdsFromBody(const Json &body)
{
    return json::strictIntList(body, "tableIds");
}

bool replaceFlagFromBody(const Json &body)
{
    const Json *replace = json::member(body, "replace");
    if (replace && !replace->is_boolean())
        throw AppError::invalidArgument(QStringLiteral("replace"), QStringLiteral("ожидается логическое значение"));
    return replace && replace->get<bool>();
}

TitleMergeRequest titleMergeFromBody(const Json &body, qint64 maxIndex)
{
    for (const char *key : {"rowIndex", "colIndex", "mergeToRow", "mergeToCol"}) {
        const Json *v = json::member(body, key);
        if (!v || !v->is_number_integer())
            throw AppError::invalidArgument(QString::fromLatin1(key), QStringLiteral("ожидается целое число"));
        // Every read of the table's layout walks the merged block.
        if (v->get<qint64>() < 0 || v->get<qint64>() > maxIndex)
            throw AppError::invalidArgument(QString::fromLatin1(key),
                                            QStringLiteral("ожидается число от 0 до %1").arg(maxIndex));
    }
    TitleMergeRequest out;
    out.style = tableTitleStyleFromWireObject(body);
    out.rowIndex = body["rowIndex"].get<qint64>();
    out.colIndex = body["colIndex"].get<qint64>();
    out.mergeToRow = body["mergeToRow"].get<qint64>();
    out.mergeToCol = body["mergeToCol"].get<qint64>();
    return out;
}

} // namespace form_data_entry_route_wire
