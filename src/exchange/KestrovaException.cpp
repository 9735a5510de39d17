/*
 * Turns an error case into its texts by using the case's number as an index into one constant
 * table. The user's message goes through Qt's translation on each call, so it follows the
 * translators installed at that moment. The code name and the what() text are the table's own
 * literals.
 */
#include "exchange/KestrovaException.h"

#include <QCoreApplication>

namespace {

// Rows are found by position: badJSON is 2, so kCases[2] is the third row. A new case needs its
// row at the same place; a list shorter than caseCount would still compile and leave null pointers
// in the last rows.
struct CaseText {
    const char* name;
    const char* message;
};

// In case order.
constexpr CaseText kCases[KestrovaException::caseCount] = {
    {"responseProblem", QT_TRANSLATE_NOOP("KestrovaException", "Ошибка разбора ответа от сервера")},
    {"decodingProblem", QT_TRANSLATE_NOOP("KestrovaException", "Не удалось разобрать ответ от сервера")},
    {"badJSON", QT_TRANSLATE_NOOP("KestrovaException", "Ошибка формирования запроса. Перезапустите приложение")},
    {"otherProblem", QT_TRANSLATE_NOOP("KestrovaException", "Неизвестная проблема")},
    {"badUsername", QT_TRANSLATE_NOOP("KestrovaException", "Некорректный логин")},
    {"badPassword", QT_TRANSLATE_NOOP("KestrovaException", "Некорректный пароль")},
    {"badBarrier", QT_TRANSLATE_NOOP("KestrovaException", "Шлагбаум недоступен")},
    {"badUserUID", QT_TRANSLATE_NOOP("KestrovaException", "Не удалось получить индентификатор пользователя")},
    {"emptyCarNumber", QT_TRANSLATE_NOOP("KestrovaException", "Заполните номер")},
    {"emptyName", QT_TRANSLATE_NOOP("KestrovaException", "Заполните ФИО")},
    {"emptyEmail", QT_TRANSLATE_NOOP("KestrovaException", "Введите логин")},
    {"emptyPassword", QT_TRANSLATE_NOOP("KestrovaException", "Заполните текущий пароль")},
    {"emptyPasswordNew", QT_TRANSLATE_NOOP("KestrovaException", "Заполните новый пароль")},
    {"emptyPasswordRepeat", QT_TRANSLATE_NOOP("KestrovaException", "Повторите новый пароль")},
    {"lengthNewPassword", QT_TRANSLATE_NOOP("KestrovaException", "Пароль должен состоять не менее, чем из 6 символов")},
    {"uncurrectPasswordRepeat", QT_TRANSLATE_NOOP("KestrovaException", "Пароли не совпадают")},
    {"emptyDateFrom", QT_TRANSLATE_NOOP("KestrovaException", "Заполните Дату начала")},
    {"emptyTimeFrom", QT_TRANSLATE_NOOP("KestrovaException", "Заполните Время начала")},
    {"emptyDateTo", QT_TRANSLATE_NOOP("KestrovaException", "Заполните Дату окончания")},
    {"emptyTimeTo", QT_TRANSLATE_NOOP("KestrovaException", "Заполните Время окончания")},
    {"emptyBarrierIDs", QT_TRANSLATE_NOOP("KestrovaException", "Выберите шлагбаумы для проезда")},
    {"emptyComment", QT_TRANSLATE_NOOP("KestrovaException", "Заполните комментарий")},
};

} // namespace

QString KestrovaException::message() const
{
    // The context has to equal the one in QT_TRANSLATE_NOOP, since Qt looks a text up by context
    // and source. With no translation found, the Russian source comes back.
    return QCoreApplication::translate("KestrovaException", kCases[m_case].message);
}

const char* KestrovaException::name() const
{
    return kCases[m_case].name;
}

const char* KestrovaException::what() const noexcept
{
    // Points to a literal, so nothing is allocated and the text outlives the exception object.
    return kCases[m_case].message;
}
