#include "screens/RowDeletion.h"

#include "screens/ScreenHelper.h"

#include <QCoreApplication>

QString RowDeletion::question(const QString& what)
{
    return QCoreApplication::translate("RowDeletion", "Вы точно хотите удалить ") + what + u'?';
}

void RowDeletion::confirm(const QString& what, QObject* row, kit::ViewController* screen,
                          std::function<void()> confirmed)
{
    if (!screen)
        return;
    QPointer<QObject> alive(row);
    ScreenHelper::confirm(question(what), screen, [alive, confirmed = std::move(confirmed)] {
        if (alive && confirmed)
            confirmed();
    });
}
