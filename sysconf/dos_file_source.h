// The file editors' reader on DOS paths: C:/autoexec.bat finds AUTOEXEC.BAT,
// a link is followed only as a save would follow it, and a drive that does
// not exist holds no file, as on DOS. The installer points TFileEditor at it;
// tests of what reads C:/autoexec.bat do the same.
#pragma once

#include <cstddef>
#include <functional>

#include "tv/file_editor.h"

TEditorReadResult readDosFile(const char* fileName, const std::function<char*(size_t)>& room);
