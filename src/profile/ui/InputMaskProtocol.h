#pragma once

#include "kit/ui/Range.h"

#include <QString>

namespace kit {
class TextField;
}

// An input mask: turns what a field would hold after an edit into its masked form.
class InputMaskProtocol {
public:
    virtual ~InputMaskProtocol() = default;

    virtual QString format(const QString& text) const = 0;
    // For the field's delegate: applies the edit, writes the masked text into the field and
    // answers whether the field should still apply the edit itself.
    virtual bool shouldChangeCharacters(kit::TextField* field, const kit::Range& range,
                                        const QString& replacement) const = 0;
};
