#pragma once

// Steps on the guest screens shared by their tests: rows found by item, a guest opened as a user does.

class GuestDetailViewController;
class GuestRuleViewCell;
class GuestViewCell;
class GuestsViewController;
class QWidget;
class ScreenHarness;

// No loading overlay on the screen (nor in its rows).
bool idle(QWidget* screen);
// The row of item `item` when it is in view, else nullptr.
GuestViewCell* rowAt(GuestsViewController* list, int item);
GuestRuleViewCell* ruleAt(GuestDetailViewController* detail, int item);
// Scrolls the list to row `item` and taps its edit button; the detail screen once it is on top
// (its rules may still be on their way), or nullptr.
GuestDetailViewController* tapEdit(ScreenHarness& app, GuestsViewController* list, int item);
