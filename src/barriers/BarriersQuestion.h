#pragma once

#include "exchange/Question.h"

// The barrier list of the signed-in user. No screen sends it (the list comes with the profile);
// it goes to "barriers" with the default method and the base body and check.
class BarriersQuestion : public Question {
public:
    BarriersQuestion();
};
