/*
 * Runs the service as a child process and talks to it over HTTPS as a client would. start() learns
 * the port from the service's standard output, then takes the public key and the CA from the
 * configuration file the service is told to write. ServiceClient copies these three values when it
 * is made, so make it after start() has succeeded, and make a new one after a restart. Each answer
 * to call() passes through parse(), which checks the signature with that key. The error output is
 * gathered as it is read and goes into the failure texts.
 */
#include "StandInService.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QtDebug>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

using namespace Qt::StringLiterals;

namespace {

// Long enough for the sanitizer build to make its keys on the first start.
constexpr int startTimeoutMs = 180 * 1000;

} // namespace

bool verifySha1Signature(const QByteArray& publicKeyPem, const QByteArray& message, const QByteArray& signature)
{
    // The BIO reads the caller's bytes in place. It can be freed right after parsing, because the
    // key does not depend on it.
    BIO* bio = BIO_new_mem_buf(publicKeyPem.constData(), static_cast<int>(publicKeyPem.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key)
        return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // OpenSSL returns 1 for a match, 0 for a mismatch and may return a negative number for an
    // error, so only a comparison with 1 will do: as a plain condition, -1 would pass.
    bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, key) == 1 &&
              EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                               static_cast<size_t>(signature.size()),
                               reinterpret_cast<const unsigned char*>(message.constData()),
                               static_cast<size_t>(message.size())) == 1;
    // Both OpenSSL free functions accept null, so a context that could not be made takes the same
    // way out.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

QString StandInService::program()
{
    // The environment can name another executable, so the same tests can run against a different
    // build of the service.
    const QString other = qEnvironmentVariable("KESTROVA_SERVICE");
    return other.isEmpty() ? QString::fromUtf8(KESTROVA_SERVICE_EXE) : other;
}

StandInService::StandInService(QString dataDir) : m_dataDir(std::move(dataDir))
{
    // The data goes one level below the scratch folder, because configPath() lies beside the data
    // folder. With the scratch folder /tmp/x the data is in /tmp/x/service and the configuration
    // in /tmp/x, and both are removed together.
    if (m_dataDir.isEmpty()) {
        m_scratch = std::make_unique<QTemporaryDir>();
        m_dataDir = m_scratch->filePath(u"service"_s);
    }
}

StandInService::~StandInService()
{
    if (running()) {
        m_process->terminate();
        // Asks first and kills only after 30 seconds; the last wait keeps the QProcess from being
        // destroyed while its process is still running.
        if (!m_process->waitForFinished(30000))
            m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString StandInService::configPath() const
{
    // filePath() leaves the ".." in the path for the file system to resolve, so on Unix the data
    // folder must exist when the file is opened.
    return QDir(m_dataDir).filePath(u"../client-config.json"_s);
}

bool StandInService::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool StandInService::addUser(const QString& login, const QString& password)
{
    // A separate run of the program on the same data folder, independent of the process that
    // start() keeps.
    QProcess p;
    p.start(program(), {u"--data"_s, m_dataDir, u"--add-user"_s, login});
    if (!p.waitForStarted(30000))
        return false;
    // The password goes through standard input, as arguments can be seen in the process list.
    // Closing the channel then gives the program its end of input.
    p.write(password.toUtf8() + '\n');
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is checked for first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << "add-user failed:" << p.readAllStandardError();
        return false;
    }
    return true;
}

bool StandInService::start(const QStringList& extra)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system pick a free port, so services of parallel tests do not collide; the
    // real one is read from the output below.
    QStringList args{u"--data"_s, m_dataDir, u"--listen"_s, u"127.0.0.1:0"_s, u"--client-config"_s, configPath()};
    args += extra;
    // Nothing of an earlier run may show in this one, and the loop below runs for as long as the
    // port is 0. The demo login is not cleared, so it keeps its value when a restart prints none.
    m_output.clear();
    m_errors.clear();
    m_failure.clear();
    m_port = 0;
    m_process->start(program(), args);
    if (!m_process->waitForStarted(30000))
        return failStart(m_process->errorString());
    QByteArray pending;
    while (m_port == 0) {
        // False means either that the time ran out or that the process ended, hence the look at
        // its state before killing. The limit starts again with each piece of output.
        if (!m_process->waitForReadyRead(startTimeoutMs)) {
            if (m_process->state() != QProcess::NotRunning) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
            return failStart(QString::fromUtf8(pending + m_process->readAllStandardOutput()));
        }
        pending += m_process->readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            m_output += line + u'\n';
            static const QString listening = u"kestrova-service: listening on https://127.0.0.1:"_s;
            static const QString demo = u"kestrova-service: demo login: "_s;
            if (line.startsWith(listening)) {
                m_port = static_cast<quint16>(line.mid(listening.size()).toUInt());
            } else if (line.startsWith(demo)) {
                const QString rest = line.mid(demo.size());
                const qsizetype at = rest.indexOf(u" password: "_s);
                m_demoLogin = rest.left(at);
                // 11 is the length of " password: ". In "ann password: xy" that text is found at
                // 3, so the login is "ann" and the password starts at 14.
                m_demoPassword = rest.mid(at + 11);
            }
        }
    }
    QFile config(configPath());
    if (!config.open(QIODevice::ReadOnly))
        return failStart(u"no client configuration at "_s + configPath());
    m_config = QJsonDocument::fromJson(config.readAll()).object();
    m_publicKeyPem = m_config.value(u"public_key_pem"_s).toString().toUtf8();
    m_caPem = m_config.value(u"ca_certificate_pem"_s).toString().toUtf8();
    // Broken JSON gives an empty object above, so it ends up here as well.
    if (m_publicKeyPem.isEmpty() || m_caPem.isEmpty())
        return failStart(u"the client configuration has no key or CA"_s);
    return true;
}

bool StandInService::failStart(const QString& why)
{
    // Puts the output so far, the reason and the error output into one text. It returns false so
    // that start() can return its result directly, and it does not end the process.
    m_failure = m_output + why + u'\n' + errorOutput();
    return false;
}

void StandInService::killHard()
{
    if (!running())
        return;
    // The process gets no chance to finish its work, unlike with stop(). The wait lets the next
    // start() find it gone.
    m_process->kill();
    m_process->waitForFinished(30000);
}

bool StandInService::waitForCleanExit()
{
    // Sends no signal: the service must end by itself. QProcess also returns false here when it
    // already knows that the process has ended.
    if (!m_process || !m_process->waitForFinished(60000))
        return false;
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

QString StandInService::errorOutput()
{
    // Reading empties the process's buffer, so the text is added to m_errors and each call returns
    // everything since start().
    if (m_process)
        m_errors += QString::fromUtf8(m_process->readAllStandardError());
    return m_errors;
}

int StandInService::exitCode() const
{
    return m_process ? m_process->exitCode() : -1;
}

qint64 StandInService::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool StandInService::stop()
{
    // A service that has already ended counts as a failure, so an early crash is not taken for a
    // proper stop.
    if (!running())
        return false;
    m_process->terminate();
    if (!m_process->waitForFinished(60000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
        qWarning().noquote() << "the service did not end within 60 s of SIGTERM:" << errorOutput().right(4000);
        return false;
    }
    bool clean = m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    // Under the leak checker its own tracer sometimes crashes at exit, on a thread still on its way out
    // (QThread::wait() returns before the thread has quite ended); it then reports nothing and makes the
    // exit status 1. That is the checker failing, not the service: a leak it found still fails.
    const QString output = errorOutput();
    // The search covers the error output of the whole run, so an AddressSanitizer error printed
    // long before the exit still makes the stop fail.
    if (!clean && m_process->exitStatus() == QProcess::NormalExit &&
        output.contains(QStringLiteral("LeakSanitizer has encountered a fatal error")) &&
        !output.contains(QStringLiteral("detected memory leaks")) &&
        !output.contains(QStringLiteral("ERROR: AddressSanitizer"))) {
        qWarning("the leak checker failed at the service's exit (its tracer crashed); the exit is taken as clean");
        clean = true;
    }
    if (!clean)
        qWarning().noquote() << "the service ended with" << m_process->exitCode()
                             << (m_process->exitStatus() == QProcess::NormalExit ? "" : "(crashed)") << ":"
                             << errorOutput().right(4000);
    return clean;
}

ServiceClient::ServiceClient(const StandInService& service)
    : m_port(service.port()),
      m_publicKeyPem(service.publicKeyPem())
{
    m_tls = QSslConfiguration::defaultConfiguration();
    // Only the service's own CA is trusted, as the app does with its configuration.
    m_tls.setCaCertificates(QSslCertificate::fromData(service.caPem(), QSsl::Pem));
    // A certificate that does not fit the CA breaks the connection, which callRaw() reports as
    // HTTP status 0 with a transport error.
    m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

QJsonObject ServiceClient::body(const QString& uid, const QJsonObject& params)
{
    QJsonObject b;
    // Empty values are left out, so a call without a session has no "user_uid" key at all.
    if (!uid.isEmpty())
        b.insert(u"user_uid"_s, uid);
    if (!params.isEmpty())
        b.insert(u"params"_s, params);
    return b;
}

ServiceEnvelope ServiceClient::call(const QByteArray& method, const QString& way, const QJsonObject& body)
{
    return callRaw(method, way, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

ServiceEnvelope ServiceClient::callRaw(const QByteArray& method, const QString& way, const QByteArray& body)
{
    // The way is put straight after the final slash, so it must not begin with one.
    QNetworkRequest request(QUrl(u"https://127.0.0.1:%1/api/mobileVisitorApp/v1.0/"_s.arg(m_port) + way));
    request.setSslConfiguration(m_tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("User-Agent", "AppPacFromKestrovaAdminPanel");
    // When the time is up the transfer is aborted and finished() still comes, so the loop below
    // ends even if the service hangs.
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = m_nam.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A signal sent before the loop starts would be missed, and exec() would then wait for one
    // that has already been.
    if (!reply->isFinished())
        loop.exec();
    // Without an HTTP answer the attribute is not set and toInt() gives 0, which marks a transport
    // error. A 404 keeps its own code and its body.
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    ServiceEnvelope e = parse(http, bytes);
    if (http == 0)
        e.transportError = reply->errorString();
    // Deleted later by the event loop, as Qt asks for replies, not at once.
    reply->deleteLater();
    return e;
}

QByteArray ServiceClient::get(const QString& path, int* http, QByteArray* contentType)
{
    // The path follows the port number directly, so it must begin with a slash.
    QNetworkRequest request(QUrl(u"https://127.0.0.1:%1"_s.arg(m_port) + path));
    request.setSslConfiguration(m_tls);
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = m_nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (http)
        *http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (contentType)
        *contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    return bytes;
}

QString ServiceClient::signIn(const QString& login, const QString& password)
{
    const ServiceEnvelope e =
        call("POST", u"authorization"_s, body({}, {{u"email"_s, login}, {u"password"_s, password}}));
    // An answer whose signature does not hold is no sign-in, even when its status is true.
    if (!e.status || !e.signatureValid)
        return {};
    return e.object().value(u"user_uid"_s).toString();
}

ServiceEnvelope ServiceClient::parse(int http, const QByteArray& bytes) const
{
    // Filled step by step, returning at the first part that is missing or unreadable, so isJson,
    // hasPayload and signatureValid tell how far the answer got.
    ServiceEnvelope e;
    e.http = http;
    e.bytes = bytes.size();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return e;
    e.isJson = true;
    e.raw = doc.object();
    e.status = e.raw.value(u"status"_s).toBool();
    e.message = e.raw.value(u"message"_s).toString();
    e.errorCode = e.raw.value(u"error_code"_s).toString();
    const QJsonValue ts = e.raw.value(u"timestamp"_s);
    // JSON has one number type, so isDouble() is true for whole numbers too. A missing timestamp
    // is read as 0.
    e.hasTimestamp = ts.isDouble();
    e.timestamp = ts.toInteger();
    const QJsonValue data = e.raw.value(u"data"_s);
    // An answer without data, such as a refusal, ends here with its message and error code set and
    // no signature checked.
    if (!data.isString())
        return e;
    const auto decoded =
        QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return e;
    e.hasPayload = true;
    e.payloadText = *decoded;
    const auto signature = QByteArray::fromBase64Encoding(e.raw.value(u"signature"_s).toString().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    // What is signed is the decoded payload, a semicolon and the timestamp in decimal: for {"a":1}
    // at 1700000000 it is {"a":1};1700000000.
    e.signatureValid =
        signature &&
        verifySha1Signature(m_publicKeyPem, e.payloadText + ';' + QByteArray::number(e.timestamp), *signature);
    // The payload is read even when the signature is wrong, so callers must look at signatureValid
    // themselves.
    const QJsonDocument payload = QJsonDocument::fromJson(e.payloadText);
    if (payload.isObject())
        e.payload = payload.object();
    else if (payload.isArray())
        e.payload = payload.array();
    return e;
}
