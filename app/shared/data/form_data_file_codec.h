#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QList>
#include <optional>

// One line of a transfer file: one stored cell of one organisation or one
// summary report. The form field holds a form id or a form name, as the
// file's kind says; column and row are the stored address (grid index + 1).
struct FormDataFileCellLine {
    double data = 0.0;
    qint64 year = 0;
    QString form;
    QString table;
    qint64 column = 0;
    qint64 row = 0;

    bool operator==(const FormDataFileCellLine &) const = default;
};

// The well-formed lines of a transfer file's text, in text order. Lines end
// at LF (a CR before it belongs to the line end); malformed lines are
// skipped without a message.
QList<FormDataFileCellLine> parseFormDataFileText(const QString &text);

// The text of the lines, each followed by CR LF; the caller encodes it in
// Windows-1251.
QString formatFormDataFileText(const QList<FormDataFileCellLine> &lines);

// The data field as written: "0" below 1e-12 in magnitude, integer digits for
// a whole value, else the shortest text that reads back as the same double
// (exponent form, «2.5e-8», below 1e-6).
QString formatFormDataFileValue(double value);

// ".ovt" (form ids) gives true, ".ovd" (form names) false, any other name none.
std::optional<bool> isFormDataOvtByName(const QString &path);
// ".rps" (form ids) gives true, ".rpd" (form names) false, any other name none.
std::optional<bool> isSummaryTransferRpsByName(const QString &path);

// Whether a line's form field names one of the chosen forms (upper-cased
// names); every line matches when nothing is chosen. With ids the field is
// first mapped to its form's name; an unknown or unreadable id never matches.
bool formDataFileLineMatchesSelectedForms(const QString &formField, const QMap<qint64, QString> &formNamesById,
                                          const QSet<QString> &chosenFormNamesUpper, bool formFieldIsId);

// The organisation title a group export put into a file name
// («<organisation> - <level> - <year>.ovd»).
QString hospitalUnitFromFormDataFileName(const QString &path);
