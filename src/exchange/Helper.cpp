/*
 * Turns raw values into screen texts, cleans typed input and loads a key. The functions keep no
 * state between calls and are mostly independent; publicKeyFromPEM uses replaceAll, which uses
 * expandTemplate for each match. Input that cannot be used leads to a fallback instead of an
 * exception: a general message, today's date, the unchanged text or a null key.
 */
#include "exchange/Helper.h"

#include "exchange/KestrovaException.h"
#include "kit/Base64.h"
#include "kit/Clock.h"
#include "kit/Log.h"
#include "kit/SecKey.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

// The Cyrillic letters are the ones whose capitals look like Latin ones, such as А, В and Е.
// filterCarNumber keeps them as typed and does not convert one alphabet to the other.
const QString Helper::carNumberCharacters =
    QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZавекмнорстухАВЕКМНОРСТУХ1234567890");

QString Helper::messageFor(std::exception_ptr error)
{
    try {
        // rethrow_exception must not be given a null pointer; a null error falls through to the
        // general message below.
        if (error)
            std::rethrow_exception(error);
    } catch (const KestrovaException& e) {
        return e.message();
    } catch (...) {
    }
    return KestrovaException(KestrovaException::otherProblem).message();
}

QString Helper::formatTimestamp(quint64 seconds)
{
    // Beyond what a date can hold the moment is clamped rather than wrapped into a negative count.
    const qint64 s = seconds > quint64(253402300799) ? qint64(253402300799) : qint64(seconds);
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(s, kit::Clock::timeZone());
    return moment.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString Helper::weekAgoDate()
{
    const QDateTime now = kit::Clock::now();
    const QDateTime weekAgo = now.addDays(-7);
    const QDate date = weekAgo.isValid() ? weekAgo.date() : now.date();
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString Helper::formatDisplayDate(const QString& text)
{
    QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = kit::Clock::today();
    // The locale is fixed, so the month name is Russian whatever the system language is.
    return QLocale(QLocale::Russian, QLocale::Russia).toString(date, QStringLiteral("dd MMM yyyy"));
}

QString Helper::filterCarNumber(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Every allowed character is a single UTF-16 unit, so a surrogate is never kept.
        if (!c.isSurrogate() && carNumberCharacters.contains(c))
            out.append(c);
    }
    return out;
}

namespace {

// Expands "$n" (and "\x" as a literal x) of a replacement template for one match.
QString expandTemplate(const QString& tpl, const QRegularExpressionMatch& match, int groups)
{
    QString out;
    for (qsizetype i = 0; i < tpl.size(); ++i) {
        const QChar c = tpl.at(i);
        if (c == u'\\' && i + 1 < tpl.size()) {
            out.append(tpl.at(++i));
        } else if (c == u'$' && i + 1 < tpl.size() && tpl.at(i + 1).isDigit()) {
            // Take as many digits as still name an existing group.
            qsizetype j = i + 1;
            int number = tpl.at(j).digitValue();
            ++j;
            while (j < tpl.size() && tpl.at(j).isDigit()) {
                const int next = number * 10 + tpl.at(j).digitValue();
                if (next > groups)
                    break;
                number = next;
                ++j;
            }
            if (number <= groups)
                out.append(match.captured(number));
            i = j - 1;
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

QString Helper::replaceAll(const QString& text, const QString& pattern, const QString& replacement)
{
    const QRegularExpression re(pattern);
    if (!re.isValid()) {
        kit::Log::write(QStringLiteral("replaceAll error: ") + re.errorString());
        return text;
    }
    const int groups = re.captureCount();
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one. For "a1b2", pattern \d and
        // template "<$0>", the rounds add "a", "<1>", "b" and "<2>", and the last append after the
        // loop adds an empty rest.
        out.append(QStringView(text).mid(last, m.capturedStart() - last));
        out.append(expandTemplate(replacement, m, groups));
        last = m.capturedEnd();
    }
    out.append(QStringView(text).mid(last));
    return out;
}

std::shared_ptr<const kit::SecKey> Helper::publicKeyFromPEM(const QString& pem)
{
    // (?m) lets ^ match at every line start, so both the BEGIN and the END line are emptied;
    // without it only a marker at the very start of the text would go.
    QString body = replaceAll(pem, QStringLiteral("(?m)^----.*"), QString());
    body = body.trimmed();
    body.remove(u'\n');
    // Characters outside Latin-1 become '?', which strict base64 refuses.
    const auto decoded = kit::Base64::decodeStrict(body.toLatin1());
    if (!decoded || decoded->isEmpty())
        return nullptr;
    return kit::SecKey::createWithData(*decoded);
}
