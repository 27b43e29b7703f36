// How a dialog routes the keyboard and the mouse: focus order, the default
// button, hot keys in the pre- and post-processing phases, refused ends and
// nested modal loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tv/testing/headless_app.h"
#include "tv/tv.h"

namespace {

constexpr ushort cmAlpha = 200, cmBeta = 201;

// A dialog with a path line and three buttons: Alpha (default), Beta, Close.
struct Sample {
    TDialog* dialog;
    TInputLine* line;
    TButton* alpha;
    TButton* beta;
    TButton* close;
};

// The views are inserted in the order line, label, Alpha, Beta, Close, which gives the Tab order;
// the tests show the label is skipped. selectNext(False) then puts the focus on the line.
Sample makeSample(TDialog* dialog = nullptr) {
    Sample s{};
    // Not centred, so that a script can name screen cells before the dialog runs.
    s.dialog = dialog ? dialog : new TDialog(TRect(0, 0, 50, 10), "Sample");
    s.line = new TInputLine(TRect(2, 2, 30, 3), 40);
    s.dialog->insert(s.line);
    s.dialog->insert(new TLabel(TRect(2, 1, 30, 2), "~P~ath", s.line));
    s.alpha = new TButton(TRect(2, 5, 14, 7), "~A~lpha", cmAlpha, bfDefault);
    s.beta = new TButton(TRect(16, 5, 28, 7), "~B~eta", cmBeta, bfNormal);
    s.close = new TButton(TRect(30, 5, 42, 7), "~C~lose", cmCancel, bfNormal);
    s.dialog->insert(s.alpha);
    s.dialog->insert(s.beta);
    s.dialog->insert(s.close);
    s.dialog->selectNext(False);
    return s;
}

// Ends the modal loop with the command of any button press, so a test sees which one fired.
class RecordingDialog : public TDialog {
public:
    using TDialog::TDialog;
    void handleEvent(TEvent& event) override {
        TDialog::handleEvent(event);
        if (event.what == evCommand &&
            (event.message.command == cmAlpha || event.message.command == cmBeta)) {
            endModal(event.message.command);
            clearEvent(event);
        }
    }
};

// Returns the group's current view only if it has sfFocused, so a selected but unfocused view
// reads as none.
TView* focusedIn(TGroup* g) {
    TView* v = g->current;
    return v && (v->state & sfFocused) ? v : nullptr;
}

std::string nameOf(const Sample& s, TView* v) {
    if (v == s.line) return "line";
    if (v == s.alpha) return "alpha";
    if (v == s.beta) return "beta";
    if (v == s.close) return "close";
    return v ? "other" : "none";
}

} // namespace

TEST(DialogFocus, OpensOnFirstInsertedAndTabFollowsInsertionOrder) {
    struct Case {
        std::vector<ushort> keys;
        std::string focused;
    } cases[] = {
        {{}, "line"},
        {{kbTab}, "alpha"},
        {{kbTab, kbTab, kbTab}, "close"},
        {{kbTab, kbTab, kbTab, kbTab}, "line"}, // wraps from the last inserted to the first
        {{kbShiftTab}, "close"},
        {{kbShiftTab, kbShiftTab}, "beta"},
    };
    // Each case gets a fresh application and dialog. The keys are queued before exec, the then
    // step records the focus once they have run, and Esc ends the run with cmCancel.
    for (const auto& c : cases) {
        THeadlessApp app;
        Sample s = makeSample();
        std::string seen;
        for (ushort k : c.keys)
            app.driver.key(k);
        app.driver.then([&] { seen = nameOf(s, focusedIn(s.dialog)); }).key(kbEsc);
        EXPECT_EQ(app.exec(s.dialog), cmCancel);
        std::string keys;
        for (ushort k : c.keys)
            keys += keyName(k) + " ";
        EXPECT_EQ(seen, c.focused) << "after keys: " << keys;
    }
}

TEST(DialogFocus, ClickSelectsAnUnselectedView) {
    THeadlessApp app;
    Sample s = makeSample();
    // makeGlobal turns the line's origin into screen coordinates, and the click lands three
    // columns into the line, after Tab has moved the focus away.
    TPoint linePos = s.line->makeGlobal(TPoint(0, 0));
    std::string seen;
    app.driver.key(kbTab)
        .click(linePos.x + 3, linePos.y)
        .then([&] { seen = nameOf(s, focusedIn(s.dialog)); })
        .key(kbEsc);
    app.exec(s.dialog);
    EXPECT_EQ(seen, "line");
}

TEST(DialogKeys, EnterAndHotKeysPressTheRightButton) {
    struct Case {
        const char* what;
        std::vector<TEvent> events;
        ushort result;
    } cases[] = {
        {"Enter in the line presses the default button", {keyEvent(kbEnter)}, cmAlpha},
        {"Enter presses the focused button",
         {keyEvent(kbTab), keyEvent(kbTab), keyEvent(kbEnter)},
         cmBeta},
        {"Space presses the focused button",
         {keyEvent(kbTab), keyEvent(kbTab), charEvent(" ")},
         cmBeta},
        {"Alt+letter works from the line", {keyEvent(kbAltB)}, cmBeta},
        {"a plain letter in the line is typed, not a hot key",
         {charEvent("b"), keyEvent(kbEnter)},
         cmAlpha},
        {"a plain letter is a hot key when the focus is on a button",
         {keyEvent(kbTab), charEvent("b")},
         cmBeta},
        {"Esc cancels", {keyEvent(kbEsc)}, cmCancel},
        {"Alt+C presses Close", {keyEvent(kbAltC)}, cmCancel},
    };
    // RecordingDialog ends the run with cmAlpha or cmBeta, so exec returns whichever button fired.
    // For example, b typed into the line and then Enter still returns cmAlpha.
    for (const auto& c : cases) {
        THeadlessApp app;
        Sample sample = makeSample(new RecordingDialog(TRect(0, 0, 50, 10), "Sample"));
        TDialog* d = sample.dialog;
        for (const TEvent& e : c.events)
            app.driver.event(e);
        EXPECT_EQ(app.exec(d), c.result) << c.what;
    }
}

TEST(DialogKeys, PlainLetterInTheLineIsTyped) {
    THeadlessApp app;
    Sample s = makeSample();
    char data[40];
    // Each letter of cab is the hot letter of a button, but while the line has the focus all three
    // are typed and none presses a button.
    app.driver.type("cab").then([&] { s.line->getData(data); }).key(kbEsc);
    app.exec(s.dialog);
    EXPECT_STREQ(data, "cab");
}

TEST(DialogKeys, LabelHotKeyFocusesItsLink) {
    THeadlessApp app;
    Sample s = makeSample();
    std::string seen;
    // Two Tabs put the focus on Beta; Alt+P, the label's hot key, moves it back to the line the
    // label links to.
    app.driver.key(kbTab)
        .key(kbTab)
        .key(kbAltP)
        .then([&] { seen = nameOf(s, focusedIn(s.dialog)); })
        .key(kbEsc);
    app.exec(s.dialog);
    EXPECT_EQ(seen, "line");
}

namespace {

// Accepts only "ok"; counts refusals in a counter that outlives the dialog.
class OnlyOk : public TValidator {
public:
    // The count is held by reference, so the test can still read it after the dialog and its
    // validator are destroyed.
    explicit OnlyOk(int& aRefusals) : refusals(aRefusals) {}
    Boolean isValid(const char* s) override { return std::string(s) == "ok"; }
    void error() override { ++refusals; }
    int& refusals;
};

// A dialog with a checked line and an OK button; the focus starts on the line.
TDialog* makeCheckDialog(int& refusals, TInputLine*& line) {
    auto* d = new TDialog(TRect(0, 0, 40, 8), "Check");
    line = new TInputLine(TRect(2, 2, 30, 3), 20);
    line->setValidator(new OnlyOk(refusals));
    d->insert(line);
    d->insert(new TButton(TRect(2, 4, 12, 6), "O~K~", cmOK, bfDefault));
    d->selectNext(False);
    return d;
}

} // namespace

TEST(DialogValid, RefusedEndKeepsTheDialogOpenAndTheFocusOnTheLine) {
    THeadlessApp app;
    int refusals = 0;
    TInputLine* line;
    TDialog* d = makeCheckDialog(refusals, line);
    bool lineFocused = false;
    // no is refused when Enter presses OK: error counts 1 and the dialog stays open with the focus
    // back on the line. After Ctrl+Y and typing ok, Enter ends the run with cmOK.
    app.driver.type("no")
        .key(kbTab)
        .key(kbEnter) // refused: stays open
        .then([&] { lineFocused = (line->state & sfFocused) != 0; })
        .key(kbCtrlY)
        .type("ok")
        .key(kbEnter);
    EXPECT_EQ(app.exec(d), cmOK);
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(lineFocused);
}

TEST(DialogValid, CancelDoesNotAskTheSubviews) {
    THeadlessApp app;
    int refusals = 0;
    TInputLine* line;
    TDialog* d = makeCheckDialog(refusals, line);
    // Esc becomes cmCancel, and valid accepts it without asking the line, so the validator never
    // runs.
    app.driver.key(kbEsc);
    EXPECT_EQ(app.exec(d), cmCancel);
    EXPECT_EQ(refusals, 0);
}

namespace {

// Opens a message box from inside its own modal run.
class Outer : public TDialog {
public:
    // TWindowInit is named again, as in TDialog's constructor, so the frame comes from
    // TDialog::initFrame.
    Outer() : TWindowInit(&TDialog::initFrame), TDialog(TRect(0, 0, 40, 10), "Outer") {
        insert(new TButton(TRect(2, 2, 14, 4), "~A~sk", cmAlpha, bfDefault));
        selectNext(False);
    }
    void handleEvent(TEvent& event) override {
        TDialog::handleEvent(event);
        if (event.what == evCommand && event.message.command == cmAlpha) {
            // messageBox runs its own modal loop inside this handler; its result is kept in inner
            // for the test to read.
            inner = messageBox("Go on?", mfConfirmation | mfYesButton | mfNoButton);
            clearEvent(event);
        }
    }
    ushort inner = 0;
};

} // namespace

TEST(DialogModal, NestedLoopsReturnToTheirOwners) {
    THeadlessApp app;
    auto* outer = new Outer;
    std::string innerScreen;
    // Enter presses Ask and opens the box, and the snapshot is taken while the box is shown. Tab
    // and Enter then choose No in the box, and Esc cancels the outer dialog.
    app.driver.key(kbEnter)
        .then([&] { innerScreen = app.driver.text(); })
        .key(kbTab)
        .key(kbEnter) // No, in the box
        .key(kbEsc);  // then the outer dialog
    ushort inner = 0;
    // Run through the desktop directly, so that outer still exists afterwards for inner to be read
    // before it is destroyed by hand.
    ushort result = TProgram::deskTop->execView(outer);
    inner = outer->inner;
    TObject::destroy(outer);
    EXPECT_EQ(result, cmCancel);
    EXPECT_EQ(inner, cmNo);
    EXPECT_NE(innerScreen.find("Confirm"), std::string::npos);
    EXPECT_NE(innerScreen.find("Go on?"), std::string::npos);
    EXPECT_NE(innerScreen.find("Outer"), std::string::npos);
}

TEST(DialogModal, CloseIconCancelsAModalDialog) {
    THeadlessApp app;
    Sample s = makeSample();
    // Cell (3, 0) of the dialog is where the frame's close icon sits.
    TPoint icon = s.dialog->makeGlobal(TPoint(3, 0));
    app.driver.click(icon.x, icon.y);
    EXPECT_EQ(app.exec(s.dialog), cmCancel);
}

// Building the application shows nothing; the first flush is the whole
// first screen, the dialog over the desktop, never the desktop alone first.
TEST(DialogModal, FirstFlushShowsTheDialogComplete) {
    THeadlessApp app;
    EXPECT_EQ(app.driver.flushes, 0) << "building the application flushed";
    Sample s = makeSample();
    int flushesWhenWaiting = -1;
    std::string firstScreen;
    // The then step runs the first time the loop waits for input; by then exactly one flush has
    // happened, showing the whole dialog.
    app.driver.then([&] {
        flushesWhenWaiting = app.driver.flushes;
        firstScreen = app.driver.text();
    });
    app.driver.key(kbEsc);
    EXPECT_EQ(app.exec(s.dialog), cmCancel);
    EXPECT_EQ(flushesWhenWaiting, 1);
    EXPECT_NE(firstScreen.find("Sample"), std::string::npos) << firstScreen;
    EXPECT_NE(firstScreen.find("Alpha"), std::string::npos) << firstScreen;
}

// With no scripted events the driver throws ScriptExhausted, and its message names the running
// dialog's title in quotes.
TEST(DialogModal, ScriptRunningDryFailsLoudly) {
    THeadlessApp app;
    Sample s = makeSample();
    try {
        app.exec(s.dialog);
        FAIL() << "the modal loop returned without events";
    } catch (const THeadlessDriver::ScriptExhausted& e) {
        EXPECT_NE(std::string(e.what()).find("\"Sample\""), std::string::npos) << e.what();
    }
}

namespace {

// Answers a question by asking its partner, which answers directly.
class Echo : public TView {
public:
    explicit Echo(TView* aPartner) : TView(TRect(0, 0, 1, 1)), partner(aPartner) {
        eventMask |= evBroadcast;
    }
    void handleEvent(TEvent& event) override {
        if (event.what == evBroadcast && event.message.command == cmAlpha) {
            ++calls;
            if (partner) message(partner, evBroadcast, cmAlpha, this);
            clearEvent(event);
        }
    }
    TView* partner;
    int calls = 0;
};

} // namespace

TEST(Message, DeliversAtOnceAndReportsWhoAnswered) {
    THeadlessApp app;
    Echo last(nullptr);
    Echo first(&last);
    // message returns the view that cleared the event. first clears cmAlpha, and its nested
    // message to last is counted there too. cmBeta is cleared by nobody, and a null receiver gets
    // nothing, so both return nullptr.
    EXPECT_EQ(message(&first, evBroadcast, cmAlpha, nullptr), &first);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(last.calls, 1);
    EXPECT_EQ(message(&first, evBroadcast, cmBeta, nullptr), nullptr);
    EXPECT_EQ(message(nullptr, evBroadcast, cmAlpha, nullptr), nullptr);
}
