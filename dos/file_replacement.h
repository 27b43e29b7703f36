#pragma once

// Whole-or-nothing writes to DOS paths: the writer of safefile/ on the host file that a DOS path
// names.

#include "safefile/replacement.h"

namespace dos {

class FileReplacement : public safefile::Replacement {
public:
    // path and modeFrom are DOS paths (C:/autoexec.bat finds AUTOEXEC.BAT); a path on a drive
    // that does not exist fails with ENOENT. modeFrom, when given, is the file whose permission
    // bits the new file takes (see safefile::Options).
    explicit FileReplacement(const char* path, const char* modeFrom = nullptr);
};

} // namespace dos
