// The JSON of a control violation (declared with the record in
// form_table_control_violation.h).
#include "shared/data/form_table_control_violation.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <algorithm>

namespace {

// A missing key, a null or a j that is no object gives an empty set, while a value of the wrong
// type throws with the key's name in the error. One element that is not a string rejects the whole
// list; repeated strings collapse into one.
QSet<QString> strictKeySet(const Json &j, const char *key)
{
    QSet<QString> out;
    if (!j.is_object() || !j.contains(key) || j.at(key).is_null())
        return out;
    const Json &v = j.at(key);
    if (!v.is_array())
        throw AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("ожидается список строк"));
    for (const auto &e : v) {
        if (!e.is_string())
            throw AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("ожидается список строк"));
        out.insert(e.get<QString>());
    }
    return out;
}

Json sortedKeys(const QSet<QString> &keys)
{
    // QSet has no defined iteration order, so the keys are sorted as text, not by number: "10_1"
    // comes before "2_1".
    QStringList list(keys.begin(), keys.end());
    std::sort(list.begin(), list.end());
    Json out = Json::array();
    for (const auto &k : list)
        out.push_back(k);
    return out;
}

} // namespace

FormTableControlViolation FormTableControlViolation::fromJson(const Json &j)
{
    // The key names here and in toJson must stay the same. A field added to the record has to go
    // into both methods, or it is lost in a round trip and the result no longer compares equal.
    FormTableControlViolation v;
    v.controlId = json::strictInt(j, "controlId");
    v.cycleLabel = json::strictString(j, "cycleLabel");
    v.relation = json::strictString(j, "relation");
    v.comment = json::strictString(j, "comment");
    v.leftExpression = json::strictString(j, "leftExpression");
    v.rightExpression = json::strictString(j, "rightExpression");
    v.digits = json::strictString(j, "digits");
    v.leftCellKeys = strictKeySet(j, "leftCellKeys");
    v.rightCellKeys = strictKeySet(j, "rightCellKeys");
    v.notComputed = json::strictBool(j, "notComputed");
    v.reason = json::strictOptString(j, "reason");
    v.isSectionHeader = json::strictBool(j, "isSectionHeader");
    return v;
}

Json FormTableControlViolation::toJson() const
{
    Json j = Json::object();
    j["controlId"] = controlId;
    j["cycleLabel"] = cycleLabel;
    j["relation"] = relation;
    j["comment"] = comment;
    j["leftExpression"] = leftExpression;
    j["rightExpression"] = rightExpression;
    j["digits"] = digits;
    j["leftCellKeys"] = sortedKeys(leftCellKeys);
    j["rightCellKeys"] = sortedKeys(rightCellKeys);
    j["notComputed"] = notComputed;
    // A missing reason is written as an explicit null, so the object has the same set of keys for
    // every violation, title rows included.
    j["reason"] = reason ? Json(*reason) : Json(nullptr);
    j["isSectionHeader"] = isSectionHeader;
    return j;
}
