#pragma once

#include "core/utils/shared_library.h"

#include <zip.h>

// libzip, opened when a zip is first read or written (backups, year packs,
// DOCX and XLSX files), not at every start.
#define ORVANTA_ZIP_FUNCTIONS(X)                                                                         \
    X(zip_close) X(zip_dir_add) X(zip_discard) X(zip_error_fini) X(zip_error_init)                      \
    X(zip_error_init_with_code) X(zip_error_strerror) X(zip_fclose) X(zip_file_add)                     \
    X(zip_file_get_external_attributes) X(zip_file_set_external_attributes) X(zip_file_set_mtime)       \
    X(zip_fopen_index) X(zip_fread) X(zip_get_name) X(zip_get_num_entries) X(zip_name_locate)           \
    X(zip_open) X(zip_open_from_source) X(zip_set_file_compression) X(zip_source_buffer)                \
    X(zip_source_buffer_create) X(zip_source_close) X(zip_source_file) X(zip_source_free)               \
    X(zip_source_keep) X(zip_source_open) X(zip_source_read) X(zip_source_seek) X(zip_source_tell)      \
    X(zip_stat_index) X(zip_stat_init) X(zip_strerror)

struct ZipLibrary {
    ORVANTA_ZIP_FUNCTIONS(ORVANTA_LIBRARY_MEMBER)

    // Throws AppError when libzip cannot be loaded; a later call tries again.
    static const ZipLibrary &get();
    // Whether this process has loaded it (for tests of the start).
    static bool isLoaded();
};

inline const ZipLibrary &zipLib()
{
    return ZipLibrary::get();
}
