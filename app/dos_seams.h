// Points the framework's file-system seams at the DOS drives: directory trees
// list the drives, read directories and take the current directory through the
// platform layer, and file editors read and write DOS paths (C:/autoexec.bat
// finds AUTOEXEC.BAT), so that they speak DOS paths as the rest of the
// installer does. Editors write files whole or not at all, and read only
// regular files.
#pragma once

void connectViewsToDos();
