#pragma once

#include "kit/ui/TextField.h"
#include "profile/ui/InputMaskProtocol.h"

#include <memory>

// No mask: format passes the text unchanged although a pattern is carried. The base of the
// real masks, which override format.
class Formatter : public InputMaskProtocol {
public:
    // "+# (###) ###-##-##"
    static const QString phoneMask;

    explicit Formatter(const QString& pattern);

    // The mask for an edit of a field with this keyboard: the phone mask for the phone pad, else
    // none (a plain Formatter with the phone mask as its pattern).
    static std::unique_ptr<Formatter> forKeyboardType(kit::TextField::KeyboardType type);

    QString pattern() const { return m_pattern; }
    QString digit() const { return m_digit; }
    QString alphabetic() const { return m_alphabetic; }

    QString format(const QString& text) const override;
    // The field's text becomes format() of the text the edit proposes, and the cursor stays at the
    // edit. True only when nothing is left, so the field never applies an edit over the masked text.
    bool shouldChangeCharacters(kit::TextField* field, const kit::Range& range, const QString& replacement) const final;

protected:
    // Where the cursor goes in `formatted` after an edit of `proposed` that ends at `editEnd`: behind
    // what was typed or pasted, or where a deletion was. `ahead`: the deletion was not Backspace (the
    // Delete key, a selection removed), so the cursor stays before what follows. No mask: the text is as proposed, so
    // the cursor is at `editEnd`.
    virtual qsizetype cursorAfterEdit(const QString& proposed, qsizetype editEnd, const QString& formatted,
                                      bool ahead) const;

private:
    QString m_pattern;
    QString m_digit;
    QString m_alphabetic;
};
