// Lines of a controls exchange file, each read and then checked against a
// small catalogue as an import does, and written out as an export does.
#include "core/utils/legacy_text.h"
#include "features/form_controls/data/control_validation_context.h"
#include "features/form_controls/domain/control_validator.h"
#include "features/form_controls/domain/controls_ovt_codec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    ControlValidationContext context;
    context.formIdByUpperName.insert(QStringLiteral("Ф1"), 1);
    context.tableLayoutByFormIdAndTableName.insert(ControlValidationContext::tableKey(1, QStringLiteral("(1000)")),
                                                   ControlTableLayout{1, 2, 6, 12});
    ControlValidator validator;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        try {
            const ControlRecord record = ControlsOvtCodec::recordFromLine(line);
            for (const FormControlKind kind :
                 {FormControlKind::intraTable, FormControlKind::interTable, FormControlKind::interForm})
                (void)validator.validate(record, context, kind);
            // The export tidies a control's fields; what it writes reads back
            // as a control it writes the same way (an exchange does not drift).
            const QString exported = ControlsOvtCodec::lineFromRecord(record);
            if (ControlsOvtCodec::lineFromRecord(ControlsOvtCodec::recordFromLine(exported)) != exported)
                std::abort();
        } catch (const ControlsOvtFormatError &) {
        }
    }
    return 0;
}
