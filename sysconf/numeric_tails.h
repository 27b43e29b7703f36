// The Windows setting for numeric tails of short file names, the registry
// value NameNumericTail, read and changed through the registry editor: an
// export of the key is searched for the line that marks numeric tails as
// enabled, and one of two registry files is imported to change it.
#pragma once

#include <cstddef>

#include "tv/types.h"

class TGroup;
struct TSequenceExits;

// The key that holds the value; "control" is in lower case.
constexpr const char* numericTailKey =
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem";
// The export's line for the value holding the single byte 01.
constexpr const char* numericTailsOnLine = "\"NameNumericTail\"=hex:01";
// Registry files shipped with the installer: taken from the current directory
// when they are there, else from beside the installer (dos::dataFile).
constexpr const char* disableNumericTailsFile = "nonumtl.reg";
constexpr const char* enableNumericTailsFile = "onnumtl.reg";

// The export command line: "regedit /e ", a temporary file name of at most
// 259 characters, a blank and the key fit with room to spare.
constexpr size_t exportCommandSize = 500;
// The import command line: "regedit " and a registry file's name.
constexpr size_t importCommandSize = 300;

// An export larger than this is not read: it is no export of one key.
constexpr size_t exportTextLimit = size_t(16) << 20;

// What a registry check found out. `unknown`: regedit said the export failed,
// or the export was too large to be read, and the user has been told.
enum class TRegistryAnswer { yes, no, unknown };

// How long to wait for the export file to fill: regedit may return before it
// has written the file. Polled, never spun; when the time is up the value
// counts as not enabled, which never sends the user into a restart.
struct TExportWait {
    int pollMs = 20;
    int limitMs = 5000;
};

// Exports `key` into a temporary file with regedit under the "Checking
// registry..." window, then answers whether the export holds `needle`
// (exact bytes, anywhere). The file is removed afterwards. When regedit cannot
// be started, ends the process through exits.fatalError; when it ends with an
// error, says so through exits.reportError and answers `unknown`; so does an
// export larger than exportTextLimit, noted through exits.note. An export that
// never comes (within `wait`) answers `no`.
TRegistryAnswer registryContains(TGroup* desktop, const TSequenceExits& exits, const char* key,
                                 const char* needle, TExportWait wait = {});

// Whether numeric tails are enabled: the export of numericTailKey holds numericTailsOnLine.
TRegistryAnswer numericTailsEnabled(TGroup* desktop, const TSequenceExits& exits,
                                    TExportWait wait = {});

// Imports a registry file with regedit under the "Updating registry..."
// window; true when regedit imported it. When regedit cannot be started, ends
// the process through exits.fatalError; when it ends with an error, says so
// through exits.reportError and answers false.
bool updateRegistry(TGroup* desktop, const TSequenceExits& exits, const char* fileName);

// True when DOS reports major version 7 and the long-file-name service answers.
bool windowsRunning();

// The "Question" dialog, before the installation: Yes disables numeric tails
// and ends the process with code 1 and a restart message (with code 3 when
// the import failed: a restart would change nothing); Exit ends with code 2;
// No (the default) returns.
void askDisableNumericTails(TGroup* desktop, const TSequenceExits& exits);

// The "Enable Numeric Tails" dialog, after the extraction: Yes (the default)
// re-enables them, No leaves them, and both return (also when the import
// failed, which has been reported); Exit ends with code 2.
void askEnableNumericTails(TGroup* desktop, const TSequenceExits& exits);
