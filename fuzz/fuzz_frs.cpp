// Form structure files as users bring them, read and written out again.
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/report_forms/domain/frs_file_service.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const FrsFileService service;
    QString written;
    try {
        const FrsFormData form = service.parseContent(text);
        FrsFileService::checkExtents(form);
        written = service.buildFileContent(form);
    } catch (const AppError &) {
        return 0;
    }
    // A structure the program wrote reads back, and as one written the same way.
    try {
        if (service.buildFileContent(service.parseContent(written)) != written)
            std::abort();
    } catch (const AppError &) {
        std::abort();
    }
    return 0;
}
