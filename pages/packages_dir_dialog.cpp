#include "pages/packages_dir_dialog.h"

TPackagesDirDialog::TPackagesDirDialog()
    : TWindowInit(&TDialog::initFrame),
      TPathDialog("Packages directory", "~E~nter KAVRO packages directory:", "", False) {
    attachValidator();
}
