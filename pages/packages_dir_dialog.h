// The page that asks where the package archives are.
#pragma once

#include "pages/path_dialog.h"

class TPackagesDirDialog : public TPathDialog {
public:
    TPackagesDirDialog();
};
