// TPathDialog: a wizard page that asks for one directory: a path line with its
// label, Browse... (the Choose Directory dialog), Next and Exit. Its data record
// is the path line's: a NUL-terminated path in pathRecordSize bytes.
#pragma once

#include "tv/dialog.h"

// Browse...: opens the Choose Directory dialog on the path line's text.
constexpr ushort cmBrowse = 101;

class TValidator;

class TPathDialog : public TDialog {
public:
    TPathDialog(const char* title, const char* labelText, const char* defaultPath,
                Boolean aAllowNew);
    ~TPathDialog() override;
    void handleEvent(TEvent& event) override;
    // A new validator for the path line, or none.
    virtual TValidator* initValidator();

    // Whether Browse... offers to create new directories.
    Boolean allowNew;

protected:
    // Called by each concrete page at the end of its constructor, so that the
    // page's own initValidator is the one asked.
    void attachValidator();
};
