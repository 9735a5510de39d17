#pragma once

#include "kit/ui/CollectionViewCell.h"

#include <memory>

class Device;
class QLabel;
class TriggerOnChangeValue;

namespace kit {
class Switch;
}

// One device of the selection: its name and a switch that adds it to the filters' devices or
// takes it out.
class FilterDeviceViewCell : public kit::CollectionViewCell {
    Q_OBJECT
public:
    static const QString reuseIdentifier; // "FilterDeviceViewCell"

    explicit FilterDeviceViewCell(QWidget* parent = nullptr);

    QLabel* txtDeviceName() const { return m_txtDeviceName; }
    kit::Switch* switchDevice() const { return m_switchDevice; }
    std::shared_ptr<Device> device() const { return m_device; }
    TriggerOnChangeValue* delegate() const { return m_delegate; }

    void configure(const std::shared_ptr<Device>& device, bool selected, TriggerOnChangeValue* delegate);
    // "changeActiveDevice:"
    void changeActiveDevice();

    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_txtDeviceName;
    kit::Switch* m_switchDevice;
    std::shared_ptr<Device> m_device;
    TriggerOnChangeValue* m_delegate = nullptr;
};
