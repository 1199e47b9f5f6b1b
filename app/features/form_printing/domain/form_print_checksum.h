#pragma once

#include "features/form_printing/data/form_print_cell_records.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <utility>

// The checksum of an official printout's figures. Every stored printout
// carries its form checksum in the protocol table, and a later print compares
// it with the checksum of the current figures: changing either constant would
// make every printout already handed in read as changed.
inline constexpr std::uint32_t kFormPrintCrcStart = 0x811C9DC5u;
inline constexpr int kFormPrintCrcShift = 5;

// One step: the value as IEEE single precision bits b, then
// ((h << shift) mod 2^32) xor h xor b.
std::uint32_t formPrintMixCrc(std::uint32_t h, double value);
// Over the value sequences of the tables, in the given order.
std::uint32_t formPrintFormCrc(const QList<QList<double>> &valueLists);

struct FormPrintCrcLine {
    QString crc;
    QString label;
    bool operator==(const FormPrintCrcLine &) const = default;
};

struct FormPrintCrcPack {
    std::uint32_t formCrc = kFormPrintCrcStart;
    // «Форма в целом» first, then the tables by name (code-unit order).
    QList<FormPrintCrcLine> lines;
};

// The form checksum runs over the tables by id; a table without values has
// checksum 0.
FormPrintCrcPack formPrintCrcPackFromCells(const QList<FormPrintTableMeta> &tables,
                                           const QMap<qint64, QList<FormPrintCellRecord>> &cellsByTableId);

// «DD.MM.YYYY HH:MM:SS» of the stamp.
QString formatFormPrintStampDateTime(const QDateTime &moment);
