// The colour roles of the classic look and their attributes (foreground in the
// low nibble, background in the high nibble). Views name a role, never a byte.
#pragma once

#include "tv/types.h"

enum class ColorRole : uchar {
    background,   // desktop pattern
    framePassive, // window frame, not focused
    frameActive,  // window frame, focused
    frameIcon,    // close icon
    dialogText,   // static text and the dialog's interior
    labelNormal,
    labelSelected, // the label's link has the focus
    labelShortcut,
    buttonNormal,
    buttonDefault,
    buttonSelected,
    buttonDisabled,
    buttonShortcut,
    buttonShadow,
    inputNormal,
    inputSelection,
    inputArrows,
    historySides,
    historyArrow,
    scrollBarPage,
    scrollBarControls,
    listNormal,
    listFocused,  // focused item while the list has the focus
    listSelected, // focused item while the list does not have the focus
    listDivider,
    editorNormal,
    editorSelected,
    shadow,
};

TColorAttr colorOf(ColorRole role);
