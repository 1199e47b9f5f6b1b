#pragma once

#include "features/form_printing/data/form_print_cell_records.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The print mapping file "<form>.txt": each line says which block of which
// report table goes into which block of which Word table. Numbers of the Word
// side count from 1; the report side uses the model numbers of the mapping
// (rows counted below the table's title rows, columns as in the grid).
struct FormPrintMappingLine {
    int wtn = 0;
    int wsc = 0;
    int wsr = 0;
    QString mtn; // as written in the file, possibly quoted or bracketed
    int msc = 0;
    int msr = 0;
    int mec = 0;
    int mer = 0;

    QString normalizedTableName() const;
    bool operator==(const FormPrintMappingLine &) const = default;
};

// One value for one Word table cell: table, row and cell ordinal from 1.
struct FormPrintWordFill {
    int t = 0;
    int r = 0;
    int c = 0;
    QString v;

    bool operator==(const FormPrintWordFill &) const = default;
};

// Lines in file order; a malformed line throws AppError (kind InvalidArgument)
// «Некорректный формат строки макета печати (<field>): «<line>»».
QList<FormPrintMappingLine> parseFormPrintMapping(const QString &text);

QString stripFormPrintMappingQuotes(const QString &name);
QString peelFormPrintTableNameCore(const QString &name);
QString normalizeFormPrintTableName(const QString &name);
QStringList formPrintTableNameLookupKeys(const QString &name);

// The figures of the stored cells placed by the mapping (lines, then cells).
QList<FormPrintWordFill> buildDraftFormPrintFills(const QMap<qint64, QList<FormPrintCellRecord>> &cellsByTableId,
                                                  const QList<FormPrintMappingLine> &mappingLines,
                                                  const QList<FormPrintTableMeta> &tables);
// The size of a report table in the mapping's model numbers: rows below the
// title rows, and grid columns.
struct FormPrintTableExtent {
    int fixedRows = 0;
    int totalRows = 0;
    int totalColumns = 0;
    bool operator==(const FormPrintTableExtent &) const = default;
};

// Address labels of every mapped position (border and checkerboard), for
// checking a mapping file without figures. Each line's block is cut to its
// report table (extents by table id; a line whose table the form does not
// have, or whose size is unknown, gets no labels): a mapping file from a year
// pack cannot make the labels grow without bound.
QList<FormPrintWordFill> buildDebugFormPrintFills(const QList<FormPrintMappingLine> &mappingLines,
                                                  const QList<FormPrintTableMeta> &tables,
                                                  const QHash<qint64, FormPrintTableExtent> &extentsByTableId);

// How a printed figure reads: two decimals with a comma in a float table,
// a whole number (half away from zero) otherwise.
QString formPrintValueText(double value, bool floatType);
