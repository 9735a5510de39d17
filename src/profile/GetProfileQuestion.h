#pragma once

#include "exchange/Question.h"

// Loads the profile: "profile", POST, the base body. Sent without a local check.
class GetProfileQuestion : public Question {
public:
    GetProfileQuestion();
};
