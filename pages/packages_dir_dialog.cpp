/*
 * Builds the packages page: a TPathDialog with the packages step's texts and default, a Browse
 * without New, and, via the base initValidator, no validator.
 */
#include "pages/packages_dir_dialog.h"

#include "steps/steps.h"

TPackagesDirDialog::TPackagesDirDialog()
    : TWindowInit(&TDialog::initFrame),
      TPathDialog(stepInfo(TStep::packagesDir).title, stepInfo(TStep::packagesDir).pathLabel,
                  stepInfo(TStep::packagesDir).defaultPath, False) {
    attachValidator();
}
