// Points the framework's file-system seams at the DOS drives: directory trees
// list the drives, read directories and take the current directory through the
// platform layer, so that they speak DOS paths as the rest of the installer does.
#pragma once

void connectViewsToDos();
