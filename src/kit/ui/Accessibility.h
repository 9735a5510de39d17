#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace kit {

// What assistive technologies learn of the kit's views: the roles of screens, cells, menu rows,
// alerts and loading overlays (installed once, by the kit's views), the names of image-only
// buttons by their picture, and announcements.
class Accessibility : public QObject {
    Q_OBJECT
public:
    static Accessibility& shared();
    // Installs the kit's accessibility interfaces; later calls do nothing.
    static void install();

    // What a button showing only the picture `imageName` does ("ic_menu": "Меню"); empty when
    // the picture is not known.
    static QString nameForImage(const QString& imageName);
    static void setNameForImage(const QString& imageName, const QString& name);

    // The texts of the labels under `view`, in reading order, joined by ", ".
    static QString textOf(const QWidget* view);

    // Tells assistive technologies that `object` (a message box) must be read out now.
    static void announce(QObject* object);

Q_SIGNALS:
    // Sent for each announcement, after the accessibility event has gone out.
    void announced(QObject* object);

private:
    using QObject::QObject;
};

} // namespace kit
