#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace kit {
class ViewController;
}

// The delete-a-row flow of the lists (guests, a guest's rules, car numbers): a question first, then
// the deletion of what the row showed when it was asked, wherever that item stands by the time the
// service answers (another deletion may have moved it, a reload replaced the list).
class RowDeletion {
public:
    RowDeletion() = delete;

    // The question for `what`: "Вы точно хотите удалить <what>?".
    static QString question(const QString& what);

    // Asks "Подтверждение" with question(what) over the screen; "Подтвердить" runs `confirmed` when
    // `row` still exists then (the row may have gone with its list), "Отмена" nothing. Main thread.
    static void confirm(const QString& what, QObject* row, kit::ViewController* screen,
                        std::function<void()> confirmed);

    // Where `item` stands in `items` now: `asked` when it is still there, else the first place that
    // `same(candidate, item)` holds, or -1 when the list no longer has it.
    template <class T, class Same> static int positionNow(const QList<T>& items, const T& item, int asked, Same same)
    {
        if (asked >= 0 && asked < items.size() && items.at(asked) == item)
            return asked;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (same(items.at(i), item))
                return static_cast<int>(i);
        return -1;
    }
    template <class T> static int positionNow(const QList<T>& items, const T& item, int asked)
    {
        return positionNow(items, item, asked, [](const T& a, const T& b) { return a == b; });
    }
};
