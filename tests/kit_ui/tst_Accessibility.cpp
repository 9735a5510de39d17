// What assistive technologies read of the kit's views, through Qt's accessibility interfaces.
#include "kit/ui/Accessibility.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animations.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The interface belongs to Qt's accessibility cache, so callers must not delete it. It can be null
// for an object that has none.
QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Without an interface the result is an empty string, so a missing one shows up as a failed name
// comparison and not as a crash.
QString nameOf(QObject* object)
{
    QAccessibleInterface* iface = accessible(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

// Each test builds real widgets and queries them as a screen reader would, by role, name, state
// and action, and not through the widgets' own getters.
class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so no test depends on the setting another
    // one left behind.
    void init() { kit::Animations::setEnabled(false); }

    void buttonsAreNamedByTitleOrPicture_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("name");
        QTest::newRow("title") << u"Войти"_s << QString() << u"Войти"_s;
        // With both present the title wins: "ic_add" alone would give the name of the "add" row.
        QTest::newRow("title and picture") << u"Открыть"_s << u"ic_add"_s << u"Открыть"_s;
        QTest::newRow("edit") << QString() << u"ic_edit"_s << u"Изменить"_s;
        QTest::newRow("delete") << QString() << u"ic_delete"_s << u"Удалить"_s;
        QTest::newRow("save") << QString() << u"ic_save"_s << u"Сохранить"_s;
        QTest::newRow("cancel") << QString() << u"ic_close"_s << u"Отмена"_s;
        QTest::newRow("add") << QString() << u"ic_add"_s << u"Добавить"_s;
        QTest::newRow("menu") << QString() << u"ic_menu"_s << u"Меню"_s;
    }

    void buttonsAreNamedByTitleOrPicture()
    {
        QFETCH(QString, title);
        QFETCH(QString, image);
        QFETCH(QString, name);
        QWidget host;
        auto* button = new kit::Button(&host);
        // An empty column means the setter isn't called at all, so the button is tested as it is
        // when it never had a title or a picture.
        if (!image.isEmpty())
            button->setImage(image);
        if (!title.isEmpty())
            button->setTitle(title);
        host.show();
        QAccessibleInterface* iface = accessible(button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(iface->state().focusable);

        // The press action presses it.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QVERIFY(iface->actionInterface());
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The click may come only after doAction has returned, so the count is awaited; comparing
        // at once could still see 0.
        QTRY_COMPARE(clicked.count(), 1); // pressed as a click is shown
    }

    // The name is set between two pictures and before a title, so both kinds of later change get a
    // chance to overwrite it.
    void aNameSetByTheOwnerStays()
    {
        kit::Button button;
        button.setImage(u"ic_menu"_s);
        button.setAccessibleName(u"Разделы"_s);
        button.setImage(u"ic_add"_s);
        button.setTitle(u"Новый"_s);
        QCOMPARE(nameOf(&button), u"Разделы"_s);
    }

    void fieldsAreNamedByTheirTitleOrPlaceholder()
    {
        QWidget host;
        auto* login = new kit::TextField(&host);
        // The coloured placeholder goes through a different setter, which has to supply the name
        // as well.
        login->setAttributedPlaceholder(u"Логин"_s, Qt::gray);
        auto* titled = new kit::TextField(&host);
        titled->setPlaceholder(u"ivanov@example.ru"_s);
        auto* title = new QLabel(u"Почта"_s, &host);
        // The buddy link makes this label the field's title, which takes precedence over the
        // placeholder set above.
        title->setBuddy(titled);
        auto* password = new kit::TextField(&host);
        password->setPlaceholder(u"Пароль"_s);
        // A secure field is named like any other, but its value must not give away the typed text.
        password->setSecureTextEntry(true);
        password->setText(u"secret"_s);
        host.show();
        QCOMPARE(accessible(login)->role(), QAccessible::EditableText);
        QCOMPARE(nameOf(login), u"Логин"_s);
        QCOMPARE(nameOf(titled), u"Почта"_s);
        QCOMPARE(nameOf(password), u"Пароль"_s);
        QVERIFY(!accessible(password)->text(QAccessible::Value).contains(u"secret"_s));
        // A placeholder changed later renames the field.
        login->setPlaceholder(u"Эл. почта"_s);
        QCOMPARE(nameOf(login), u"Эл. почта"_s);
    }

    // No link joins label and switch, so the name has to come from their positions. Both start at
    // y = 20, while the other label begins at 80, below the first one's end at 51.
    void aSwitchIsACheckBoxNamedByItsRow()
    {
        QWidget host;
        host.resize(390, 200);
        auto* label = new QLabel(u"Уведомления"_s, &host);
        label->setGeometry(16, 20, 200, 31);
        auto* other = new QLabel(u"Другая строка"_s, &host);
        other->setGeometry(16, 80, 200, 31);
        auto* flip = new kit::Switch(&host);
        flip->move(320, 20);
        host.show();
        QAccessibleInterface* iface = accessible(flip);
        QCOMPARE(iface->role(), QAccessible::CheckBox);
        QCOMPARE(iface->text(QAccessible::Name), u"Уведомления"_s);
        QVERIFY(!iface->state().checked);
        // Switched through the accessibility action and not by a click, then checked on both
        // sides: the switch's own state and the state reported to assistive technologies.
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY(flip->isOn());
        QVERIFY(accessible(flip)->state().checked);
    }

    // A text can be cut in two ways: its owner passes a shortened text together with the full one,
    // or the label runs out of lines. An empty `whole` means that no separate full text exists.
    void aCutTextShowsWholeInItsToolTipAndName_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("shortened by its owner")
            << u"Шлагбаум у северн..."_s << u"Шлагбаум у северного въезда"_s << 2 << true;
        // A full text equal to the shown one is no cut, so no tool tip may appear.
        QTest::newRow("whole") << u"Шлагбаум"_s << u"Шлагбаум"_s << 2 << false;
        QTest::newRow("cut by its lines")
            << u"Очень длинный адрес, который не помещается в одну строку метки"_s << QString() << 1 << true;
    }

    void aCutTextShowsWholeInItsToolTipAndName()
    {
        QFETCH(QString, shown);
        QFETCH(QString, whole);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        QWidget host;
        auto* label = new kit::Label(&host);
        // At 160 pixels wide, the long address of the last row can't fit on its single line.
        label->setGeometry(0, 0, 160, 80);
        label->setNumberOfLines(lines);
        label->setText(shown);
        label->setFullText(whole);
        host.show();
        // With no separate full text, the shown text is itself the whole one, even when the label
        // can't display all of it.
        const QString expected = whole.isEmpty() ? shown : whole;
        QCOMPARE(label->isCut(), cut);
        QCOMPARE(label->toolTip(), cut ? expected : QString());
        QCOMPARE(nameOf(label), cut ? expected : shown);

        // Shown whole later: the tool tip goes.
        label->setText(expected);
        label->setNumberOfLines(0);
        label->resize(400, 200);
        QCOMPARE(label->toolTip(), QString());
        QCOMPARE(nameOf(label), expected);
    }

    void theLoadingOverlayReadsAsBusy()
    {
        QWidget host;
        host.resize(390, 400);
        host.show();
        kit::LoadingOverlay* overlay = kit::LoadingOverlay::show(&host);
        QAccessibleInterface* iface = accessible(overlay);
        QCOMPARE(iface->role(), QAccessible::ProgressBar);
        QCOMPARE(iface->text(QAccessible::Name), u"Загрузка"_s);
        // The busy state tells that work is going on without a measurable progress.
        QVERIFY(iface->state().busy);
        overlay->remove();
    }

    // Without a title the message becomes the name and the description stays empty, so the same
    // text isn't read out twice.
    void aMessageBoxIsAnnouncedWithItsText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("message box") << QString() << u"Шлагбаум недоступен"_s << u"Шлагбаум недоступен"_s << QString();
        // The angle brackets must come through literally; treated as markup, the word between them
        // would vanish from the name.
        QTest::newRow("alert") << u"Открыть доступ для <Ворота>"_s << u"Подтвердите"_s
                               << u"Открыть доступ для <Ворота>"_s << u"Подтвердите"_s;
    }

    void aMessageBoxIsAnnouncedWithItsText()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, name);
        QFETCH(QString, description);
        kit::ViewController screen;
        screen.resize(390, 844);
        screen.show();
        // Has to exist before present(), because a spy records only signals emitted after its
        // creation.
        QSignalSpy announced(&kit::Accessibility::shared(), &kit::Accessibility::announced);
        auto* box = new kit::AlertController(title, message);
        QVERIFY(screen.present(box, false));
        // Compared without waiting, so the announcement has to be made within present() itself,
        // and only once.
        QCOMPARE(announced.count(), 1);
        // The signal's first argument is the object to be read, which must be the box and not the
        // screen behind it.
        QCOMPARE(announced.first().first().value<QObject*>(), box);
        QAccessibleInterface* iface = accessible(box);
        QCOMPARE(iface->role(), QAccessible::AlertMessage);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
    }
};

// Widgets need a full QApplication, so the variant without a GUI wouldn't do here.
QTEST_MAIN(TestAccessibility)
#include "tst_Accessibility.moc"
