#pragma once

#include "core/utils/app_error.h"

#include <QString>
#include <algorithm>

// The progress of every long job of the form-level screens (checks, prints,
// exports, file jobs). total 0: an indeterminate bar.
struct FormEntryControlsCheckProgress {
    QString text;
    int done = 0;
    int total = 0;

    double fraction() const { return total < 1 ? 0.0 : std::clamp(double(done) / double(total), 0.0, 1.0); }
    bool operator==(const FormEntryControlsCheckProgress &) const = default;
};

// The check was stopped by «Прервать»; never reported as an error.
class FormEntryControlsCheckCancelled : public AppError {
public:
    FormEntryControlsCheckCancelled() : AppError(QStringLiteral("Проверка контроля прервана"), AppError::Kind::State) {}
};
