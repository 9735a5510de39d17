#pragma once

// Shared by the tests of records and requests: what a response looks like to an answer's parser, the
// session, the outcome of a local check, and the process-wide setup.

#include "kit/UrlSession.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class Question;
class TestSigningKey;

// A response head as the URL session hands it over.
kit::HttpResponse http(int status = 200);
// The JSON object of a text; an empty object when it is not one.
QJsonObject parseObject(const QByteArray& text);
// Sets the session in memory (nothing is stored).
void setSession(const QString& uid, const QString& name = QStringLiteral("Тест"));
// The case the question's check throws, or -1 when it passes.
int checkResult(const Question& question);
// Lets the work posted to the main thread run.
void runPosted();

// Call first in initTestCase(): user defaults in a folder of their own for the whole process (before
// anything reads them), and `key` as the service's public key.
void prepareRecordTests(const TestSigningKey& key);
// Call in init(): no session, and the configuration as prepareRecordTests() left it (a test that points
// it at a server of its own cannot leave that to the next one, also when it fails half-way).
void resetRecordTest(const TestSigningKey& key);
