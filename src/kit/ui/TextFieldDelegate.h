#pragma once

#include "kit/ui/Delegate.h"
#include "kit/ui/Range.h"

#include <QString>

namespace kit {

class TextField;

// What a text field asks and tells its delegate.
class TextFieldDelegate : public Delegate {
public:
    virtual void textFieldDidBeginEditing(TextField*) {}
    virtual void textFieldDidEndEditing(TextField*) {}
    // Asked before every edit the user makes: the characters of `range` of the current text
    // are to be replaced by `replacement` (empty for a deletion). False refuses the edit;
    // the delegate may then set the field's text itself.
    virtual bool shouldChangeCharacters(TextField*, const Range&, const QString&) { return true; }
    // The return key was pressed.
    virtual bool textFieldShouldReturn(TextField*) { return true; }
};

} // namespace kit
