// Form structure files as users bring them.
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/report_forms/domain/frs_file_service.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const FrsFileService service;
    try {
        const FrsFormData form = service.parseContent(text);
        FrsFileService::checkExtents(form);
        (void)service.buildFileContent(form);
    } catch (const AppError &) {
    }
    return 0;
}
