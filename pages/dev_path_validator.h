// TDevPathValidator: refuses an installation path whose first directory name
// begins with "dev" (any letter case), on any drive.
#pragma once

#include "tv/validator.h"

class TDevPathValidator : public TValidator {
public:
    Boolean isValid(const char* s) override;
    void error() override;
};
