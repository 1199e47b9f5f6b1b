#pragma once

#include "core/utils/app_error.h"

#include <QString>
#include <optional>

// A refusal or a failure of the reference-data service. Its text is the
// result text, followed by " (<result code>)" when the service gave a code;
// it never carries the service's address (the access key travels in it).
class NsiRestException : public AppError {
public:
    explicit NsiRestException(const QString &resultText, const std::optional<QString> &resultCode = std::nullopt);

    const QString &resultText() const { return _resultText; }
    const std::optional<QString> &resultCode() const { return _resultCode; }

    static QString textFor(const QString &resultText, const std::optional<QString> &resultCode);

private:
    QString _resultText;
    std::optional<QString> _resultCode;
};
