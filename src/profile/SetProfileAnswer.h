#pragma once

#include "exchange/Answer.h"

// The answer to a profile save or password change. A verified payload object writes its "name"
// into the session's user name (in memory only) and its "name", "phone" and "email" into the
// stored visitor (a missing or non-text value gives the empty text); both posted to the main
// thread before the caller's completion runs.
class SetProfileAnswer : public Answer {
public:
    SetProfileAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
