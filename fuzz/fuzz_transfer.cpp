// Transfer files of entered values, read as an import reads them and
// written back as an export would.
#include "core/utils/legacy_text.h"
#include "shared/data/form_data_file_codec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QList<FormDataFileCellLine> lines = parseFormDataFileText(text);
    (void)encodeCp1251Bytes(formatFormDataFileText(lines));
    return 0;
}
