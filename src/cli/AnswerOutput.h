#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

class Answer;
class CarNumber;
class Device;
class Guest;
class GuestRule;
class KestrovaException;
class Visit;
class Visitor;

// How kestrova-cli shows an answer: as one JSON object, and the records it holds.
class AnswerOutput {
public:
    AnswerOutput() = delete;

    // The exact class of the answer; "Answer" for the connector's plain failure answers.
    static QString className(const Answer& answer);
    // "answer", "status", "message", "code", "error_code", "timestamp" (null when absent), and the
    // records the answer read: "visitor", "carNumber", "barriers", "userName", "count" and "guests",
    // "guest", "guestRules" and "existRules", "rules", "rule".
    static QJsonObject json(const Answer& answer);
    // {"error": case name, "message": its text}.
    static QJsonObject json(const KestrovaException& error);

    static QJsonObject json(const Visitor& visitor);
    static QJsonObject json(const CarNumber& carNumber);
    static QJsonObject json(const Device& device);
    static QJsonObject json(const Guest& guest);
    static QJsonObject json(const GuestRule& rule);
    static QJsonArray json(const QList<std::shared_ptr<Guest>>& guests);
    static QJsonArray json(const QList<std::shared_ptr<GuestRule>>& rules);
    static QJsonObject json(const Visit& visit);

    // A text of an answer as a terminal may show it: every control character (C0, DEL, C1) is written as
    // "\xHH", so none reaches the terminal and an escape sequence stays visible text. Those in `keep`
    // are left as they are (the line feeds of text the program lays out itself).
    static QString shown(const QString& text, QStringView keep = {});
    // `object` as one line of compact JSON, exact: DEL and the C1 controls are written as \u escapes as
    // well (the C0 ones always are), so the line holds no control character at all.
    static QByteArray jsonLine(const QJsonObject& object);
};
