#include "run/zip_library.h"

#include <dlfcn.h>
#include <mutex>

namespace {

// The libraries' file names (their sonames), checked against the -dev
// packages when the build is configured: the functions' types come from
// those packages' headers.
const char* const defaultFile = KIRNEX_LIBZIP_SONAME;
const char* const zlibFile = KIRNEX_ZLIB_SONAME;

struct Loaded {
    std::mutex mutex;
    std::string file = defaultFile;
    bool ready = false;
    TZipLibrary table{};
    decltype(&::crc32) crc32 = nullptr;
};

Loaded& loaded() {
    static Loaded state;
    return state;
}

// dlerror's text starts with the file's name, which the caller has given already.
std::string withoutFile(const std::string& text, const std::string& file) {
    std::string prefix = file + ": ";
    return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

// Local: the library's symbols (and those of what it needs) stay out of the
// installer's own lookups. nullptr, with *error, when it cannot be opened.
void* open(const std::string& file, std::string* error) {
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        *error = file + " could not be loaded: " + withoutFile(why ? why : "unknown error", file);
    }
    return handle;
}

// The first name not found goes to *missing.
template <typename Function>
void resolve(void* handle, const char* name, Function& function, std::string* missing) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function && missing->empty()) *missing = name;
}

std::string lacks(const std::string& file, const std::string& function) {
    return file + " could not be loaded: it has no function " + function;
}

} // namespace

const TZipLibrary* zipLibrary(std::string* error) {
    Loaded& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.ready) return &state.table;
    void* handle = open(state.file, error);
    if (!handle) return nullptr;
    TZipLibrary& t = state.table;
    std::string missing;
    resolve(handle, "zip_error_init_with_code", t.error_init_with_code, &missing);
    resolve(handle, "zip_error_strerror", t.error_strerror, &missing);
    resolve(handle, "zip_error_fini", t.error_fini, &missing);
    resolve(handle, "zip_fdopen", t.fdopen, &missing);
    resolve(handle, "zip_get_num_entries", t.get_num_entries, &missing);
    resolve(handle, "zip_get_name", t.get_name, &missing);
    resolve(handle, "zip_stat_init", t.stat_init, &missing);
    resolve(handle, "zip_stat_index", t.stat_index, &missing);
    resolve(handle, "zip_file_get_external_attributes", t.file_get_external_attributes, &missing);
    resolve(handle, "zip_strerror", t.strerror, &missing);
    resolve(handle, "zip_discard", t.discard, &missing);
    if (!missing.empty()) {
        ::dlclose(handle);
        t = TZipLibrary{};
        *error = lacks(state.file, missing);
        return nullptr;
    }
    // The handle stays open for the rest of the run: nothing unloads libzip.
    state.ready = true;
    return &t;
}

void setZipLibraryFile(const std::string& file) {
    Loaded& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.file = file.empty() ? defaultFile : file;
    state.ready = false;
    state.table = TZipLibrary{};
}

decltype(&::crc32) zlibCrc32(std::string* error) {
    Loaded& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.crc32) return state.crc32;
    void* handle = open(zlibFile, error);
    if (!handle) return nullptr;
    std::string missing;
    resolve(handle, "crc32", state.crc32, &missing);
    if (!missing.empty()) {
        ::dlclose(handle);
        *error = lacks(zlibFile, missing);
    }
    return state.crc32;
}
