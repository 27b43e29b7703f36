// A dry run: what a silent run with these answers would do, without doing it.
// Everything the real run needs is checked: the drives its paths name, that
// the installation folder can be made (or is there and can be written), that
// each archive of the packages folder passes the archive check and unzip can
// be started, that the registry can be exported (and the registry file to
// import is there when one would be), that C:/autoexec.bat can be read and its
// folder written when it would be saved. Nothing is created, extracted, imported or written; the
// registry is only exported, into the private temporary folder.
#pragma once

#include <cstdio>

#include "app/answers.h"

// Says the run's summary in the conditional on `out` and ends the process
// with 0 when the real run would succeed; says each reason why not as
// "kirnex: REASON" on `err` and ends with 3 otherwise. Progress (the registry
// check) goes through the screen's driver, which must be one without a screen.
[[noreturn]] void dryRun(const TAnswers& answers, FILE* out, FILE* err);
