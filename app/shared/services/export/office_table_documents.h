#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "shared/data/form_table_control_violation.h"

#include <optional>

// Office files of tabular results, built in memory: the control violations
// report (Word) and a read-only table as Word document or Excel workbook.
// Handing the bytes to the user is the caller's job (export_file_service.h).

// What the violations report reads of one line of a control check result.
struct ControlViolationReportLine {
    bool isSectionHeader = false;
    // The control's comment; the group's title for a section header.
    QString comment;
    // The digits up to their first tab.
    QString digitsRaw;
    bool notComputed = false;
    QString cycleLabel;
};

ControlViolationReportLine controlViolationReportLine(const FormTableControlViolation &violation);

// Exactly one of the two is present.
struct DocxBuildResult {
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
};

DocxBuildResult buildControlViolationsDocxBytes(const QString &title, const QList<ControlViolationReportLine> &violations);
DocxBuildResult buildControlViolationsDocxBytes(const QString &title, const QList<FormTableControlViolation> &violations);
// The same with the build time given (tests); microseconds 0..999999.
DocxBuildResult buildControlViolationsDocxBytes(const QString &title, const QList<ControlViolationReportLine> &violations,
                                                const QDateTime &localTime, int microseconds);

// "YYYY-MM-DD HH:MM:SS.mmm", three more digits when the microseconds are not whole milliseconds.
QString formatDocumentBuildTime(const QDateTime &localTime, int microseconds);

DocxBuildResult buildReadOnlyTableDocxBytes(const QStringList &headers, const QList<QStringList> &rows,
                                            const std::optional<QString> &subtitle, const QString &title);

// Bytes, or none when no workbook could be started. Other failures throw AppError.
std::optional<QByteArray> buildReadOnlyTableXlsxBytes(const QStringList &headers, const QList<QStringList> &rows,
                                                      const std::optional<QString> &subtitle, const QString &title);

// The grid both read-only table documents write: the cleaned headers, then
// every row cut or filled to the header count, each cell cleaned.
QList<QStringList> normalizedRows(const QStringList &headers, const QList<QStringList> &rows);
