#pragma once

#include "journal/TriggerOnChangeValue.h"
#include "kit/ui/TextFieldDelegate.h"
#include "kit/ui/ViewController.h"

class QLabel;

namespace kit {
class BarButtonItem;
class Button;
class DatePicker;
class Switch;
class TextField;
} // namespace kit

// The journal's period and its direction and source switches. Changes go into the shared filters
// at once; the journal reads them when it appears again.
class FiltersViewController : public kit::ViewController, public TriggerOnChangeValue, public kit::TextFieldDelegate {
    Q_OBJECT
public:
    explicit FiltersViewController(QWidget* parent = nullptr);
    ~FiltersViewController() override;

    kit::BarButtonItem* btnClearFilters() const { return m_btnClearFilters; }
    kit::TextField* txtDateFrom() const { return m_txtDateFrom; }
    kit::TextField* txtDateTo() const { return m_txtDateTo; }
    kit::Switch* switchDirectionOut() const { return m_switchDirectionOut; }
    kit::Switch* switchDirectionInput() const { return m_switchDirectionInput; }
    kit::Switch* switchSourceBarrier() const { return m_switchSourceBarrier; }
    kit::Switch* switchSourceApp() const { return m_switchSourceApp; }
    kit::DatePicker* datePicker() const { return m_datePicker; }
    kit::Button* btnShow() const { return m_btnShow; }
    kit::Button* btnDevices() const { return m_btnDevices; }

    void donePressedDateFrom();
    void donePressedDateTo();
    void cancelPressed();
    void changeDirectionOut();
    void changeDirectionInput();
    void changeSourceApp();
    void changeSourceBarrier();
    void clearFilters();
    void showData();
    // Opens the device selection.
    void showDevices();

    // TriggerOnChangeValue: as a switch change.
    void valueChanged() override;
    // The day fields take no typing: only the picker writes them.
    bool shouldChangeCharacters(kit::TextField*, const kit::Range&, const QString&) override { return false; }

protected:
    void viewWillAppear(bool animated) override;

private:
    void setUp();
    void markChanged();
    void styleClearButton(bool enabled);
    // The picker's moment, moved back to now when it lies in the future.
    QDate confirmedDay();

    kit::BarButtonItem* m_btnClearFilters;
    kit::TextField* m_txtDateFrom;
    kit::TextField* m_txtDateTo;
    kit::Switch* m_switchDirectionOut;
    kit::Switch* m_switchDirectionInput;
    kit::Switch* m_switchSourceBarrier;
    kit::Switch* m_switchSourceApp;
    kit::DatePicker* m_datePicker;
    kit::Button* m_btnShow;
    kit::Button* m_btnDevices;
};
