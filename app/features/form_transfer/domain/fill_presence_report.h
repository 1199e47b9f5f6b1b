#pragma once

#include "features/form_printing/data/fill_presence_table_meta.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// «Справка о наличии информации в ЛПУ»: for organisations or transfer files,
// which forms hold data and how full each table is.
struct FillPresenceReportLine {
    QString title; // a section's title or a form's name
    QString text;  // empty for a section; else «<table> - <percent>%, …»
    bool isSection = false;
    bool operator==(const FillPresenceReportLine &) const = default;
};

struct FillPresenceReport {
    QString title = QStringLiteral("Справка о наличии информации в ЛПУ");
    QString subtitle;
    QList<FillPresenceReportLine> lines;
    bool operator==(const FillPresenceReport &) const = default;
};

struct FillPresenceSourceFile {
    QString name; // the organisation title of the file name
    QString text; // the decoded content
    bool isFormId = false;
};

// The section line, then per form with filled tables its lines (a line
// breaks before it would pass 150 characters).
QList<FillPresenceReportLine> buildFillPresenceSectionLines(const QList<FillPresenceTableMeta> &catalog,
                                                            const QMap<qint64, qint64> &counts,
                                                            const QString &sectionTitle);

// The catalogue table a transfer-file line names.
std::optional<FillPresenceTableMeta> findFillPresenceTable(const QList<FillPresenceTableMeta> &catalog,
                                                           const QString &formField, const QString &tableField,
                                                           bool isFormId);

// «dd.MM.yyyy HH:mm:ss» with the year unpadded.
QString formatFillPresenceDateTime(const QDateTime &moment);
