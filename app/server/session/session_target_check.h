#pragma once

#include "shared/services/config/app_runtime_config.h"

#include <QString>

// Whether a caller may move its working session to `next`, the working
// settings a PATCH /session would give it. The pool creates the year's files
// at the next request, so a caller's word alone must not make new files:
// years lie in 1900..2200 (400 "year: ожидается год от 1900 до 2200"), a year
// without a main database is opened only for a supervisor (403), and a
// report level must exist in that year (400). Throws the AppError to answer.
void checkSessionTarget(const QString &appRoot, const AppRuntimeConfig &next, bool callerIsSupervisor);
