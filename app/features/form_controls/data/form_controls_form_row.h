#pragma once

#include <QString>

// A form as the pickers of the controls editor show it. `calculated` marks a
// form whose figures are computed, whose inter-form controls a form check
// leaves out.
struct FormControlsFormRow {
    qint64 id = 0;
    QString formName;
    QString title;
    qint64 sort = 0;
    bool calculated = false;

    bool operator==(const FormControlsFormRow &) const = default;
};
