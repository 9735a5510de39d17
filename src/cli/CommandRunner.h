#pragma once

#include "cli/CommandLine.h"
#include "exchange/Exchange.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class Guest;
class GuestRule;
class GetGuestsAnswer;
class Visit;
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
    int profileSet();
    int passwordChange();
    int guests();
    int guestAdd();
    int guestSet();
    int guestDelete();
    int rules();
    int ruleAdd();
    int ruleDelete();
    int visits();
    // Saves the photographs of the visits into the folder; false when the folder cannot be used.
    bool savePhotos(const QList<std::shared_ptr<Visit>>& visits, QHash<const Visit*, QString>& files) const;

    // Checks (when asked) and sends the question, and waits for its outcome on this (the main) thread;
    // otherText is what an answer of another class than A comes to.
    template <class A>
    static Outcome<A> exchange(std::shared_ptr<Question> question, Exchange::Check check, const QString& otherText);
    // The same for a question whose building may throw (the rule creation checks itself when built).
    template <class A>
    static Outcome<A> exchange(const Exchange::Build& build, Exchange::Check check, const QString& otherText);
    // exchange(), then report().
    template <class A>
    int ask(std::shared_ptr<Question> question, Exchange::Check check,
            const std::function<QString(const A&)>& successText, const QString& otherText);
    // Prints the outcome (successText for an accepted answer, the outcome's message otherwise, the answer
    // itself with --json) and returns the exit status.
    template <class A> int report(const Outcome<A>& outcome, const std::function<QString(const A&)>& successText);
    int refuse(const KestrovaException& error);
    int refuse(const QString& errorName, const QString& message);

    static QString profileText(const Visitor& visitor);
    // One page of the guest list, as the list screen asks for it.
    static Outcome<GetGuestsAnswer> guestPage(qint64 page);
    static QString guestLine(const Guest& guest);
    static QString ruleLine(const GuestRule& rule);
    void print(const QString& text) const;
    void printJson(const QJsonObject& object) const;

    CommandLine m_line;
};
