#pragma once

#include <QColor>

namespace kit {

// The platform's named colours (light appearance), as values.
class Colors {
public:
    static QColor white(qreal white = 1.0, qreal alpha = 1.0); // a grey of the given whiteness
    static QColor black() { return white(0.0); }
    static QColor lightGray() { return white(2.0 / 3.0); } // white 0.667
    static QColor darkGray() { return white(1.0 / 3.0); }  // white 0.333
    static QColor gray() { return white(0.5); }
    static QColor clear() { return QColor(0, 0, 0, 0); }
    static QColor systemGreen() { return QColor(52, 199, 89); }
    static QColor systemBlue() { return QColor(0, 122, 255); }
    static QColor systemRed() { return QColor(255, 59, 48); }
    static QColor separator() { return QColor(60, 60, 67, 73); } // thin hairlines of bars and lists
    static QColor groupedBackground() { return QColor(242, 242, 247); }

    static QColor withAlpha(QColor color, qreal alpha);
};

} // namespace kit
