/*
 * Fills the connector's table so that each kind of request has a class to read its response. The
 * connector looks a question up by its runtime class, so a request answered before this has run,
 * or one without a row, ends in a failure answer. One row, sign-in, also has an after-parse step,
 * which puts the new session in storage before the caller hears of the success.
 */
#include "core/AnswerTable.h"

#include "barriers/AuthorizationAnswer.h"
#include "barriers/AuthorizationQuestion.h"
#include "barriers/BarriersAnswer.h"
#include "barriers/BarriersQuestion.h"
#include "barriers/OpenBarrierAnswer.h"
#include "barriers/OpenBarrierQuestion.h"
#include "exchange/Connector.h"
#include "exchange/StorageAuthentication.h"
#include "guests/CreateGuestAnswer.h"
#include "guests/CreateGuestQuestion.h"
#include "guests/CreateGuestRuleAnswer.h"
#include "guests/CreateGuestRuleQuestion.h"
#include "guests/DeleteGuestAnswer.h"
#include "guests/DeleteGuestQuestion.h"
#include "guests/DeleteGuestRuleAnswer.h"
#include "guests/DeleteGuestRuleQuestion.h"
#include "guests/GetGuestRulesAnswer.h"
#include "guests/GetGuestsAnswer.h"
#include "guests/GetGuestsQuestion.h"
#include "guests/GetGuestsRulesQuestion.h"
#include "guests/UpdateGuestAnswer.h"
#include "guests/UpdateGuestQuestion.h"
#include "journal/GetVisitsAnswer.h"
#include "journal/GetVisitsQuestion.h"
#include "profile/CreateCarNumberAnswer.h"
#include "profile/CreateCarNumberQuestion.h"
#include "profile/DeleteCarNumberAnswer.h"
#include "profile/DeleteCarNumberQuestion.h"
#include "profile/GetProfileAnswer.h"
#include "profile/GetProfileQuestion.h"
#include "profile/ResetPasswordAnswer.h"
#include "profile/ResetPasswordQuestion.h"
#include "profile/SetProfileAnswer.h"
#include "profile/SetProfileQuestion.h"
#include "profile/UpdateCarNumberAnswer.h"
#include "profile/UpdateCarNumberQuestion.h"

namespace {

// A successful sign-in becomes the stored session before the caller's completion runs.
void storeSession(const Answer& answer)
{
    // The connector runs this step for failed answers too, so the check belongs here; a failed
    // sign-in leaves the stored session as it was.
    if (!answer.status())
        return;
    // The cast holds because this function is attached to the AuthorizationQuestion row alone,
    // whose factory builds an AuthorizationAnswer. On another row it would be undefined behaviour.
    const auto& signIn = static_cast<const AuthorizationAnswer&>(answer);
    StorageAuthentication& storage = StorageAuthentication::shared();
    // The session is set before save(), which takes no arguments and so can write only what the
    // storage already holds.
    storage.setAuthentication(std::make_shared<const Authentication>(signIn.userName(), signIn.userUID()));
    storage.save();
}

} // namespace

void installAnswerTable(Connector& connector)
{
    // A second registration of the same request class replaces the whole row. Registering
    // AuthorizationQuestion again without storeSession would let sign-in succeed with no session
    // stored.
    connector.registerAnswer<AuthorizationQuestion, AuthorizationAnswer>(storeSession);
    connector.registerAnswer<BarriersQuestion, BarriersAnswer>();
    connector.registerAnswer<OpenBarrierQuestion, OpenBarrierAnswer>();
    connector.registerAnswer<ResetPasswordQuestion, ResetPasswordAnswer>();
    connector.registerAnswer<GetProfileQuestion, GetProfileAnswer>();
    connector.registerAnswer<SetProfileQuestion, SetProfileAnswer>();
    connector.registerAnswer<CreateCarNumberQuestion, CreateCarNumberAnswer>();
    connector.registerAnswer<DeleteCarNumberQuestion, DeleteCarNumberAnswer>();
    connector.registerAnswer<UpdateCarNumberQuestion, UpdateCarNumberAnswer>();
    connector.registerAnswer<GetGuestsQuestion, GetGuestsAnswer>();
    connector.registerAnswer<DeleteGuestQuestion, DeleteGuestAnswer>();
    connector.registerAnswer<DeleteGuestRuleQuestion, DeleteGuestRuleAnswer>();
    // The names differ here, "Guests" in the question and "Guest" in the answer; the pairing comes
    // from the template arguments, not from the spelling.
    connector.registerAnswer<GetGuestsRulesQuestion, GetGuestRulesAnswer>();
    connector.registerAnswer<CreateGuestQuestion, CreateGuestAnswer>();
    connector.registerAnswer<UpdateGuestQuestion, UpdateGuestAnswer>();
    connector.registerAnswer<CreateGuestRuleQuestion, CreateGuestRuleAnswer>();
    connector.registerAnswer<GetVisitsQuestion, GetVisitsAnswer>();
}
