// The structure import's workbook backup, installed as the program's roots
// install it.
#include "features/form_transfer/data/local_form_wipe_excel_backup.h"

namespace {

const bool installed = [] {
    installLocalFormWipeExcelBackup();
    return true;
}();

} // namespace
