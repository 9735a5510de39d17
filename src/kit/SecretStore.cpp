/*
 * Turns the asynchronous QtKeychain jobs into calls that return their result. read(), write() and
 * remove() each pass a function to KeychainThread::run(), which queues it to the store's thread
 * and blocks until the job's finished signal fills a shared promise. The thread is started on
 * first use and stopped as the application object is destroyed. statusOf() narrows the job errors
 * to three statuses, which write() and remove() adjust further.
 */
#include "kit/SecretStore.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <future>
#include <qt6keychain/keychain.h>

namespace kit {

namespace {

const QString kService = QStringLiteral("Kestrova");

// QtKeychain's jobs are asynchronous and answer on the event loop of the thread that started them;
// they run on a thread of the store's own, and the caller waits, so no caller's event loop (the
// screens' or the network thread's) is entered again while the desktop's store answers.
class KeychainThread {
public:
    static KeychainThread& instance()
    {
        // Not deleted at exit, so the post routine can reach it whatever the order in which
        // statics are destroyed.
        static KeychainThread* thread = new KeychainThread;
        return *thread;
    }

    // Runs make() on the thread; make builds a job whose finished() gives the answer.
    template <class Result, class Make> Result run(Make make)
    {
        // Shared because std::promise cannot be copied, while the functions that carry it to the
        // job are.
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> answer = promise->get_future();
        QObject* context = start();
        // Without an application object no thread is started, and Result{} reads as unavailable;
        // for a bare Status this holds because that enumerator comes first and so has the value 0.
        if (!context)
            return Result{};
        QMetaObject::invokeMethod(
            context, [make, promise] { make(promise); }, Qt::QueuedConnection);
        // Blocks the caller, so run() must not be called on the store's own thread, which would
        // then wait for itself.
        return answer.get();
    }

private:
    QObject* start()
    {
        QMutexLocker lock(&m_mutex);
        if (!QCoreApplication::instance())
            return nullptr;
        if (!m_thread) {
            m_thread = new QThread;
            m_thread->setObjectName(QStringLiteral("secret store"));
            m_context = new QObject;
            // Functions queued to this object run on the thread it lives in, which is what brings
            // the jobs there.
            m_context->moveToThread(m_thread);
            QObject::connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
            m_thread->start();
            // Stopped before the application object goes, while its thread can still be joined.
            qAddPostRoutine([] { instance().stop(); });
        }
        return m_context;
    }

    void stop()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_thread)
            return;
        // The loop is told to quit and the thread is joined before the delete, as a running
        // QThread must not be destroyed.
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        m_context = nullptr;
    }

    QMutex m_mutex;
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;
};

SecretStore::Status statusOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return SecretStore::Status::ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Status::notFound;
    default:
        return SecretStore::Status::unavailable;
    }
}

// Exists because the constructor of SecretStore is protected; the behaviour is all in the base
// class.
class DesktopSecretStore : public SecretStore {};

} // namespace

SecretStore& SecretStore::standard()
{
    static DesktopSecretStore* store = new DesktopSecretStore;
    return *store;
}

SecretStore::Secret SecretStore::read(const QString& key)
{
    return KeychainThread::instance().run<Secret>([key](std::shared_ptr<std::promise<Secret>> promise) {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [promise](QKeychain::Job* done) {
            const Status status = statusOf(*done);
            const QString text =
                status == Status::ok ? static_cast<QKeychain::ReadPasswordJob*>(done)->textData() : QString();
            promise->set_value(Secret{status, text});
        });
        job->start();
    });
}

SecretStore::Status SecretStore::write(const QString& key, const QString& text)
{
    const Status status =
        KeychainThread::instance().run<Status>([key, text](std::shared_ptr<std::promise<Status>> promise) {
            auto* job = new QKeychain::WritePasswordJob(kService);
            job->setKey(key);
            job->setTextData(text);
            QObject::connect(job, &QKeychain::Job::finished,
                             [promise](QKeychain::Job* done) { promise->set_value(statusOf(*done)); });
            job->start();
        });
    // A missing entry has no meaning as the outcome of a write, so it is reported as the same
    // failure as a store that did not answer.
    return status == Status::notFound ? Status::unavailable : status;
}

SecretStore::Status SecretStore::remove(const QString& key)
{
    const Status status = KeychainThread::instance().run<Status>([key](std::shared_ptr<std::promise<Status>> promise) {
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished,
                         [promise](QKeychain::Job* done) { promise->set_value(statusOf(*done)); });
        job->start();
    });
    return status == Status::notFound ? Status::ok : status;
}

} // namespace kit
