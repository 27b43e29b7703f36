// libzip and zlib, loaded the first time an archive's directory is read or a
// file's CRC-32 is taken rather than when the installer starts: libzip brings
// OpenSSL's libcrypto and libbz2 along, which would make the Welcome dialog's
// resident memory a half larger, and zlib alone adds a few per cent.
#pragma once

#include <string>
#include <zip.h>
#include <zlib.h>

// The libzip functions the archive reader calls, with their types from <zip.h>.
struct TZipLibrary {
    decltype(&zip_error_init_with_code) error_init_with_code;
    decltype(&zip_error_strerror) error_strerror;
    decltype(&zip_error_fini) error_fini;
    decltype(&zip_fdopen) fdopen;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_get_name) get_name;
    decltype(&zip_stat_init) stat_init;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_file_get_external_attributes) file_get_external_attributes;
    decltype(&zip_strerror) strerror;
    decltype(&zip_discard) discard;
};

// The table, loaded on the first call and kept; nullptr when the library or
// one of its functions is missing, with *error saying so ("libzip.so.4 could
// not be loaded: cannot open shared object file: No such file or directory").
// A failed load is tried again on the next call.
const TZipLibrary* zipLibrary(std::string* error);

// A seam for tests: the file the next load opens in place of libzip's; an
// empty name gives the default back. Drops a table already loaded.
void setZipLibraryFile(const std::string& file);

// zlib's crc32, loaded on the first call and kept; nullptr when zlib or the
// function is missing, with *error saying so as zipLibrary does.
decltype(&::crc32) zlibCrc32(std::string* error);
