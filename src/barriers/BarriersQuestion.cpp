/*
 * Fixes the request's path and leaves the rest to Question.
 */
#include "barriers/BarriersQuestion.h"

BarriersQuestion::BarriersQuestion() : Question(QStringLiteral("barriers")) {}
