/*
 * The default validator accepts everything; validate calls the virtual error only when a
 * subclass's isValid refuses.
 */
#include "tv/validator.h"

Boolean TValidator::isValid(const char*) {
    return True;
}
Boolean TValidator::isValidInput(char*, Boolean) {
    return True;
}
void TValidator::error() {}

Boolean TValidator::validate(const char* s) {
    if (isValid(s)) return True;
    error();
    return False;
}
