/*
 * Holds the Russian texts shown for service error codes and turns the compiled-in host and key
 * into QString. The table is keyed by the code getters of the header, and unknownErrorMessage is a
 * separate text that is not in it.
 */
#include "exchange/Constants.h"

#include "exchange/ConstantsDefaults.h"

#include <QCoreApplication>

QString Constants::unknownErrorMessage()
{
    return QCoreApplication::translate("Constants", "Неизвестная ошибка, проверьте версию приложения");
}

const QHash<QString, QString>& Constants::errorCodeTable()
{
    // Built on the first call and kept, so the texts stay in the language whose translator was
    // installed at that moment.
    static const QHash<QString, QString> table = {
        {errorTemporaryUnavailable(), QCoreApplication::translate("Constants", "Действие временное не доступно")},
        {errorDeviceDeactivated(), QCoreApplication::translate("Constants", "Устройство деактивированно")},
        {errorDeviceEmptyUUID(), QCoreApplication::translate("Constants", "Не передан UUID устройства")},
        {errorDeviceUnregistered(), QCoreApplication::translate("Constants", "Устройство не зарегистрированно")},
        {errorVisitorEmptyID(), QCoreApplication::translate("Constants", "Не передан ID посетителя")},
        {errorVisitorNotFound(), QCoreApplication::translate("Constants", "Пользователь(-и) не найдены")},
    };
    return table;
}

QString Constants::defaultApiHost()
{
    return QString::fromUtf8(kestrova_defaults::apiHost);
}

QString Constants::defaultPublicKeyPEM()
{
    return QString::fromUtf8(kestrova_defaults::publicKeyPEM);
}
