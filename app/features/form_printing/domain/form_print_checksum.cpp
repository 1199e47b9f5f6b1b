/*
 * Folds figures into 32-bit checksums one value at a time, each step starting from the last
 * result, so the order of values matters as much as the values. Cell coordinates are never mixed
 * in.
 */
#include "features/form_printing/domain/form_print_checksum.h"

#include <algorithm>
#include <bit>

std::uint32_t formPrintMixCrc(std::uint32_t h, double value)
{
    // Narrowing comes first, so doubles that round to the same float count as equal: 16777217
    // gives the bits of 16777216.
    const auto b = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    // From h = 1 and value 1.0: 0x20 xor 0x1 xor 0x3F800000 = 0x3F800021. A zero value still
    // changes this h, to 0x21.
    return static_cast<std::uint32_t>(h << kFormPrintCrcShift) ^ h ^ b;
}

std::uint32_t formPrintFormCrc(const QList<QList<double>> &valueLists)
{
    std::uint32_t h = kFormPrintCrcStart;
    for (const auto &values : valueLists)
        for (const double v : values)
            h = formPrintMixCrc(h, v);
    return h;
}

FormPrintCrcPack formPrintCrcPackFromCells(const QList<FormPrintTableMeta> &tables,
                                           const QMap<qint64, QList<FormPrintCellRecord>> &cellsByTableId)
{
    QList<FormPrintTableMeta> byId = tables;
    std::stable_sort(byId.begin(), byId.end(),
                     [](const FormPrintTableMeta &a, const FormPrintTableMeta &b) { return a.tableId < b.tableId; });
    FormPrintCrcPack pack;
    pack.formCrc = kFormPrintCrcStart;
    QList<std::pair<QString, std::uint32_t>> tableLines;
    for (const FormPrintTableMeta &table : byId) {
        // A table id missing from the map gives an empty list, which leaves the form checksum
        // untouched.
        const QList<FormPrintCellRecord> cells = cellsByTableId.value(table.tableId);
        std::uint32_t tableCrc = 0;
        if (!cells.isEmpty()) {
            tableCrc = kFormPrintCrcStart;
            for (const FormPrintCellRecord &cell : cells) {
                pack.formCrc = formPrintMixCrc(pack.formCrc, cell.value);
                tableCrc = formPrintMixCrc(tableCrc, cell.value);
            }
        }
        tableLines.append({table.tableName, tableCrc});
    }
    std::stable_sort(tableLines.begin(), tableLines.end(),
                     [](const auto &a, const auto &b) { return QString::compare(a.first, b.first) < 0; });
    // Appended after the sort, so no table name can come before it.
    pack.lines.append({QString::number(pack.formCrc), QStringLiteral("Форма в целом")});
    for (const auto &[name, crc] : tableLines)
        pack.lines.append({QString::number(crc), name});
    return pack;
}

QString formatFormPrintStampDateTime(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}
