#pragma once

#include "core/utils/shared_library.h"

#include <xlsxwriter.h>

// libxlsxwriter, opened at the first Excel export, not at every start.
#define ORVANTA_XLSXWRITER_FUNCTIONS(X)                                                                  \
    X(format_set_align) X(format_set_bold) X(format_set_border) X(format_set_border_color)              \
    X(format_set_font_name) X(format_set_font_size) X(format_set_italic) X(format_set_num_format)       \
    X(format_set_rotation) X(format_set_text_wrap) X(lxw_strerror) X(lxw_workbook_free)                 \
    X(workbook_add_format) X(workbook_add_worksheet) X(workbook_close) X(workbook_new)                  \
    X(workbook_new_opt) X(workbook_validate_sheet_name) X(worksheet_merge_range) X(worksheet_set_column) \
    X(worksheet_set_row) X(worksheet_write_blank) X(worksheet_write_number) X(worksheet_write_string)

struct XlsxWriterLibrary {
    ORVANTA_XLSXWRITER_FUNCTIONS(ORVANTA_LIBRARY_MEMBER)

    // Throws AppError when libxlsxwriter cannot be loaded; a later call tries again.
    static const XlsxWriterLibrary &get();
    // Whether this process has loaded it (for tests of the start).
    static bool isLoaded();
};

inline const XlsxWriterLibrary &xlsxLib()
{
    return XlsxWriterLibrary::get();
}
