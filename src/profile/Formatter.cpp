/*
 * Rewrites a text field's content as it is edited: the proposed text is built, passed through the
 * virtual format() and put into the field, so a subclass changes only format().
 */
#include "profile/Formatter.h"

#include "profile/PhoneFormatter.h"
#include "profile/PhoneMask.h"

const QString Formatter::phoneMask = PhoneMask::phonePattern();

Formatter::Formatter(const QString& pattern)
    : m_pattern(pattern),
      m_digit(QStringLiteral("#")),
      m_alphabetic(QStringLiteral("*"))
{
}

std::unique_ptr<Formatter> Formatter::forKeyboardType(kit::TextField::KeyboardType type)
{
    if (type == kit::TextField::KeyboardType::phonePad)
        return std::make_unique<PhoneFormatter>(phoneMask);
    // Other keyboards get the base class, whose format() returns the text unchanged whatever the
    // pattern.
    return std::make_unique<Formatter>(phoneMask);
}

QString Formatter::format(const QString& text) const
{
    return text;
}

bool Formatter::shouldChangeCharacters(kit::TextField* field, const kit::Range& range, const QString& replacement) const
{
    if (!field)
        return false;
    QString proposed = field->text();
    proposed.replace(range.location, range.length, replacement);
    const QString formatted = format(proposed);
    field->setText(formatted);
    return proposed.isEmpty();
}
