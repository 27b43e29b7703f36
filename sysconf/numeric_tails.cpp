#include "sysconf/numeric_tails.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "dos/clib.h"
#include "dos/system.h"
#include "dos/version.h"
#include "run/run_command.h"
#include "sysconf/sequence_exits.h"
#include "tv/button.h"
#include "tv/dialog.h"
#include "tv/group.h"
#include "tv/message_box.h"
#include "tv/program.h"
#include "tv/static_text.h"

namespace {

void sleepMs(int ms) {
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// The size of the export once regedit has written something, or 0 when the
// wait is over first. A failed stat counts as an empty file.
off_t waitForExport(const char* fileName, TExportWait wait) {
    for (int waited = 0;; waited += wait.pollMs) {
        struct stat st {};
        if (dos::stat(fileName, &st) == 0 && st.st_size > 0) return st.st_size;
        if (waited >= wait.limitMs) return 0;
        sleepMs(wait.pollMs);
    }
}

// "...ended with code N." and what regedit said last, for an error box.
std::string regeditFailure(const char* what, int code, const std::string& errorLine) {
    std::string message = what + std::to_string(code) + ".";
    if (!errorLine.empty()) message += " " + errorLine;
    return message;
}

// The step: its answer when one was given, else its dialog, built centred
// from the step's words, its texts and buttons placed in the bounds given, run
// on the desktop and destroyed. Then the cancel rule; answers the command
// that ended the step.
ushort askNumericTails(TGroup* desktop, const TSequenceExits& exits, TStep step, TRect bounds,
                       std::initializer_list<TRect> textBounds,
                       std::initializer_list<TRect> buttonBounds) {
    ushort command = answerStep(exits, step, [&] {
        const TStepInfo& info = stepInfo(step);
        auto* d = new TDialog(bounds, info.title);
        d->options |= ofCentered;
        // One place for each text and each choice of the table, in its order.
        for (size_t i = 0; i < info.texts.size() && i < textBounds.size(); ++i)
            d->insert(new TStaticText(textBounds.begin()[i], info.texts[i]));
        for (size_t i = 0; i < info.choices.size() && i < buttonBounds.size(); ++i) {
            const TStepChoice& c = info.choices[i];
            d->insert(new TButton(buttonBounds.begin()[i], c.button, c.command,
                                  c.command == info.defaultCommand ? bfDefault : bfNormal));
        }
        d->selectNext(False);
        ushort ended = desktop->execView(d);
        TObject::destroy(d);
        return ended;
    });
    exits.exitIfCancelled(command);
    return command;
}

} // namespace

TRegistryAnswer registryContains(TGroup* desktop, const TSequenceExits& exits, const char* key,
                                 const char* needle, TExportWait wait) {
    char command[exportCommandSize] = "regedit /e ";
    char tempName[dos::tmpnamBufferSize];
    if (!dos::tmpnam(tempName)) exits.fatalError("Registry check (launching regedit) failed: %s");
    // The private temporary folder comes from TMPDIR: quoted, a blank in it
    // keeps the name one word.
    std::string file = dos::quotePathArg(tempName);
    int n = std::snprintf(command, sizeof command, "regedit /e %s %s", file.c_str(), key);
    if (n < 0 || size_t(n) >= sizeof command) {
        errno = ENAMETOOLONG;
        exits.fatalError("Registry check (launching regedit) failed: %s");
    }

    std::string errorLine;
    int result = runCommand(desktop, command, "Checking registry...", &errorLine);
    if (result == -1) exits.fatalError("Registry check (launching regedit) failed: %s");
    if (result != 0) {
        // regedit has ended and said it failed: nothing it left is trusted, and
        // nobody knows the setting.
        dos::remove(tempName);
        exits.reportError(
            regeditFailure("Registry check failed: regedit ended with code ", result, errorLine)
                .c_str());
        return TRegistryAnswer::unknown;
    }

    off_t size = waitForExport(tempName, wait);
    if (size_t(size) > exportTextLimit) {
        // Not read, so nobody knows whether it holds the line: taken as "not
        // enabled", the re-enable offer would come while tails are on.
        dos::remove(tempName);
        exits.note(("registry export of " + std::to_string(size) +
                    " bytes is too large to be read; the numeric-tail setting is not known")
                       .c_str());
        return TRegistryAnswer::unknown;
    }
    auto text = std::make_unique<char[]>(size_t(size) + 1);
    size_t got = 0;
    if (size > 0) {
        if (FILE* f = dos::openRead(tempName)) {
            got = std::fread(text.get(), 1, size_t(size), f);
            std::fclose(f);
        }
    }
    text[got] = '\0';
    dos::remove(tempName);

    // The text may hold NUL bytes: search the bytes read, not a C string.
    std::string_view haystack(text.get(), got);
    bool found = haystack.find(needle) != std::string_view::npos;
    text.reset();
    return found ? TRegistryAnswer::yes : TRegistryAnswer::no;
}

TRegistryAnswer numericTailsEnabled(TGroup* desktop, const TSequenceExits& exits,
                                    TExportWait wait) {
    return registryContains(desktop, exits, numericTailKey, numericTailsOnLine, wait);
}

bool updateRegistry(TGroup* desktop, const TSequenceExits& exits, const char* fileName) {
    char command[importCommandSize] = "regedit ";
    std::string file = dos::quotePathArg(dos::dataFile(fileName));
    int n = std::snprintf(command, sizeof command, "regedit %s", file.c_str());
    if (n < 0 || size_t(n) >= sizeof command) {
        errno = ENAMETOOLONG;
        exits.fatalError("Registry update (launching regedit) failed: %s");
    }
    std::string errorLine;
    int result = runCommand(desktop, command, "Updating registry...", &errorLine);
    if (result == -1) exits.fatalError("Registry update (launching regedit) failed: %s");
    if (result == 0) return true;
    exits.reportError(
        regeditFailure("Registry update failed: regedit ended with code ", result, errorLine)
            .c_str());
    return false;
}

bool windowsRunning() {
    // The probe comes first, the version test after it.
    bool answers = dos::longFileNameServiceAnswers();
    return dos::dosMajorVersion() == 7 && answers;
}

void askDisableNumericTails(TGroup* desktop, const TSequenceExits& exits) {
    ushort command =
        askNumericTails(desktop, exits, TStep::disableNumericTails, TRect(0, 0, 60, 12),
                        {TRect(2, 1, 58, 6), TRect(2, 7, 58, 8)},
                        {TRect(2, 9, 18, 11), TRect(22, 9, 38, 11), TRect(42, 9, 58, 11)});
    if (command != cmYes) return;
    // Reporting success after a failed import would send the user into a
    // restart that changes nothing.
    if (!updateRegistry(desktop, exits, disableNumericTailsFile)) exits.exit(3);
    messageBox(windowsRunning() ? "Now please restart your computer and rerun Kirnex."
                                : "Now please start Windows and run Kirnex from there.",
               mfInformation | mfOKButton);
    exits.exit(1);
}

void askEnableNumericTails(TGroup* desktop, const TSequenceExits& exits) {
    ushort command = askNumericTails(
        desktop, exits, TStep::enableNumericTails, TRect(0, 0, 60, 11), {TRect(4, 2, 58, 8)},
        {TRect(10, 8, 20, 10), TRect(25, 8, 35, 10), TRect(40, 8, 50, 10)});
    if (command == cmYes) updateRegistry(desktop, exits, enableNumericTailsFile);
}
