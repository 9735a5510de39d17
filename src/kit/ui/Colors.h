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

    // The app's own colours.
    static QColor brandBlue() { return QColor::fromRgbF(0.18413597f, 0.4987284f, 0.9307379f, 1.0f); }
    // Titles and bar buttons on the brand blue navigation bar.
    static QColor onBrandBlue() { return QColor::fromRgbF(1.0f, 0.99997437f, 0.9999913f, 1.0f); }
    static QColor text() { return QColor(28, 28, 30); } // headings, names, what is typed
    static QColor fieldBackground() { return QColor(246, 247, 250); }
    static QColor fieldBorder() { return QColor(209, 213, 221); }
    static QColor chipBackground() { return white(0.9411765); }
    static QColor alertBackground() { return QColor(246, 246, 246); } // an alert box, under a message box
    static QColor inactiveCard() { return white(0.5, 0.2); }          // a barrier that cannot be opened

    static QColor withAlpha(QColor color, qreal alpha);
};

} // namespace kit
