// TDevPathValidator: refuses an installation path whose first directory name
// begins with "dev" (any letter case), on any drive.
#pragma once

#include "tv/validator.h"

// Why such a path is refused, as the user reads it.
constexpr const char* devPathRefusal =
    "You cannot install KAVRO in /dev directory on any drive because it has special "
    "meaning for KAVRO. See the KAVRO FAQ 22.21 for details.";

class TDevPathValidator : public TValidator {
public:
    Boolean isValid(const char* s) override;
    void error() override;
};
