// Lines of a calculated-formulas file.
#include "core/utils/legacy_text.h"
#include "features/report_forms/domain/calculated_formulas_legacy_format.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const auto parsed = CalculatedFormulasLegacyFormat::tryParseLine(line);
        if (!parsed)
            continue;
        (void)CalculatedFormulasLegacyFormat::conditionFromFile(parsed->conditionText);
        (void)CalculatedFormulasLegacyFormat::calcTypeLegacyFileToDb(parsed->calcType);
        (void)CalculatedFormulasLegacyFormat::conditionToFile(parsed->conditionText);
    }
    return 0;
}
