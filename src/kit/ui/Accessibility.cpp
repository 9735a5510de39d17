/*
 * Tells assistive technology what kit's own widgets are and how they read. install() registers
 * kitInterface with Qt, which then calls it for a widget and gets back an interface with a role
 * and, for some classes, functions that work out the name or description when asked. Cells take
 * their name from the labels inside them through textOf(), while names for pictures come from one
 * table that callers can read and extend. announce() is the active path: it sends Qt an alert
 * event for an object and then emits a signal on the shared instance.
 */
#include "kit/ui/Accessibility.h"

#include "kit/ui/AccessibleView.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/DropDownCell.h"
#include "kit/ui/PickerWheel.h"
#include "kit/ui/ViewController.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>

#include <algorithm>

namespace kit {

namespace {

// The context here must stay the same as in the QT_TRANSLATE_NOOP marks around the texts, or the
// lookup finds no entry and gives back the source text.
QString translated(const char* text)
{
    return QCoreApplication::translate("kit::Accessibility", text);
}

// Pictures of the asset catalogue that stand for an action, and the action's name.
QHash<QString, QString>& imageNames()
{
    // Filled at the first call, so the names keep the language whose translator was installed at
    // that moment.
    static QHash<QString, QString> names{
        {QStringLiteral("ic_edit"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Изменить"))},
        {QStringLiteral("ic_delete"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Удалить"))},
        {QStringLiteral("ic_save"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Сохранить"))},
        {QStringLiteral("btn_save_active"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Сохранить"))},
        {QStringLiteral("btn_save_inactive"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Сохранить"))},
        {QStringLiteral("ic_close"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Отмена"))},
        {QStringLiteral("ic_add"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Добавить"))},
        {QStringLiteral("ic_menu"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Меню"))},
        {QStringLiteral("ic_back"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Назад"))},
        {QStringLiteral("ic_filter"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Фильтр"))},
        {QStringLiteral("ic_magnify_plus"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Увеличить"))},
        {QStringLiteral("ic_exit"), translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Выход"))},
    };
    return names;
}

// An alert without a title is named by its message; alertDescription() then returns nothing, so
// the message is not read twice. With title "" and message "Saved", the name is "Saved" and the
// description is empty.
QString alertName(const QWidget* widget)
{
    const auto* alert = static_cast<const AlertController*>(widget);
    return alert->title().isEmpty() ? alert->message() : alert->title();
}

QString alertDescription(const QWidget* widget)
{
    const auto* alert = static_cast<const AlertController*>(widget);
    return alert->title().isEmpty() ? QString() : alert->message();
}

// A picker's wheel reads as a spin box with its number as the value.
class AccessibleWheel : public AccessibleView {
public:
    explicit AccessibleWheel(QWidget* widget) : AccessibleView(widget, QAccessible::SpinBox) {}
    QString text(QAccessible::Text t) const override
    {
        // Padded to two digits, so 7 reads as "07" and 12 as "12".
        if (t == QAccessible::Value)
            return QStringLiteral("%1").arg(static_cast<const PickerWheel*>(widget())->value(), 2, 10,
                                            QLatin1Char('0'));
        return AccessibleView::text(t);
    }
};

// Qt asks with the object's class name first and then with those of its base classes, so a
// subclass without an entry here gets that of its nearest listed base. The key therefore also
// vouches for the static casts in the text functions.
QAccessibleInterface* kitInterface(const QString& key, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (key == QLatin1String("kit::LoadingOverlay"))
        return new AccessibleView(widget, QAccessible::ProgressBar, {}, {}, true);
    if (key == QLatin1String("kit::AlertController"))
        return new AccessibleView(widget, QAccessible::AlertMessage, alertName, alertDescription);
    if (key == QLatin1String("kit::ViewController"))
        return new AccessibleView(widget, QAccessible::Pane,
                                  [](const QWidget* w) { return static_cast<const ViewController*>(w)->title(); });
    if (key == QLatin1String("kit::CollectionViewCell"))
        return new AccessibleView(widget, QAccessible::ListItem, Accessibility::textOf);
    if (key == QLatin1String("kit::CollectionView"))
        return new AccessibleView(widget, QAccessible::List);
    if (key == QLatin1String("kit::PickerWheel"))
        return new AccessibleWheel(widget);
    if (key == QLatin1String("kit::DropDownCell"))
        return new AccessibleView(widget, QAccessible::MenuItem, Accessibility::textOf);
    // Null leaves the class to Qt's other factories.
    return nullptr;
}

} // namespace

Accessibility& Accessibility::shared()
{
    static auto* instance = new Accessibility(QCoreApplication::instance());
    return *instance;
}

void Accessibility::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(kitInterface);
}

QString Accessibility::nameForImage(const QString& imageName)
{
    // A picture without an entry gives an empty string.
    return imageNames().value(imageName);
}

void Accessibility::setNameForImage(const QString& imageName, const QString& name)
{
    // Replaces an existing entry; the name is stored as given, so the caller translates it.
    imageNames().insert(imageName, name);
}

QString Accessibility::textOf(const QWidget* view)
{
    QList<const QLabel*> labels;
    // isVisibleTo() asks whether the label would show if the view did, so a view that is itself
    // still hidden yields its text too.
    for (const QLabel* label : view->findChildren<QLabel*>())
        if (label->isVisibleTo(view) && !(label->accessibleName().isEmpty() && label->text().isEmpty()))
            labels.append(label);
    // Reading order is top to bottom, then left to right: labels at (80,0), (0,0) and (0,20) are
    // read second, first, third. Only equal y counts as one row, so (50,0) comes before (0,1).
    std::stable_sort(labels.begin(), labels.end(), [view](const QLabel* a, const QLabel* b) {
        const QPoint pa = a->mapTo(view, QPoint(0, 0));
        const QPoint pb = b->mapTo(view, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    QStringList parts;
    for (const QLabel* label : labels)
        parts.append(label->accessibleName().isEmpty() ? label->text() : label->accessibleName());
    // A running spinner is reported only when no label has anything to say.
    if (parts.isEmpty()) {
        const QList<ActivityIndicator*> spinners = view->findChildren<ActivityIndicator*>();
        if (std::any_of(spinners.begin(), spinners.end(), [](const ActivityIndicator* s) { return s->isAnimating(); }))
            return translated(QT_TRANSLATE_NOOP("kit::Accessibility", "Загрузка"));
    }
    return parts.join(QStringLiteral(", "));
}

void Accessibility::announce(QObject* object)
{
    if (!object)
        return;
    QAccessibleEvent event(object, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    Q_EMIT shared().announced(object);
}

} // namespace kit
