// Points the framework's file-system seams at the DOS drives: directory trees
// list the drives, read directories and take the current directory through the
// platform layer, and file editors read DOS paths (C:/autoexec.bat finds
// AUTOEXEC.BAT; a link is followed only as a save would follow it), so that
// they speak DOS paths as the rest of the installer does. Editors read only
// regular files; nothing saves through them.
#pragma once

void connectViewsToDos();
