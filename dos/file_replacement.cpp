#include "dos/file_replacement.h"

#include "dos/drives.h"

namespace dos {

namespace {

safefile::Options optionsFor(const char* modeFrom) {
    safefile::Options options;
    if (modeFrom) options.modeFrom = toHostPath(modeFrom).value_or("");
    return options;
}

} // namespace

FileReplacement::FileReplacement(const char* path, const char* modeFrom)
    : safefile::Replacement(path ? toHostPath(path).value_or("") : "", optionsFor(modeFrom)) {}

} // namespace dos
