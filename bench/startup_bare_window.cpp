// The yardsticks of the start-up benchmark: a bare Qt Widgets window of the app's size with one
// text field, or with --empty a bare QWidget window alone; either quits as soon as it has drawn
// its first frame.
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace {

class QuitWhenDrawn : public QObject {
public:
    explicit QuitWhenDrawn(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == m_window) {
                m_done = true;
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(390, 844);
    if (!QCoreApplication::arguments().contains(QStringLiteral("--empty"))) {
        auto* field = new QLineEdit(&window);
        field->setPlaceholderText(QStringLiteral("Login"));
        field->setGeometry(24, 340, 342, 50);
    }
    QuitWhenDrawn quit(&window);
    window.show();
    return app.exec();
}
