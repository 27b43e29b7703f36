// The install sequence's steps, in their order, each with what every way of
// taking it needs: the key of its answer in an answers file and a record,
// the title and texts of its dialog, its choices (each a button's title with
// its hot letter, the command it ends the dialog with and the answer's word)
// and its default. The dialogs are built from these words, the answers file
// and the record are read and written with these keys, and the line mode asks
// with them. A step is named by TStep, never by a string, so that a misspelt
// step does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "tv/event.h"
#include "tv/types.h"

// Save changes and Save as backup of the Update autoexec.bat dialog.
constexpr ushort cmSaveChanges = 10000;
constexpr ushort cmSaveBackup = 10001;

enum class TStep {
    welcome,
    disableNumericTails, // the Question, on DOS 7 only
    installDir,
    packagesDir,
    enableNumericTails,
    autoexec,
};
constexpr size_t stepCount = 6;

struct TStepChoice {
    const char* button; // the button's title, its hot letter between tildes: "~Y~es"
    ushort command;     // what the dialog ends with
    const char* answer; // the answers file's word ("yes"), or null: no answer of the key
};

struct TStepInfo {
    TStep step;
    // The answers file's key, or null: the step is always asked (Welcome).
    const char* key;
    const char* title;
    // The dialog's texts, each as its static text shows it (line breaks as laid
    // out for the dialog's width). A path page has none.
    std::span<const char* const> texts;
    // A path page's label, its hot letter between tildes; null for a choice.
    const char* pathLabel;
    // A path page's text when it opens ("" for none); null for a choice.
    const char* defaultPath;
    std::span<const TStepChoice> choices;
    // The default button's command (what Enter presses).
    ushort defaultCommand;
    // What a silent run takes when the answers leave the step out, or null:
    // a silent run needs the key.
    const char* silentDefault;
};

namespace steps_detail {

inline constexpr const char* welcomeTexts[] = {
    "Welcome to the Kirnex, the KAVRO installer!",
    "This program will help you to install KAVRO, the \n"
    "complete C, C++, etc. development system for DOS.",
    "Now press \"Next\" button below to continue.",
    "You can press \"Exit\" button at any time to abort \n"
    "installation process.",
    "Kirnex is written by the KAVRO installer team, 2026.",
};
inline constexpr TStepChoice welcomeChoices[] = {
    {"~N~ext", cmOK, nullptr},
    {"~E~xit", cmCancel, nullptr},
};

inline constexpr const char* questionTexts[] = {
    "If you are going to use KAVRO in both DOS box under\n"
    "Windows and in plain DOS mode, this program will have\n"
    "to update Windows registry to disable numeric tails in\n"
    "short file names (See the KAVRO FAQ 22.19 for details).\n"
    "However, this will require additional reboot.",
    "    So, are you going to use KAVRO in both ways?",
};
inline constexpr const char* enableTexts[] = {
    "You have disabled numeric tails in short file names.\n"
    "That was OK for KAVRO installation but due to Windows\n"
    "problems it can lead to data loss in the future.\n"
    " \n"
    "   Do you want to re-enable numeric tails now?",
};
inline constexpr TStepChoice yesNoExit[] = {
    {"~Y~es", cmYes, "yes"},
    {"~N~o", cmNo, "no"},
    {"~E~xit", cmCancel, nullptr},
};

inline constexpr TStepChoice pathChoices[] = {
    {"~N~ext", cmOK, nullptr},
    {"~E~xit", cmCancel, nullptr},
};

inline constexpr TStepChoice autoexecChoices[] = {
    {"~S~ave changes", cmSaveChanges, "save"},
    {"Save as ~b~ackup", cmSaveBackup, "backup"},
    {"~E~xit", cmCancel, "leave"},
};

} // namespace steps_detail

// One row a step, in the order of the sequence and of TStep.
inline constexpr std::array<TStepInfo, stepCount> stepTable = {{
    {TStep::welcome, nullptr, "Welcome to KAVRO", steps_detail::welcomeTexts, nullptr, nullptr,
     steps_detail::welcomeChoices, cmOK, nullptr},
    {TStep::disableNumericTails, "disable-numeric-tails", "Question", steps_detail::questionTexts,
     nullptr, nullptr, steps_detail::yesNoExit, cmNo, "no"},
    {TStep::installDir,
     "install-dir",
     "KAVRO directory",
     {},
     "~E~nter the KAVRO installation path:",
     "C:/KAVRO",
     steps_detail::pathChoices,
     cmOK,
     "C:/KAVRO"},
    {TStep::packagesDir,
     "packages-dir",
     "Packages directory",
     {},
     "~E~nter KAVRO packages directory:",
     "",
     steps_detail::pathChoices,
     cmOK,
     nullptr},
    {TStep::enableNumericTails, "enable-numeric-tails", "Enable Numeric Tails",
     steps_detail::enableTexts, nullptr, nullptr, steps_detail::yesNoExit, cmYes, "yes"},
    {TStep::autoexec,
     "autoexec",
     "Update autoexec.bat",
     {},
     nullptr,
     nullptr,
     steps_detail::autoexecChoices,
     cmSaveChanges,
     nullptr},
}};

// Every step has its row, at its own place: a step added to TStep without a
// row (or rows out of order) does not compile.
consteval bool stepTableInOrder() {
    for (size_t i = 0; i < stepTable.size(); ++i)
        if (stepTable[i].step != TStep(i)) return false;
    return true;
}
static_assert(stepTableInOrder(), "stepTable must hold one row per TStep, in the order of TStep");

constexpr const TStepInfo& stepInfo(TStep step) {
    return stepTable[size_t(step)];
}

// The step whose answers-file key is `key`.
constexpr std::optional<TStep> stepOfKey(std::string_view key) {
    for (const TStepInfo& info : stepTable)
        if (info.key && key == info.key) return info.step;
    return std::nullopt;
}

// A path page: the answer is a path rather than a choice.
constexpr bool isPathStep(TStep step) {
    return stepInfo(step).pathLabel != nullptr;
}
