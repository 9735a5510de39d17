#include "profile/ui/Formatter.h"

#include "profile/PhoneMask.h"
#include "profile/ui/PhoneFormatter.h"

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
    // A deletion other than Backspace (the Delete key, a selection removed) leaves the cursor before
    // what follows it.
    const bool backspace = !field->hasSelectedText() && field->cursorPosition() == range.end();
    const bool ahead = replacement.isEmpty() && range.length > 0 && !backspace;
    QString proposed = field->text();
    proposed.replace(range.location, range.length, replacement);
    const QString formatted = format(proposed);
    field->setText(formatted);
    if (!formatted.isEmpty())
        field->setCursorPosition(
            static_cast<int>(cursorAfterEdit(proposed, range.location + replacement.size(), formatted, ahead)));
    return proposed.isEmpty();
}

qsizetype Formatter::cursorAfterEdit(const QString&, qsizetype editEnd, const QString& formatted, bool) const
{
    return qBound(qsizetype(0), editEnd, formatted.size());
}
