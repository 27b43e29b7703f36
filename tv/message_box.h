// messageBox: a centred grey dialog, 40 x 9 cells (taller for a longer text),
// titled after its kind, with the buttons asked for; returns the command.
#pragma once

#include "tv/types.h"

constexpr ushort mfWarning = 0x0000, mfError = 0x0001, mfInformation = 0x0002,
                 mfConfirmation = 0x0003;
constexpr ushort mfYesButton = 0x0100, mfNoButton = 0x0200, mfOKButton = 0x0400,
                 mfCancelButton = 0x0800;
constexpr ushort mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton,
                 mfOKCancel = mfOKButton | mfCancelButton;

ushort messageBox(const char* msg, ushort aOptions);
