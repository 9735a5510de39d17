/*
 * Checks counting, cutting and splitting by characters as a reader sees them rather than by UTF-16
 * units: each row gives a text, its count and the prefix expected for n, and one function runs all
 * three calls on it.
 */
#include "kit/Graphemes.h"

#include <QTest>

class TestGraphemes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countPrefixAndSplit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ascii") << "abcdef" << 6 << 3 << "abc";
        QTest::newRow("cyrillic") << "Шлагбаум" << 8 << 4 << "Шлаг";
        // Each emoji takes two UTF-16 units, so this text has a size of 5 but a count of 3.
        QTest::newRow("emoji pairs are one character") << "😀😀x" << 3 << 2 << "😀😀";
        // The literal is split before "a" because a hex escape swallows every hex digit that
        // follows it.
        QTest::newRow("combining accent stays with its letter") << QString::fromUtf8("e\xCC\x81"
                                                                                     "a")
                                                                << 2 << 1 << QString::fromUtf8("e\xCC\x81");
        QTest::newRow("family emoji is one character")
            << QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
                                 "b")
            << 2 << 1 << QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        // An n past the end gives the whole text, not an error.
        QTest::newRow("shorter than n") << "ab" << 2 << 5 << "ab";
        QTest::newRow("empty") << "" << 0 << 3 << "";
        QTest::newRow("zero") << "ab" << 2 << 0 << "";
    }
    void countPrefixAndSplit()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, n);
        QFETCH(QString, prefix);
        QCOMPARE(kit::Graphemes::count(text), qsizetype(count));
        QCOMPARE(kit::Graphemes::prefix(text, n), prefix);
        const QStringList characters = kit::Graphemes::split(text);
        QCOMPARE(characters.size(), qsizetype(count));
        // Joined without a separator, the pieces must rebuild the text, so nothing may be dropped
        // or altered.
        QCOMPARE(characters.join(QString()), text);
    }
};

QTEST_GUILESS_MAIN(TestGraphemes)
#include "tst_Graphemes.moc"
