#pragma once

#include "shared/domain/whole_number_cells.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// Transfer files of organisations, forms, tables and summary tables: what a
// file gives is written as the form data store writes cells. Synchronous,
// throws AppError. Two implementations: the local one on the year's
// databases, and the remote one over the server's form data routes (the
// year arguments of remote calls are not sent: the server works on the
// caller's working year).
class FormDataTransferStore {
public:
    virtual ~FormDataTransferStore() = default;

    // formFieldIsId: the file's form field holds form ids (.ovt, .rps) rather
    // than names (.ovd, .rpd). Only lines of the year, non-zero and inside the
    // table's data area are stored; a fraction for a whole-number table is
    // left out, the rest stored, and the report names the cells left out.
    virtual TransferFileImportReport importTableFromOvtText(qint64 hospitalId, const std::optional<FormTableLayoutForEntry> &layout,
                                        qint64 tableId, const QString &text, bool formFieldIsId, int year) = 0;
    virtual TransferFileImportReport importSummaryTableFromLegacyText(const std::optional<FormTableLayoutForEntry> &layout,
                                                  qint64 summaryReportId, qint64 tableId, const QString &text,
                                                  bool formFieldIsId, int year) = 0;
    virtual TransferFileImportReport importFormFromOvtText(qint64 formId, const QString &formName, qint64 hospitalId,
                                       const QString &text, bool formFieldIsId, int year) = 0;
    // Clears the organisation's year (or only the chosen forms when
    // limitClearToChosenForms and some are chosen), then stores the file's
    // tables. chosenFormNamesUpper empty: every form. The report's tables:
    // how many were stored; 0 when the file has no line to accept (another
    // year, other forms), and then nothing is cleared either.
    virtual TransferFileImportReport importHospitalFromOvtText(bool limitClearToChosenForms, qint64 hospitalId,
                                           const QSet<QString> &chosenFormNamesUpper, const QString &text,
                                           bool formFieldIsId, int year) = 0;
    // The organisation's stored year as a transfer file with form names
    // (.ovd), Windows-1251.
    virtual QByteArray exportHospitalOvdBytes(qint64 hospitalId, int year) = 0;
};
