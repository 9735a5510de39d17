/*
 * Ties the sign-in question to its answer type and to a hook that saves the session.
 */
#include "app/AnswerTable.h"

#include "barriers/AuthorizationAnswer.h"
#include "barriers/AuthorizationQuestion.h"
#include "exchange/Connector.h"
#include "exchange/StorageAuthentication.h"

namespace {

// A successful sign-in becomes the stored session before the caller's completion runs.
void storeSession(const Answer& answer)
{
    // A failed sign-in leaves the stored session as it was.
    if (!answer.status())
        return;
    // Valid because storeSession is registered only for AuthorizationAnswer.
    const auto& signIn = static_cast<const AuthorizationAnswer&>(answer);
    StorageAuthentication& storage = StorageAuthentication::shared();
    storage.setAuthentication(std::make_shared<const Authentication>(signIn.userName(), signIn.userUID()));
    storage.save();
}

} // namespace

void installAnswerTable(Connector& connector)
{
    connector.registerAnswer<AuthorizationQuestion, AuthorizationAnswer>(storeSession);
}
