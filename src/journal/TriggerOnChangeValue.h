#pragma once

// How a device cell tells its screen that the user switched a device on or off.
class TriggerOnChangeValue {
public:
    virtual ~TriggerOnChangeValue() = default;
    virtual void valueChanged() = 0;
};
