#pragma once

#include <QList>
#include <QString>
#include <optional>

// The "types" column of a calculation condition in its JSON list form
// («[3,5,7]»): the ids when the text is a JSON list of numbers only (a real
// cut toward zero), none for any other text, which the caller then reads as
// the legacy comma list.
std::optional<QList<qint64>> calculatedConditionTypeIdsFromJsonText(const QString &text);
