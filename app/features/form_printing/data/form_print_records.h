#pragma once

#include "core/utils/app_error.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// What one print does: the menu items «Черновая», «Отладочная», «Для отчета»
// and «Протокол».
enum class FormPrintKind { draft, debug, official, protocol };

struct FormPrintProgress {
    QString text;
    int done = 0;
    int total = 0; // 0: an indeterminate bar
    bool operator==(const FormPrintProgress &) const = default;
};

struct FormPrintArgs {
    QString storageRoot;
    QString appRoot;
    int year = 0;
    std::optional<qint64> hospitalId;
    QString unitTitle;
    qint64 formId = 0;
    QString formName;
    FormPrintKind kind = FormPrintKind::draft;
    // When set the figures are the summary report's own and hospitalId is ignored.
    std::optional<qint64> summaryReportId;
    std::function<void(const FormPrintProgress &)> onProgress;
    std::function<bool()> isCancelled;
};

struct FormPrintOutcome {
    // An existing official printout was reopened and the figures changed since.
    bool officialChanged = false;
    // A draft or protocol that no program would open: the caller offers to
    // save these bytes under suggestedFileName instead.
    QByteArray unopenedBytes;
    QString suggestedFileName;
    // The path of the official printout written or reopened.
    QString officialPath;
};

// A print failure with the message for the user, shown unchanged.
class FormPrintException : public AppError {
public:
    explicit FormPrintException(const QString &message) : AppError(message, AppError::Kind::State) {}
};

// The print was stopped by «Прервать»; never reported as an error.
class FormPrintCancelled : public AppError {
public:
    FormPrintCancelled() : AppError(QStringLiteral("Печать формы прервана"), AppError::Kind::State) {}
};
