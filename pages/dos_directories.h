// Points every directory tree at the DOS drives: the drives list, directory
// listings and the current directory all come from the platform layer.
#pragma once

void useDosDirectories();
