#pragma once

#include "kit/ui/ViewController.h"

#include <QString>

#include <functional>

class QLabel;

namespace kit {
class Button;
} // namespace kit

// What the window shows when the app has no configuration it can use: what is missing, and a button
// that lets the user choose a configuration file. The chosen file is checked as --config is checked,
// copied to the user's configuration folder (owner-only) and used; then `configured` is emitted.
class FirstStartViewController : public kit::ViewController {
    Q_OBJECT
public:
    // Asks the user for a file; an empty text when the choice was cancelled.
    using FileChooser = std::function<QString(QWidget* parent)>;

    explicit FirstStartViewController(const QString& problem, QWidget* parent = nullptr);

    // The file dialog by default; tests give their own.
    static void setFileChooser(FileChooser chooser);

    QLabel* lblProblem() const { return m_lblProblem; }
    kit::Button* btnChooseConfiguration() const { return m_btnChoose; }

    // Asks for a file and installs it.
    void chooseConfiguration();

Q_SIGNALS:
    void configured();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitTexts();

    QLabel* m_lblHeading;
    QLabel* m_lblProblem;
    QLabel* m_lblExplanation;
    kit::Button* m_btnChoose;
};
