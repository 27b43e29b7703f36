#include "pages/install_dir_dialog.h"

#include "pages/dev_path_validator.h"

TInstallDirDialog::TInstallDirDialog()
    : TWindowInit(&TDialog::initFrame),
      TPathDialog("KAVRO directory", "~E~nter the KAVRO installation path:", defaultInstallDir,
                  True) {
    attachValidator();
}

TValidator* TInstallDirDialog::initValidator() {
    return new TDevPathValidator;
}
