// Lines of a calculated-formulas file, read as an import stores them and
// written out again as an export does.
#include "core/utils/legacy_text.h"
#include "features/report_forms/domain/calculated_formulas_legacy_format.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

namespace format = CalculatedFormulasLegacyFormat;

// The line an export writes for what an import stores of the parsed line.
QString storedAndWritten(const ParsedLegacyFormulaLine &p)
{
    format::LineValues v;
    v.formName = p.formName;
    v.tableName = p.tableName;
    v.rowIndex = p.rowIndex;
    v.columnIndex = p.columnIndex;
    v.calcType = format::calcTypeDbToLegacyFile(format::calcTypeLegacyFileToDb(p.calcType));
    v.formula = p.formula;
    v.conditionText = format::conditionFromFile(p.conditionText);
    v.koeff = p.koeff;
    v.country = p.country;
    v.average = p.average;
    v.types = p.types.trimmed().isEmpty() ? QStringLiteral("*") : p.types;
    return format::formatLine(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const auto parsed = format::tryParseLine(line);
        if (!parsed)
            continue;
        // Every written line reads back as one line, and is written the same way again.
        const QString written = storedAndWritten(*parsed);
        const auto back = format::tryParseLine(written);
        if (written.contains(QLatin1Char('\n')) || !back || storedAndWritten(*back) != written)
            std::abort();
    }
    return 0;
}
