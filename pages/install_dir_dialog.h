// The page that asks where KAVRO goes; a path under /dev is refused.
#pragma once

#include "pages/path_dialog.h"

// What the page holds when it opens.
constexpr const char* defaultInstallDir = "C:/KAVRO";

class TInstallDirDialog : public TPathDialog {
public:
    TInstallDirDialog();
    TValidator* initValidator() override;
};
