#pragma once

#include <QString>
#include <optional>

// Reads the password for sign-in from standard input: one line, without its line end. When the
// input is a terminal the prompt goes to standard error and the typed text is not echoed (the
// terminal's settings come back afterwards, also on an interrupt).
class PasswordReader {
public:
    static constexpr qsizetype maxBytes = 4096;

    // The line read (empty at end of input), or none when it is longer than maxBytes or not UTF-8.
    static std::optional<QString> read(const QString& prompt);
};
