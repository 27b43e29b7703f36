/*
 * Builds the Welcome page from the welcome step's table: a centred 57 x 14 dialog, one static text
 * per entry of step.texts placed by textBounds, and two buttons from step.choices, the first as
 * default.
 */
#include "pages/welcome_dialog.h"

#include "steps/steps.h"
#include "tv/tv.h"

TDialog* makeWelcomeDialog() {
    const TStepInfo& step = stepInfo(TStep::welcome);
    auto* d = new TDialog(TRect(0, 0, 57, 14), step.title);
    d->options |= ofCentered;
    // The texts in the order of the table, each in its own place.
    static const TRect textBounds[] = {TRect(5, 1, 55, 2), TRect(2, 3, 55, 5), TRect(2, 5, 48, 6),
                                       TRect(2, 6, 55, 9), TRect(2, 9, 55, 10)};
    // The build fails if the bounds and the table of welcome texts ever differ in count.
    static_assert(std::size(textBounds) == std::size(steps_detail::welcomeTexts));
    for (size_t i = 0; i < step.texts.size(); ++i)
        d->insert(new TStaticText(textBounds[i], step.texts[i]));
    d->insert(new TButton(TRect(15, 11, 27, 13), step.choices[0].button, step.choices[0].command,
                          bfDefault));
    d->insert(new TButton(TRect(30, 11, 42, 13), step.choices[1].button, step.choices[1].command,
                          bfNormal));
    // This leaves the focus on the first button, Next, as the tests expect.
    d->selectNext(False);
    return d;
}
