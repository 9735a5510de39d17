/*
 * Pins down the texts, numbers and names of the KestrovaException cases, and how the exception
 * behaves as a value and when thrown. The message table is indexed by the case number, so the
 * order of the enum is part of what is tested. The remaining tests cover equality, both kinds of
 * hash set and catching through std::exception.
 */
#include "exchange/KestrovaException.h"

#include <QSet>
#include <QTest>
#include <unordered_set>

class TestKestrovaException : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messages_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // The position in this array is the case number: index 2 belongs to badJSON, 7 to
        // badUserUID and 21 to emptyComment. A new case needs its text at the same place.
        const char* texts[] = {
            "Ошибка разбора ответа от сервера",
            "Не удалось разобрать ответ от сервера",
            "Ошибка формирования запроса. Перезапустите приложение",
            "Неизвестная проблема",
            "Некорректный логин",
            "Некорректный пароль",
            "Шлагбаум недоступен",
            "Не удалось получить индентификатор пользователя",
            "Заполните номер",
            "Заполните ФИО",
            "Введите логин",
            "Заполните текущий пароль",
            "Заполните новый пароль",
            "Повторите новый пароль",
            "Пароль должен состоять не менее, чем из 6 символов",
            "Пароли не совпадают",
            "Заполните Дату начала",
            "Заполните Время начала",
            "Заполните Дату окончания",
            "Заполните Время окончания",
            "Выберите шлагбаумы для проезда",
            "Заполните комментарий",
        };
        // Stops the build when a case is added or removed without its text, before the loop could
        // read past the array.
        static_assert(sizeof(texts) / sizeof(texts[0]) == KestrovaException::caseCount);
        for (int i = 0; i < KestrovaException::caseCount; ++i)
            QTest::newRow(KestrovaException(KestrovaException::Case(i)).name()) << i << QString::fromUtf8(texts[i]);
    }
    void messages()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        const KestrovaException e{KestrovaException::Case(kind)};
        QCOMPARE(e.message(), message);
        QCOMPARE(e.toString(), message);
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }

    void positionsAndNames()
    {
        // Fixed numbers catch a case inserted in the middle: one added before badUserUID would
        // push it from 7 to 8.
        QCOMPARE(int(KestrovaException::badJSON), 2);
        QCOMPARE(int(KestrovaException::badUserUID), 7);
        QCOMPARE(int(KestrovaException::emptyComment), 21);
        QCOMPARE(QByteArray(KestrovaException(KestrovaException::uncurrectPasswordRepeat).name()),
                 QByteArray("uncurrectPasswordRepeat"));
    }

    void equalityAndHash()
    {
        const KestrovaException a(KestrovaException::badBarrier);
        const KestrovaException b(KestrovaException::badBarrier);
        const KestrovaException c(KestrovaException::badPassword);
        QVERIFY(a == b);
        QVERIFY(a != c);
        // Equal values must hash alike, or a set could keep both a and b.
        QCOMPARE(qHash(a), qHash(b));
        QSet<KestrovaException> set{a, b, c};
        QCOMPARE(set.size(), 2);
        // The standard set looks up std::hash, not qHash, so it needs a check of its own.
        std::unordered_set<KestrovaException> stdSet{a, b, c};
        QCOMPARE(stdSet.size(), size_t(2));
    }

    void thrownAndCaughtByCase()
    {
        try {
            throw KestrovaException(KestrovaException::emptyEmail);
        } catch (const std::exception& e) {
            // Catching by reference keeps the thrown type, so the cast can get back to the case; a
            // copy into std::exception would lose it.
            const auto* k = dynamic_cast<const KestrovaException*>(&e);
            QVERIFY(k);
            QCOMPARE(k->kind(), KestrovaException::emptyEmail);
        }
    }
};

QTEST_GUILESS_MAIN(TestKestrovaException)
#include "tst_KestrovaException.moc"
