/*
 * Gives the format types their printable form and hands the rendering of a value to
 * CellFormatEngine, passing the format itself and the optional width along.
 */
#include "worksheet/core/models/cell_format.h"

#include "worksheet/core/models/cell_format_engine.h"

namespace worksheet {

QString cellFormatTypeName(CellFormatType type)
{
    // Indexed by the enumerator's number, so the names must keep the order of CellFormatType; a
    // new kind needs its entry at the same place.
    static const char *const names[] = {"general", "number",     "currency", "accounting", "percentage", "fraction",
                                        "scientific", "date", "time",     "duration",   "text"};
    return QString::fromLatin1(names[int(type)]);
}

QString CellFormatResult::toString() const
{
    if (!color)
        return QStringLiteral("CellFormatResult(") + text + u')';
    return QStringLiteral("CellFormatResult(%1, color=0x%2)").arg(text).arg(*color, 8, 16, QChar(u'0'));
}

CellFormatResult CellFormat::formatRich(const CellValue &value, std::optional<double> availableWidth) const
{
    return CellFormatEngine::formatRich(*this, value, availableWidth);
}

QString CellFormat::toString() const
{
    return QStringLiteral("CellFormat(") + cellFormatTypeName(type) + QStringLiteral(", ") + formatCode + u')';
}

} // namespace worksheet
