#pragma once

// Opening the profile editor as a user does: signed in, the barrier screen's profile answer in the
// stored visitor, "Личные данные" chosen in the menu. Typing in any script.
#include "ScreenHarness.h"

#include "barriers/ui/MainViewController.h"
#include "profile/StorageVisitor.h"
#include "profile/ui/VisitorEditorViewController.h"

#include <QtTest>

namespace EditorFixture {

inline const QString profileWay = QStringLiteral("profile");

// `save` answers the profile PATCH; every other profile request gets `profile`.
inline VisitorEditorViewController* open(ScreenHarness& app, const QJsonObject& profile,
                                         ScreenHarness::Handler save = {})
{
    ScreenHarness::storeSession(QStringLiteral("Мария"), QStringLiteral("uid-1"));
    app.on(profileWay, [profile, save](const TestHttpsServer::Request& r) {
        if (r.method == "PATCH" && save)
            return save(r);
        return ScreenHarness::envelope(profile);
    });
    if (!app.launch())
        return nullptr;
    if (!QTest::qWaitFor([&] {
            return app.topAs<MainViewController>() && !app.topAs<MainViewController>()->aView() &&
                   !StorageVisitor::shared().visitor()->email().isEmpty();
        }))
        return nullptr;
    if (!chooseMenuRow(app.topAs<MainViewController>(), 0))
        return nullptr;
    if (!QTest::qWaitFor([&] { return app.topAs<VisitorEditorViewController>(); }))
        return nullptr;
    return app.topAs<VisitorEditorViewController>();
}

// Types key by key, as a keyboard would (any script; a character outside the basic plane is one key).
inline void type(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

} // namespace EditorFixture
