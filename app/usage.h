// What `kirnex --help` and `kirnex --version` print.
#pragma once

const char* usageText();
const char* versionText();
