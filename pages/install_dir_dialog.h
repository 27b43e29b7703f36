// The page that asks where KAVRO goes; a path under /dev is refused.
#pragma once

#include "pages/path_dialog.h"

class TInstallDirDialog : public TPathDialog {
public:
    TInstallDirDialog();
    TValidator* initValidator() override;
};
