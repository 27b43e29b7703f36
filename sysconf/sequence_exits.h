// How the system-configuration steps end the process or report a failure. The
// application gives these: each way out destroys the application object before
// the process exits, so the steps need no application of their own and tests
// can put recorders in their place.
#pragma once

#include <functional>

#include "steps/steps.h"
#include "tv/types.h"

struct TSequenceExits {
    // Returns unless the command is cmCancel; then exit code 2.
    std::function<void(ushort command)> exitIfCancelled;
    // Shows the format with the C library's text for errno in an error box,
    // then exit code 3. Does not return.
    std::function<void(const char* format)> fatalError;
    // Shows the message in an error box and returns: the sequence goes on, and
    // the run ends with code 3 at its end instead of 0.
    std::function<void(const char* message)> reportError;
    // Ends the process with the code. Does not return.
    std::function<void(int code)> exit;
    // A line for standard error, written once the screen is given back.
    std::function<void(const char* line)> note;
    // The command that ends the step: an answer given for it beforehand, the
    // line mode's question, or else what runDialog (the step's dialog) ends
    // with. When empty, the dialog is run.
    std::function<ushort(TStep step, const std::function<ushort()>& runDialog)> answer;
};

// The step's answer through exits.answer, or its dialog's.
inline ushort answerStep(const TSequenceExits& exits, TStep step,
                         const std::function<ushort()>& runDialog) {
    return exits.answer ? exits.answer(step, runDialog) : runDialog();
}
