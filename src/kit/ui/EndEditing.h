#pragma once

class QWidget;

namespace kit {

// Ends editing in `view`: the first responder inside it resigns (its delegate hears it and
// the keyboard, or the input view, goes away) and focus leaves the view, unless a button holds it
// (a tap on that button ends the editing and still presses it). Returns whether anything was being
// edited there.
bool endEditing(QWidget* view);

} // namespace kit
