/*
 * Tracks the field being edited and hands it to the keyboard avoidance on request.
 */
#include "screens/EditingFieldDelegate.h"

#include "kit/ui/KeyboardAvoidance.h"

void EditingFieldDelegate::textFieldDidBeginEditing(kit::TextField* field)
{
    m_activeTextField = field;
}

void EditingFieldDelegate::textFieldDidEndEditing(kit::TextField*)
{
    m_activeTextField = nullptr;
}

bool EditingFieldDelegate::textFieldShouldReturn(kit::TextField* field)
{
    field->resignFirstResponder();
    return true;
}

void EditingFieldDelegate::avoidKeyboard(QWidget* view)
{
    // The lambda reads the field at call time, and gets null when none is edited.
    new kit::KeyboardAvoidance(view, [this] { return m_activeTextField.data(); });
}
