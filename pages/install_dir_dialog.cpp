/*
 * Builds the installation page: a TPathDialog with the install step's title, label and default, a
 * Browse that allows new directories, and a TDevPathValidator on its path line.
 */
#include "pages/install_dir_dialog.h"

#include "pages/dev_path_validator.h"

TInstallDirDialog::TInstallDirDialog()
    : TWindowInit(&TDialog::initFrame),
      TPathDialog(stepInfo(TStep::installDir).title, stepInfo(TStep::installDir).pathLabel,
                  defaultInstallDir, True) {
    attachValidator();
}

TValidator* TInstallDirDialog::initValidator() {
    return new TDevPathValidator;
}
