#include "features/report_forms/data/form_wipe_excel_backup.h"

namespace {

FormWipeExcelBackupWriter &installed()
{
    static FormWipeExcelBackupWriter writer;
    return writer;
}

} // namespace

void installFormWipeExcelBackupWriter(FormWipeExcelBackupWriter writer)
{
    installed() = std::move(writer);
}

const FormWipeExcelBackupWriter &formWipeExcelBackupWriter()
{
    return installed();
}
