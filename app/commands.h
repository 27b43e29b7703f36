// The installer's own commands.
#pragma once

#include "tv/dir_list_box.h" // cmChangeDir, which the directory tree sends
#include "tv/types.h"

constexpr ushort cmStartInstall = 100;
constexpr ushort cmBrowse = 101;
constexpr ushort cmNewDirectory = 555;
constexpr ushort cmSaveChanges = 10000;
constexpr ushort cmSaveBackup = 10001;
