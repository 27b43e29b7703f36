/*
 * Maps each colour role to its attribute byte by a linear search of a fixed table. For example,
 * buttonShortcut 0x2E keeps the button background nibble 2 and changes only the foreground to E.
 */
#include "tv/colors.h"

namespace {

struct RoleColor {
    ColorRole role;
    TColorAttr attr;
};

// Blue-and-grey desktop, light-grey dialogs, green buttons, white-on-blue input,
// black-on-cyan lists.
constexpr RoleColor table[] = {
    {ColorRole::background, 0x71},        {ColorRole::framePassive, 0x70},
    {ColorRole::frameActive, 0x7F},       {ColorRole::frameIcon, 0x7A},
    {ColorRole::dialogText, 0x70},        {ColorRole::labelNormal, 0x70},
    {ColorRole::labelSelected, 0x7F},     {ColorRole::labelShortcut, 0x7E},
    {ColorRole::buttonNormal, 0x20},      {ColorRole::buttonDefault, 0x2B},
    {ColorRole::buttonSelected, 0x2F},    {ColorRole::buttonDisabled, 0x28},
    {ColorRole::buttonShortcut, 0x2E},    {ColorRole::buttonShadow, 0x70},
    {ColorRole::inputNormal, 0x1F},       {ColorRole::inputSelection, 0x2F},
    {ColorRole::inputArrows, 0x1A},       {ColorRole::historySides, 0x72},
    {ColorRole::historyArrow, 0x20},      {ColorRole::scrollBarPage, 0x31},
    {ColorRole::scrollBarControls, 0x31}, {ColorRole::listNormal, 0x30},
    {ColorRole::listFocused, 0x2F},       {ColorRole::listSelected, 0x3E},
    {ColorRole::listDivider, 0x31},       {ColorRole::editorNormal, 0x1F},
    {ColorRole::editorSelected, 0x71},    {ColorRole::shadow, 0x08},
};

} // namespace

TColorAttr colorOf(ColorRole role) {
    for (const auto& rc : table)
        if (rc.role == role) return rc.attr;
    // A role missing from the table gets 0x07, which is foreground 7 on background 0 by the nibble
    // layout.
    return 0x07;
}
