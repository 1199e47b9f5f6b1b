#pragma once

#include <QString>
#include <optional>

// One report form (a row of `forms`). The form name is stored upper-cased.
struct FormRecord {
    qint64 id = 0;
    QString formName;
    QString title;
    qint64 sort = 0;
    bool calculated = false;
    // The structure hash; none when never computed (an empty text is none).
    std::optional<QString> contentHash;

    bool operator==(const FormRecord &) const = default;
};
