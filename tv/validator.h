// TValidator: checks an input line's text. By default everything is valid and
// every keystroke is accepted; validate() reports a refusal through error().
#pragma once

#include "tv/object.h"
#include "tv/types.h"

class TValidator : public TObject {
public:
    virtual Boolean isValid(const char* s);
    virtual Boolean isValidInput(char* s, Boolean suppressFill);
    virtual void error();
    Boolean validate(const char* s);
};
