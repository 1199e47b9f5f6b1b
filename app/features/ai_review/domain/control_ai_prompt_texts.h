#pragma once

#include "features/ai_review/domain/control_ai_review_prompt_mode.h"

#include <QString>

// The fixed texts of a review prompt: pure functions of their arguments, no
// database. The prompt builder forwards to them.
namespace ControlAiPromptTexts {

QString buildSystemPrompt(ControlAiReviewPromptMode mode);

// Three lines: the year, the program version and the database line.
QString buildContextHeader(const QString &appVersion, int year, const QString &databaseLine);

// The database line the review screen passes for the local year database.
QString localDatabaseLine(int year);

// The part every batch of one run starts with.
QString buildGlobalPrefix(const QString &contextHeader, const QString &methodologyText,
                          ControlAiReviewPromptMode mode, const QString &tableCatalog);

// The request as the screen shows it and copies it to the clipboard.
QString buildFullPromptForFileExport(const QString &systemPrompt, const QString &userPrompt);

} // namespace ControlAiPromptTexts
