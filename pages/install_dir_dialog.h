// The page that asks where KAVRO goes; a path under /dev is refused.
#pragma once

#include "pages/path_dialog.h"
#include "steps/steps.h"

// What the page holds when it opens.
constexpr const char* defaultInstallDir = stepInfo(TStep::installDir).defaultPath;

class TInstallDirDialog : public TPathDialog {
public:
    TInstallDirDialog();
    TValidator* initValidator() override;
};
