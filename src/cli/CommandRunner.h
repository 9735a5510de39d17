#pragma once

#include "cli/CommandLine.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

class Answer;
class KestrovaException;
class Question;
class Visitor;

// Runs one kestrova-cli command over the shared connector and prints its outcome; the exit
// status is 0 for an answer with status true, 1 for a refusal or a failed exchange, 2 when a
// local check stopped the request, 64 for a usage error.
class CommandRunner {
public:
    enum ExitCode { success = 0, refused = 1, checkFailed = 2, usageError = 64 };

    // Needs a QCoreApplication; the arguments include the program name.
    static int main(const QStringList& arguments);

    explicit CommandRunner(const CommandLine& commandLine);
    int run();

private:
    int signIn();
    int signOut();
    int profile();
    int open();
    int carNumberAdd();
    int carNumberSet();
    int carNumberDelete();
    int resetPassword();

    // Sends the question and waits for its answer, handed back on this (the main) thread.
    static std::shared_ptr<Answer> exchange(std::shared_ptr<Question> question);
    // Checks (when asked) and sends the question, then prints the answer: the success text for an
    // answer of the expected class with status true, its message for one with status false, and
    // otherText for any other answer.
    template <class A>
    int ask(std::shared_ptr<Question> question, bool check, const std::function<QString(const A&)>& successText,
            const QString& otherText);
    int report(const std::shared_ptr<Answer>& answer, bool expectedClass, const QString& successText,
               const QString& otherText);
    int refuse(const KestrovaException& error);
    int refuse(const QString& errorName, const QString& message);

    static QString profileText(const Visitor& visitor);
    void print(const QString& text) const;
    void printJson(const QJsonObject& object) const;

    CommandLine m_line;
};
