#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What kestrova-cli was asked to do: the global options, the command and its operands.
class CommandLine {
public:
    enum class Command { none, help, signIn, signOut, profile, open, carNumberAdd, carNumberSet, carNumberDelete,
                         resetPassword, visits };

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

    static QString helpText();

private:
    bool fail(const QString& why);
    bool readCommand(const QStringList& words);
    bool readVisits(const QStringList& words);

    Command m_command = Command::none;
    QString m_error;
    bool m_json = false;
    QString m_configFile;
    QStringList m_operands;
    qint64 m_carNumberID = 0;
    VisitsOptions m_visits;
};
