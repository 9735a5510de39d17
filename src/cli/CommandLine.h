#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// What kestrova-cli was asked to do: the global options, the command and its operands.
class CommandLine {
public:
    enum class Command {
        none,
        help,
        version,
        signIn,
        signOut,
        profile,
        open,
        carNumberAdd,
        carNumberSet,
        carNumberDelete,
        resetPassword,
        guests,
        guestAdd,
        guestSet,
        guestDelete,
        rules,
        ruleAdd,
        ruleDelete,
        profileSet,
        passwordChange,
        visits
    };

    // The journal export's options.
    struct VisitsOptions {
        enum class Format { table, csv, json };
        std::optional<QDate> from;
        std::optional<QDate> to;
        QList<qint64> deviceIDs;
        std::optional<bool> directionOut; // true: exits, false: entries, none: both
        QString source;                   // "app", "barrier" or empty for both
        qint64 limit = 20;
        bool all = false;
        Format format = Format::table;
        QString photoDir;
        bool bom = false; // CSV only: a UTF-8 byte order mark first, for spreadsheets that need it
    };

    // Reads the arguments (the first is the program). On a usage error command() is none and
    // error() says why.
    explicit CommandLine(const QStringList& arguments);

    Command command() const { return m_command; }
    QString error() const { return m_error; }
    bool json() const { return m_json; }
    // The configuration file named with --config, or empty.
    QString configFile() const { return m_configFile; }
    // The operands after the command (after "add", "set" or "delete" for car-number).
    QStringList operands() const { return m_operands; }
    // The car-number identifier of set and delete.
    qint64 carNumberID() const { return m_carNumberID; }
    const VisitsOptions& visits() const { return m_visits; }
    // The guest identifier of the guest and rule commands, and the rule identifier of rule delete.
    qint64 guestID() const { return m_guestID; }
    qint64 ruleID() const { return m_ruleID; }
    // The last value of an option given after the command ("name" for --name), or none.
    std::optional<QString> option(const QString& name) const;
    // Every value of a repeatable option, in the order given.
    QStringList options(const QString& name) const;
    // An option without a value ("all" for --all) was given.
    bool flag(const QString& name) const;

    static QString helpText();

private:
    bool fail(const QString& why);
    bool readCommand(const QStringList& words);
    bool readVisits(const QStringList& words);
    // Splits the words after a command into operands and options: "--NAME VALUE" or "--NAME=VALUE" for
    // the names in `valued`, "--NAME" for those in `flags`; "--" ends the options.
    bool readOptions(const QStringList& words, const QStringList& valued, const QStringList& flags);
    bool readGuests(const QStringList& words);
    bool readGuestCommand(QStringList words);
    bool readRuleCommand(QStringList words);
    bool readIdentifier(const QString& text, qint64& into, const QString& what);

    Command m_command = Command::none;
    QString m_error;
    bool m_json = false;
    QString m_configFile;
    QStringList m_operands;
    qint64 m_carNumberID = 0;
    VisitsOptions m_visits;
    qint64 m_guestID = 0;
    qint64 m_ruleID = 0;
    QList<QPair<QString, QString>> m_options;
};
