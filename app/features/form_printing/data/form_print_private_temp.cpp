/*
 * Hands out the export service's private temp root as it stands.
 */
#include "features/form_printing/data/form_print_private_temp.h"

#include "shared/services/export/export_file_service.h"

QString formPrintPrivateTempRoot()
{
    return privateTempRoot();
}
