#pragma once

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
