/*
 * Names the "profile" request and leaves the rest to Question.
 */
#include "profile/GetProfileQuestion.h"

GetProfileQuestion::GetProfileQuestion() : Question(QStringLiteral("profile")) {}
