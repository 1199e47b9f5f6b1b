// Transfer files of entered values, read as an import reads them and
// written out as an export would.
#include "core/utils/legacy_text.h"
#include "shared/data/form_data_file_codec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QList<FormDataFileCellLine> lines = parseFormDataFileText(text);
    // What an export writes reads back as lines it writes the same way. (Its
    // bytes are Windows-1251; read back they may pass for UTF-8, as the
    // reader's rule has it, so the text is compared, not the bytes.)
    const QString written = formatFormDataFileText(lines);
    (void)encodeCp1251Bytes(written);
    if (formatFormDataFileText(parseFormDataFileText(written)) != written)
        std::abort();
    return 0;
}
