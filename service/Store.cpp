#include "Store.h"

#include "Random.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void raise(const QString& what, const QSqlError& error)
{
    throw StoreError(QString(what + u": "_s + error.text()).toStdString());
}

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The text guests are searched and sorted by: "Anna" with "AB12" becomes "anna", a newline,
// "ab12". The newline keeps a search such as "naab" from matching across the end of the name and
// the start of the number. addGuest and setGuest must both write it, or a guest is found under old
// values.
QString searchText(const QString& name, const QString& carNumber)
{
    return name.toCaseFolded() + u'\n' + carNumber.toCaseFolded();
}

} // namespace

// Prepared statements of one connection, kept by their SQL text. A statement still in use (a query run
// while another of the same text is being read) gets a fresh one of its own.
class Store::Statements {
public:
    explicit Statements(QString connection) : m_connection(std::move(connection)) {}

    // `busy` is true while a Query holds the entry; only that Query's destructor sets it back.
    struct Entry {
        QSqlQuery query;
        bool busy = false;
    };

    // Hands out the cached statement for this exact text, preparing it on first use. Null means
    // the statement is already held, and the caller must prepare one for itself. Nothing is
    // evicted, so SQL texts must come from a fixed set, with changing values bound and not written
    // into the text.
    Entry* take(const QString& sql)
    {
        auto it = m_cache.find(sql);
        if (it == m_cache.end()) {
            // `false` only looks the connection up and does not open it if it is closed.
            auto entry = std::make_unique<Entry>(Entry{QSqlQuery(QSqlDatabase::database(m_connection, false))});
            // Forward-only lets Qt pass rows through without keeping them; it has to be set before
            // the statement runs.
            entry->query.setForwardOnly(true);
            if (!entry->query.prepare(sql))
                raise(u"prepare"_s, entry->query.lastError());
            // Stored only after prepare has succeeded, so a failed text leaves no entry and the
            // next call tries again.
            it = m_cache.emplace(sql, std::move(entry)).first;
        }
        if (it->second->busy)
            return nullptr;
        it->second->busy = true;
        return it->second.get();
    }
    QString connection() const { return m_connection; }
    // Destroys the entries that take() handed out, so no Query may be alive at this point.
    void clear() { m_cache.clear(); }
    int size() const { return int(m_cache.size()); }

private:
    QString m_connection;
    std::unordered_map<QString, std::unique_ptr<Entry>> m_cache;
};

namespace {

// One use of a statement, from binding to reading. It holds either a borrowed cache entry or its
// own statement, and q() hides which. Values read with `value`, `text` or `integer` belong to the
// current row, so next() must have returned true first.
class Query {
public:
    Query(Store::Statements& statements, const QString& sql) : m_entry(statements.take(sql))
    {
        // The cached statement is being read further up the call chain; running it again would
        // reset that reader, so a separate one is prepared and dropped with this object.
        if (!m_entry) {
            m_own = QSqlQuery(QSqlDatabase::database(statements.connection(), false));
            m_own.setForwardOnly(true);
            if (!m_own.prepare(sql))
                raise(u"prepare"_s, m_own.lastError());
        }
    }
    ~Query()
    {
        // Reset, so the statement holds no read snapshot while it waits in the cache.
        q().finish();
        // Released only after finish(), so the next holder gets a statement that is already reset.
        if (m_entry)
            m_entry->busy = false;
    }
    // A copy would give the same entry back twice, the first time while the other copy still used
    // it.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Binds by position: the first call fills the first question mark, the second call the next.
    // Running the query restarts the count, which is why a cached statement can be bound afresh on
    // its next use.
    Query& bind(const QVariant& v)
    {
        // A null QString would be stored as SQL NULL; texts are never NULL here.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q().addBindValue(u""_s);
        else
            q().addBindValue(v);
        return *this;
    }
    // The explicit way to store NULL, needed because bind() turns a null QString into an empty
    // text.
    Query& bindNull()
    {
        q().addBindValue(QVariant(QMetaType(QMetaType::QString)));
        return *this;
    }
    // Returns the object, so a write can be bound and run as one expression on a temporary, whose
    // destructor frees the statement at the end of that expression.
    Query& run()
    {
        if (!q().exec())
            raise(u"query"_s, q().lastError());
        return *this;
    }
    bool next() { return q().next(); }
    QVariant value(int i) const { return q().value(i); }
    QString text(int i) const { return q().value(i).toString(); }
    qint64 integer(int i) const { return q().value(i).toLongLong(); }
    qint64 lastId() const { return q().lastInsertId().toLongLong(); }
    int affected() const { return q().numRowsAffected(); }

private:
    QSqlQuery& q() const { return m_entry ? m_entry->query : m_own; }

    // Borrowed from the cache, not owned; null means `m_own` is in use.
    Store::Statements::Entry* m_entry;
    // Mutable because q() is const, so that the reading methods can be const, yet hands out a
    // reference that can be changed.
    mutable QSqlQuery m_own;
};

// Run one by one in this order, since an index can only be prepared once its table exists. A
// database already at version 1 or later skips this list, so a change made here reaches new
// databases only. NOCASE on `login` ignores the case of ASCII letters, for uniqueness and for
// lookup alike. A device that has visits cannot be deleted, as that reference has no cascade,
// while a rule's device_id refers to nothing and outlives the device.
const char* const schemaV1[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE users("
    " id INTEGER PRIMARY KEY,"
    " uid TEXT NOT NULL UNIQUE,"
    " login TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " name TEXT NOT NULL DEFAULT '',"
    " phone TEXT NOT NULL DEFAULT '',"
    " email TEXT NOT NULL DEFAULT '',"
    " password_salt BLOB NOT NULL,"
    " password_hash BLOB NOT NULL,"
    " password_iterations INTEGER NOT NULL,"
    " created_at INTEGER NOT NULL)",
    "CREATE TABLE devices("
    " id INTEGER PRIMARY KEY,"
    " uid TEXT NOT NULL UNIQUE,"
    " kind TEXT NOT NULL DEFAULT 'barriers',"
    " name TEXT NOT NULL,"
    " address TEXT NOT NULL DEFAULT '',"
    " is_active INTEGER NOT NULL DEFAULT 1,"
    " direction_out INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE user_devices("
    " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " device_id INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY(user_id, device_id))",
    "CREATE TABLE car_numbers("
    " id INTEGER PRIMARY KEY,"
    " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " number TEXT NOT NULL,"
    " created_at INTEGER NOT NULL)",
    "CREATE INDEX car_numbers_user ON car_numbers(user_id, id)",
    "CREATE TABLE guests("
    " id INTEGER PRIMARY KEY,"
    " uid TEXT NOT NULL UNIQUE,"
    " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " car_number TEXT NOT NULL,"
    " search_text TEXT NOT NULL,"
    " is_deleted INTEGER NOT NULL DEFAULT 0,"
    " created_at INTEGER NOT NULL,"
    " updated_at INTEGER NOT NULL)",
    "CREATE INDEX guests_user ON guests(user_id, is_deleted, search_text, id)",
    "CREATE TABLE rules("
    " id INTEGER PRIMARY KEY,"
    " guest_id INTEGER NOT NULL REFERENCES guests(id) ON DELETE CASCADE,"
    " creator_type TEXT NOT NULL,"
    " creator_id INTEGER NOT NULL,"
    " date_from TEXT NOT NULL,"
    " time_from TEXT NOT NULL,"
    " date_to TEXT NOT NULL,"
    " time_to TEXT NOT NULL,"
    " comment TEXT NOT NULL,"
    " created_at INTEGER NOT NULL)",
    "CREATE INDEX rules_guest ON rules(guest_id, id)",
    // Barrier names are copied when the rule is made, so a rule shows what the user chose.
    "CREATE TABLE rule_devices("
    " rule_id INTEGER NOT NULL REFERENCES rules(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL,"
    " device_id INTEGER NOT NULL,"
    " device_name TEXT NOT NULL,"
    " PRIMARY KEY(rule_id, position))",
    "CREATE TABLE visits("
    " id INTEGER PRIMARY KEY,"
    " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " device_id INTEGER NOT NULL REFERENCES devices(id),"
    " date INTEGER NOT NULL,"
    " direction_out INTEGER NOT NULL,"
    " source TEXT NOT NULL,"
    " car_number TEXT NOT NULL DEFAULT '',"
    " visitor_name TEXT NOT NULL DEFAULT '',"
    " department_id INTEGER NOT NULL DEFAULT 0,"
    " department_name TEXT NOT NULL DEFAULT '',"
    " photo TEXT)",
    "CREATE INDEX visits_user_date ON visits(user_id, date, id)",
    "CREATE UNIQUE INDEX visits_photo ON visits(photo) WHERE photo IS NOT NULL",
};

// The step from version 1 to 2. With user_id as the primary key an account has at most one pending
// reset.
const char* const schemaV2[] = {
    // A reset's mailed password, kept beside the account's own until it is used or its time passes.
    "CREATE TABLE password_resets("
    " user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
    " salt BLOB NOT NULL,"
    " hash BLOB NOT NULL,"
    " iterations INTEGER NOT NULL,"
    " until INTEGER NOT NULL)",
};

const char* const schemaV3[] = {
    // The journal's filters and its sort key in one index: counting a filtered journal and finding the
    // row a page starts after read the index alone.
    "DROP INDEX visits_user_date",
    "CREATE INDEX visits_user_order ON visits(user_id, date, id, device_id, direction_out, source)",
};

// A page of guests by the sort key, not by OFFSET: a page after the first starts after the guest just
// before it (its search text and id, found in the index alone), so the guests of earlier pages are never
// read. The id makes the key unique: the guests are exactly those at the offset, namesakes included.
// Values bound in order: the page's condition, for a later page the condition again and the offset less
// one, the limit, the condition for the total.
QString pageOfGuests(bool search, bool first)
{
    const QString matching = u" FROM guests g WHERE g.user_id = ? AND g.is_deleted = ?"_s +
                             (search ? u" AND instr(g.search_text, ?) > 0"_s : QString());
    const QString order = u" ORDER BY g.search_text, g.id"_s;
    return u"WITH page AS (SELECT g.id, g.uid, g.name, g.car_number, g.search_text"_s + matching +
           (first ? QString()
                  : u" AND (g.search_text, g.id) > (SELECT g.search_text, g.id"_s + matching + order +
                        u" LIMIT 1 OFFSET ?)"_s) +
           order +
           u" LIMIT ?)"
           " SELECT (SELECT count(*)"_s +
           matching +
           u"), p.id, p.uid, p.name, p.car_number,"
           " (SELECT count(*) FROM rules WHERE guest_id = p.id),"
           " r.id, r.guest_id, r.creator_type, r.creator_id, r.date_from, r.time_from, r.date_to, r.time_to,"
           " r.comment,"
           " (SELECT json_group_array(CAST(device_id AS TEXT)) FROM"
           "  (SELECT device_id FROM rule_devices WHERE rule_id = r.id ORDER BY position)),"
           " (SELECT json_group_array(device_name) FROM"
           "  (SELECT device_name FROM rule_devices WHERE rule_id = r.id ORDER BY position))"
           " FROM (SELECT 1) LEFT JOIN page p ON 1"
           " LEFT JOIN rules r ON r.id = (SELECT max(id) FROM rules WHERE guest_id = p.id)"
           " ORDER BY p.search_text, p.id"_s;
}

// Reads by position the columns listed in `userSelect`; the two must change together.
UserRecord readUser(const Query& q)
{
    UserRecord u;
    u.id = q.integer(0);
    u.uid = q.text(1);
    u.login = q.text(2);
    u.name = q.text(3);
    u.phone = q.text(4);
    u.email = q.text(5);
    u.password.salt = q.value(6).toByteArray();
    u.password.hash = q.value(7).toByteArray();
    u.password.iterations = static_cast<int>(q.integer(8));
    // The left join gives NULLs when no reset exists, and `salt` is never NULL in a stored one.
    // The time is not compared here: a reset past its `until` is still returned, for the caller to
    // judge by `pendingUntil`.
    if (!q.value(9).isNull()) {
        PasswordHash pending;
        pending.salt = q.value(9).toByteArray();
        pending.hash = q.value(10).toByteArray();
        pending.iterations = static_cast<int>(q.integer(11));
        u.pendingPassword = pending;
        u.pendingUntil = q.integer(12);
    }
    return u;
}

DeviceRecord readDevice(const Query& q)
{
    DeviceRecord d;
    d.id = q.integer(0);
    d.uid = q.text(1);
    d.kind = q.text(2);
    d.name = q.text(3);
    d.address = q.text(4);
    d.active = q.integer(5) != 0;
    d.directionOut = q.integer(6) != 0;
    return d;
}

const QString userSelect = u"SELECT u.id, u.uid, u.login, u.name, u.phone, u.email, u.password_salt, u.password_hash,"
                           " u.password_iterations, r.salt, r.hash, r.iterations, r.until"
                           " FROM users u LEFT JOIN password_resets r ON r.user_id = u.id"_s;
// The order readDevice() expects; the statement using it must name the devices table `d`.
const QString deviceColumns = u"d.id, d.uid, d.kind, d.name, d.address, d.is_active, d.direction_out"_s;

} // namespace

void Store::configureLibrary()
{
    // SQLite accepts this setting only before it is initialised, which opening the first
    // connection brings about.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

// Qt registers connections by name for the whole process, and adding one under a name in use
// replaces the older, so each Store makes up a random name.
Store::Store(const QString& path)
    : m_connection(u"kestrova-store-"_s + Random::hex(8)),
      m_statements(std::make_unique<Statements>(m_connection))
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
        db.setDatabaseName(path);
        // Milliseconds: a statement that meets another connection's lock waits up to five seconds
        // before it fails.
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
        if (!db.open())
            raise(u"cannot open database "_s + path, db.lastError());
    }
    // These come before migrate() because SQLite cannot switch to WAL inside a transaction and
    // ignores foreign_keys there. Foreign keys are set per connection, and the cascades in the
    // schema depend on them.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"})
        Query(*m_statements, QString::fromLatin1(pragma)).run();
    {
        // SQLite answers a refused change of journal mode with the mode still in force and not
        // with an error, so the mode is read back and compared.
        Query mode(*m_statements, u"PRAGMA journal_mode"_s);
        mode.run();
        if (!mode.next() || mode.text(0).compare(u"wal"_s, Qt::CaseInsensitive) != 0)
            throw StoreError("the database does not run in WAL mode");
    }
    migrate();
}

int Store::preparedStatements() const
{
    return m_statements->size();
}

Store::~Store()
{
    // The cached queries refer to the connection and must be gone before it is closed and removed.
    m_statements->clear();
    {
        // The block ends the life of `db` and `q` before removeDatabase(), which expects no handle
        // to the connection to be left.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            QSqlQuery q(db);
            // Moves the log's content into the database file and cuts the log to zero length. The
            // result is not looked at, so closing goes on either way.
            q.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

void Store::migrate()
{
    int version = 0;
    {
        Query v(*m_statements, u"PRAGMA user_version"_s);
        v.run();
        version = v.next() ? static_cast<int>(v.integer(0)) : 0;
    }
    if (version > schemaVersion)
        throw StoreError("the database was written by a newer version of the service (schema " +
                         std::to_string(version) + ")");
    if (version == schemaVersion)
        return;
    transaction([&] {
        if (version < 1) {
            for (const char* statement : schemaV1)
                Query(*m_statements, QString::fromLatin1(statement)).run();
        }
        if (version < 2) {
            for (const char* statement : schemaV2)
                Query(*m_statements, QString::fromLatin1(statement)).run();
        }
        if (version < 3) {
            for (const char* statement : schemaV3)
                Query(*m_statements, QString::fromLatin1(statement)).run();
        }
        // Later schema changes go here, each guarded by the version it upgrades from.
        Query(*m_statements, u"PRAGMA user_version = "_s + QString::number(schemaVersion)).run();
    });
}

// Cannot be nested: a BEGIN inside an open transaction fails, and the resulting StoreError then
// rolls back the outer one as it passes through.
void Store::transaction(const std::function<void()>& fn)
{
    // Outside the try block, because if BEGIN fails there is nothing to roll back.
    Query(*m_statements, u"BEGIN IMMEDIATE"_s).run();
    try {
        fn();
    } catch (...) {
        rollback();
        throw;
    }
    // A failed COMMIT can leave the transaction open, which would make the next BEGIN on this
    // connection fail, hence the rollback here too.
    try {
        Query(*m_statements, u"COMMIT"_s).run();
    } catch (...) {
        rollback();
        throw;
    }
}

// Called while another exception is being handled, so its own failure is only logged and the
// caller still gets the first cause. ROLLBACK can fail simply because SQLite has already undone
// the transaction itself, as it may on a full disk.
void Store::rollback() noexcept
{
    try {
        Query(*m_statements, u"ROLLBACK"_s).run();
    } catch (const StoreError& e) {
        qWarning("kestrova-service: rollback failed: %s", e.what());
    }
}

// A key that is not stored gives a null QString.
QString Store::meta(const QString& key) const
{
    Query q(*m_statements, u"SELECT value FROM meta WHERE key = ?"_s);
    q.bind(key).run();
    return q.next() ? q.text(0) : QString();
}

void Store::setMeta(const QString& key, const QString& value)
{
    Query(*m_statements,
          u"INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s)
        .bind(key)
        .bind(value)
        .run();
}

std::optional<UserRecord> Store::userByUid(const QString& uid) const
{
    Query q(*m_statements, userSelect + u" WHERE u.uid = ?"_s);
    q.bind(uid).run();
    if (!q.next())
        return std::nullopt;
    return readUser(q);
}

// The column's NOCASE collation applies to the comparison, so "Anna" finds "anna"; letters outside
// ASCII must match exactly.
std::optional<UserRecord> Store::userByLogin(const QString& login) const
{
    Query q(*m_statements, userSelect + u" WHERE u.login = ?"_s);
    q.bind(login).run();
    if (!q.next())
        return std::nullopt;
    return readUser(q);
}

// Returns the record from its arguments plus the new uid and id, without reading the row back. A
// login already taken, even in another case, breaks the UNIQUE rule and throws StoreError.
UserRecord Store::addUser(const QString& login, const QString& name, const QString& phone, const QString& email,
                          const PasswordHash& password)
{
    UserRecord u;
    u.uid = Random::hex(16);
    u.login = login;
    u.name = name;
    u.phone = phone;
    u.email = email;
    u.password = password;
    Query q(*m_statements, u"INSERT INTO users(uid, login, name, phone, email, password_salt, password_hash,"
                           " password_iterations, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    q.bind(u.uid).bind(login).bind(name).bind(phone).bind(email).bind(password.salt).bind(password.hash);
    q.bind(password.iterations).bind(now()).run();
    u.id = q.lastId();
    return u;
}

// Two statements, so run it inside transaction() where the new password and the end of the reset
// must take effect together.
void Store::setPassword(qint64 userId, const PasswordHash& password)
{
    Query(*m_statements,
          u"UPDATE users SET password_salt = ?, password_hash = ?, password_iterations = ? WHERE id = ?"_s)
        .bind(password.salt)
        .bind(password.hash)
        .bind(password.iterations)
        .bind(userId)
        .run();
    Query(*m_statements, u"DELETE FROM password_resets WHERE user_id = ?"_s).bind(userId).run();
}

// A second reset replaces the first, password and time alike. The password in `users` is left as
// it is.
void Store::setPendingPassword(qint64 userId, const PasswordHash& password, qint64 until)
{
    Query(*m_statements,
          u"INSERT OR REPLACE INTO password_resets(user_id, salt, hash, iterations, until) VALUES(?, ?, ?, ?, ?)"_s)
        .bind(userId)
        .bind(password.salt)
        .bind(password.hash)
        .bind(password.iterations)
        .bind(until)
        .run();
}

void Store::setProfile(qint64 userId, const QString& name, const QString& phone, const QString& email)
{
    Query(*m_statements, u"UPDATE users SET name = ?, phone = ?, email = ? WHERE id = ?"_s)
        .bind(name)
        .bind(phone)
        .bind(email)
        .bind(userId)
        .run();
}

// The record's own `id` is ignored. An empty uid gets a random one, and an empty kind is filled in
// here because the column's default does not apply once the statement names the column.
qint64 Store::addDevice(const DeviceRecord& d)
{
    Query q(*m_statements,
            u"INSERT INTO devices(uid, kind, name, address, is_active, direction_out) VALUES(?, ?, ?, ?, ?, ?)"_s);
    q.bind(d.uid.isEmpty() ? Random::hex(16) : d.uid)
        .bind(d.kind.isEmpty() ? u"barriers"_s : d.kind)
        .bind(d.name)
        .bind(d.address)
        .bind(d.active ? 1 : 0)
        .bind(d.directionOut ? 1 : 0)
        .run();
    return q.lastId();
}

// A device the account already has keeps its old position, as the insert is then skipped. An
// unknown user or device still throws, since OR IGNORE does not cover foreign keys.
void Store::grantDevice(qint64 userId, qint64 deviceId, int position)
{
    Query(*m_statements, u"INSERT OR IGNORE INTO user_devices(user_id, device_id, position) VALUES(?, ?, ?)"_s)
        .bind(userId)
        .bind(deviceId)
        .bind(position)
        .run();
}

// Inactive devices are included, marked by `active`. Equal positions, such as the default 0, fall
// back to the order of the ids.
QList<DeviceRecord> Store::devicesOf(qint64 userId) const
{
    Query q(*m_statements, u"SELECT "_s + deviceColumns +
                               u" FROM devices d JOIN user_devices ud ON ud.device_id = d.id"
                               " WHERE ud.user_id = ? ORDER BY ud.position, d.id"_s);
    q.bind(userId).run();
    QList<DeviceRecord> out;
    while (q.next())
        out.append(readDevice(q));
    return out;
}

// A device that exists but is not granted to this user gives the same empty result as an unknown
// uid.
std::optional<DeviceRecord> Store::deviceOfUserByUid(qint64 userId, const QString& uid) const
{
    Query q(*m_statements, u"SELECT "_s + deviceColumns +
                               u" FROM devices d JOIN user_devices ud ON ud.device_id = d.id"
                               " WHERE ud.user_id = ? AND d.uid = ?"_s);
    q.bind(userId).bind(uid).run();
    if (!q.next())
        return std::nullopt;
    return readDevice(q);
}

QJsonObject Store::deviceJson(const DeviceRecord& d)
{
    return QJsonObject{{u"id"_s, d.id},           {u"uid"_s, d.uid},          {u"name"_s, d.name},
                       {u"address"_s, d.address}, {u"is_active"_s, d.active}, {u"type"_s, d.kind}};
}

QJsonArray Store::carNumbersOf(qint64 userId) const
{
    Query q(*m_statements, u"SELECT id, number FROM car_numbers WHERE user_id = ? ORDER BY id"_s);
    q.bind(userId).run();
    QJsonArray out;
    while (q.next())
        out.append(QJsonObject{{u"id"_s, q.integer(0)}, {u"number"_s, q.text(1)}});
    return out;
}

// Numbers are not unique, so adding the same one twice makes two rows with different ids.
qint64 Store::addCarNumber(qint64 userId, const QString& number)
{
    Query q(*m_statements, u"INSERT INTO car_numbers(user_id, number, created_at) VALUES(?, ?, ?)"_s);
    q.bind(userId).bind(number).bind(now()).run();
    return q.lastId();
}

// The user is part of the condition, so another account's id changes nothing and returns false.
// Setting the value already stored still returns true, because SQLite counts the matched row.
bool Store::setCarNumber(qint64 userId, qint64 id, const QString& number)
{
    Query q(*m_statements, u"UPDATE car_numbers SET number = ? WHERE id = ? AND user_id = ?"_s);
    q.bind(number).bind(id).bind(userId).run();
    return q.affected() > 0;
}

std::optional<QString> Store::carNumberOf(qint64 userId, qint64 id) const
{
    Query q(*m_statements, u"SELECT number FROM car_numbers WHERE id = ? AND user_id = ?"_s);
    q.bind(id).bind(userId).run();
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

bool Store::deleteCarNumber(qint64 userId, qint64 id)
{
    Query q(*m_statements, u"DELETE FROM car_numbers WHERE id = ? AND user_id = ?"_s);
    q.bind(id).bind(userId).run();
    return q.affected() > 0;
}

Page Store::guests(qint64 userId, bool deleted, const QString& query, qint64 limit, qint64 offset) const
{
    // One statement per page: the total, the page's guests, each one's rule count and its newest rule with
    // the rule's barriers. The optional search is one more bound condition; no request text enters the SQL.
    // A page past the end still yields one row, with the total and no guest.
    static const QString sql[2][2] = {{pageOfGuests(false, true), pageOfGuests(false, false)},
                                      {pageOfGuests(true, true), pageOfGuests(true, false)}};
    const bool search = !query.isEmpty();
    const bool first = offset == 0;
    const QString folded = query.toCaseFolded();
    Query q(*m_statements, sql[search ? 1 : 0][first ? 0 : 1]);
    auto bindMatching = [&] {
        q.bind(userId).bind(deleted ? 1 : 0);
        if (search)
            q.bind(folded);
    };
    bindMatching();
    if (!first) {
        bindMatching();
        q.bind(offset - 1);
    }
    q.bind(limit);
    bindMatching();
    q.run();
    Page page;
    while (q.next()) {
        page.count = q.integer(0);
        if (q.value(1).isNull())
            continue;
        QJsonObject guest{
            {u"id"_s, q.integer(1)}, {u"uid"_s, q.text(2)}, {u"name"_s, q.text(3)}, {u"car_number"_s, q.text(4)}};
        QJsonObject newest;
        if (!q.value(6).isNull()) {
            newest = QJsonObject{{u"id"_s, q.integer(6)},
                                 {u"guest_id"_s, q.integer(7)},
                                 {u"creator_type"_s, q.text(8)},
                                 {u"creator_id"_s, q.integer(9)},
                                 {u"date_from"_s, q.text(10)},
                                 {u"time_from"_s, q.text(11)},
                                 {u"date_to"_s, q.text(12)},
                                 {u"time_to"_s, q.text(13)},
                                 {u"comment"_s, q.text(14)},
                                 {u"barrier_ids"_s, QJsonDocument::fromJson(q.value(15).toByteArray()).array()},
                                 {u"barriers"_s, QJsonDocument::fromJson(q.value(16).toByteArray()).array()}};
        }
        guest.insert(u"rule_info"_s, QJsonObject{{u"amount"_s, q.integer(5)}, {u"data"_s, newest}});
        page.items.append(guest);
    }
    return page;
}

qint64 Store::addGuest(qint64 userId, const QString& name, const QString& carNumber)
{
    Query q(*m_statements, u"INSERT INTO guests(uid, user_id, name, car_number, search_text, created_at, updated_at)"
                           " VALUES(?, ?, ?, ?, ?, ?, ?)"_s);
    const qint64 t = now();
    q.bind(Random::hex(16)).bind(userId).bind(name).bind(carNumber).bind(searchText(name, carNumber)).bind(t).bind(t);
    q.run();
    return q.lastId();
}

// The ownership check for methods that take a bare guest id, such as guestJson(), rulesOf() and
// addRule(), which do not look at the user themselves.
bool Store::guestBelongsTo(qint64 userId, qint64 guestId) const
{
    Query q(*m_statements, u"SELECT 1 FROM guests WHERE id = ? AND user_id = ? AND is_deleted = 0"_s);
    q.bind(guestId).bind(userId).run();
    return q.next();
}

bool Store::setGuest(qint64 userId, qint64 guestId, const QString& name, const QString& carNumber)
{
    Query q(*m_statements, u"UPDATE guests SET name = ?, car_number = ?, search_text = ?, updated_at = ?"
                           " WHERE id = ? AND user_id = ? AND is_deleted = 0"_s);
    q.bind(name).bind(carNumber).bind(searchText(name, carNumber)).bind(now()).bind(guestId).bind(userId).run();
    return q.affected() > 0;
}

// Only marks the row, so the guest's rules stay, and guests() still lists it when asked for
// deleted ones. A second call finds no live row and returns false.
bool Store::deleteGuest(qint64 userId, qint64 guestId)
{
    Query q(*m_statements,
            u"UPDATE guests SET is_deleted = 1, updated_at = ? WHERE id = ? AND user_id = ? AND is_deleted = 0"_s);
    q.bind(now()).bind(guestId).bind(userId).run();
    return q.affected() > 0;
}

// Checks neither the owner nor is_deleted; an unknown id gives an empty object.
QJsonObject Store::guestJson(qint64 guestId, bool withRules) const
{
    Query q(*m_statements, u"SELECT id, uid, name, car_number FROM guests WHERE id = ?"_s);
    q.bind(guestId).run();
    if (!q.next())
        return {};
    QJsonObject g{{u"id"_s, q.integer(0)}, {u"uid"_s, q.text(1)}, {u"name"_s, q.text(2)}, {u"car_number"_s, q.text(3)}};

    // Summary for the list: how many rules, and the newest one in full.
    Query info(*m_statements, u"SELECT count(*), max(id) FROM rules WHERE guest_id = ?"_s);
    info.bind(guestId).run();
    qint64 amount = 0;
    qint64 newest = 0;
    // An aggregate without GROUP BY gives one row even when there are no rules: count 0 and max
    // NULL. The NULL becomes 0, which stands for "no rule" below, as ids given out by SQLite start
    // at 1.
    if (info.next()) {
        amount = info.integer(0);
        newest = info.value(1).isNull() ? 0 : info.integer(1);
    }
    g.insert(u"rule_info"_s,
             QJsonObject{{u"amount"_s, amount}, {u"data"_s, newest ? ruleJson(newest) : QJsonObject()}});
    if (withRules)
        g.insert(u"rules"_s, rulesOf(guestId));
    return g;
}

// Writes the rule first because its barriers need the new id, then one row per device with
// positions from 0. Call it inside transaction(), so that a failure halfway does not leave a rule
// with part of its barriers.
qint64 Store::addRule(const NewRule& r)
{
    Query q(*m_statements, u"INSERT INTO rules(guest_id, creator_type, creator_id, date_from, time_from, date_to,"
                           " time_to, comment, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    q.bind(r.guestId).bind(r.creatorType).bind(r.creatorId).bind(r.dateFrom).bind(r.timeFrom).bind(r.dateTo);
    q.bind(r.timeTo).bind(r.comment).bind(now()).run();
    const qint64 id = q.lastId();
    int position = 0;
    for (const DeviceRecord& d : r.devices) {
        Query(*m_statements,
              u"INSERT INTO rule_devices(rule_id, position, device_id, device_name) VALUES(?, ?, ?, ?)"_s)
            .bind(id)
            .bind(position++)
            .bind(d.id)
            .bind(d.name)
            .run();
    }
    return id;
}

QJsonObject Store::ruleJson(qint64 ruleId) const
{
    Query q(*m_statements, u"SELECT id, guest_id, creator_type, creator_id, date_from, time_from, date_to, time_to,"
                           " comment FROM rules WHERE id = ?"_s);
    q.bind(ruleId).run();
    if (!q.next())
        return {};
    QJsonObject r{{u"id"_s, q.integer(0)},         {u"guest_id"_s, q.integer(1)}, {u"creator_type"_s, q.text(2)},
                  {u"creator_id"_s, q.integer(3)}, {u"date_from"_s, q.text(4)},   {u"time_from"_s, q.text(5)},
                  {u"date_to"_s, q.text(6)},       {u"time_to"_s, q.text(7)},     {u"comment"_s, q.text(8)}};
    Query d(*m_statements, u"SELECT device_id, device_name FROM rule_devices WHERE rule_id = ? ORDER BY position"_s);
    d.bind(ruleId).run();
    QJsonArray ids;
    QJsonArray names;
    while (d.next()) {
        // Ids go out as strings, matching the cast in pageOfGuests(); `ids` and `names` run in
        // parallel, one entry each per barrier.
        ids.append(QString::number(d.integer(0)));
        names.append(d.text(1));
    }
    r.insert(u"barrier_ids"_s, ids);
    r.insert(u"barriers"_s, names);
    return r;
}

// Reads the ids first, then builds each rule with ruleJson(), which runs two queries: five rules
// take eleven. Each call frees its statements on return, so the same two cached ones serve them
// all.
QJsonArray Store::rulesOf(qint64 guestId) const
{
    Query q(*m_statements, u"SELECT id FROM rules WHERE guest_id = ? ORDER BY id"_s);
    q.bind(guestId).run();
    QList<qint64> ids;
    while (q.next())
        ids.append(q.integer(0));
    QJsonArray out;
    for (qint64 id : ids)
        out.append(ruleJson(id));
    return out;
}

// Ties the rule to its guest: a rule of another guest gives nothing, just like an unknown one.
// deleteRule() makes no such check, so this comes before it.
std::optional<QString> Store::ruleCreatorType(qint64 guestId, qint64 ruleId) const
{
    Query q(*m_statements, u"SELECT creator_type FROM rules WHERE id = ? AND guest_id = ?"_s);
    q.bind(ruleId).bind(guestId).run();
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

// The rule's barrier rows go with it through the cascade, which works because the constructor
// turned foreign keys on.
void Store::deleteRule(qint64 ruleId)
{
    Query(*m_statements, u"DELETE FROM rules WHERE id = ?"_s).bind(ruleId).run();
}

qint64 Store::addVisit(const NewVisit& v)
{
    Query q(*m_statements,
            u"INSERT INTO visits(user_id, device_id, date, direction_out, source, car_number,"
            " visitor_name, department_id, department_name, photo) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    q.bind(v.userId).bind(v.deviceId).bind(v.date).bind(v.directionOut ? 1 : 0).bind(v.source).bind(v.carNumber);
    q.bind(v.visitorName).bind(v.departmentId).bind(v.departmentName);
    // A missing picture must be NULL and not an empty text: the unique index on `photo` leaves
    // NULLs out, but a second empty text would clash with the first.
    if (v.photo.isEmpty())
        q.bindNull();
    else
        q.bind(v.photo);
    q.run();
    return q.lastId();
}

Page Store::visits(qint64 userId, const VisitQuery& f) const
{
    // The conditions are fixed fragments, and the devices travel as one JSON list: the statement's text
    // never follows the number of devices asked for, so the statements kept per connection stay a small
    // fixed set whatever the requests.
    struct Terms {
        QStringList where;
        QVariantList values;
        void add(const QString& term, const QVariant& value = {})
        {
            where << term;
            if (value.isValid())
                values << value;
        }
        QString sql() const { return u" WHERE "_s + where.join(u" AND "_s); }
    };
    // `all` selects the rows; `beyond` is the same without the period's bound on the side the pages move
    // away from (its end when the newest come first), for rows after a row that `all` selected: that
    // bound holds for them already, and a second bound on the date would keep SQLite from starting its
    // index range at that row.
    Terms all;
    Terms beyond;
    auto add = [&](const QString& term, const QVariant& value = {}, bool heldBeyond = false) {
        all.add(term, value);
        if (!heldBeyond)
            beyond.add(term, value);
    };
    add(u"v.user_id = ?"_s, userId);
    if (f.fromSecs)
        add(u"v.date >= ?"_s, *f.fromSecs, f.ascending);
    if (f.toSecs)
        add(u"v.date <= ?"_s, *f.toSecs, !f.ascending);
    if (f.deviceIds) {
        if (f.deviceIds->isEmpty()) {
            add(u"0"_s);
        } else {
            QJsonArray ids;
            for (qint64 id : *f.deviceIds)
                ids.append(id);
            add(u"v.device_id IN (SELECT value FROM json_each(?))"_s,
                QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
        }
    }
    if (f.directionOut)
        add(u"v.direction_out = ?"_s, *f.directionOut ? 1 : 0);
    if (f.source == u"barrier"_s)
        add(u"v.source <> 'app'"_s);
    else if (!f.source.isEmpty())
        add(u"v.source = ?"_s, f.source);

    Page page;
    {
        Query q(*m_statements, u"SELECT count(*) FROM visits v"_s + all.sql());
        for (const QVariant& v : all.values)
            q.bind(v);
        q.run();
        page.count = q.next() ? q.integer(0) : 0;
    }
    // By the sort key, not by OFFSET: a page after the first starts after the row just before it (its
    // date and id, found in the index alone), so the rows of earlier pages are never read. The id makes
    // the key unique: the rows are exactly those at the offset, ties in the date included, and a page
    // past the end is empty.
    const QString order = f.ascending ? u" ORDER BY v.date ASC, v.id ASC"_s : u" ORDER BY v.date DESC, v.id DESC"_s;
    const QString columns = u"SELECT v.device_id, v.department_id, v.date, d.kind, v.source, v.car_number,"
                            " v.direction_out, v.visitor_name, v.department_name, d.name, v.photo, v.id"
                            " FROM visits v JOIN devices d ON d.id = v.device_id"_s;
    const bool first = f.offset == 0;
    const QString sql = first ? QString(columns + all.sql() + order + u" LIMIT ?"_s)
                              : QString(columns + beyond.sql() + u" AND (v.date, v.id) "_s +
                                        (f.ascending ? u">"_s : u"<"_s) + u" (SELECT v.date, v.id FROM visits v"_s +
                                        all.sql() + order + u" LIMIT 1 OFFSET ?)"_s + order + u" LIMIT ?"_s);
    Query q(*m_statements, sql);
    if (first) {
        for (const QVariant& v : all.values)
            q.bind(v);
    } else {
        for (const QVariant& v : beyond.values)
            q.bind(v);
        for (const QVariant& v : all.values)
            q.bind(v);
        q.bind(f.offset - 1);
    }
    q.bind(f.limit).run();
    while (q.next()) {
        QJsonObject item{{u"id"_s, q.integer(11)},           {u"device_id"_s, q.integer(0)},
                         {u"department_id"_s, q.integer(1)}, {u"date"_s, q.integer(2)},
                         {u"device_type"_s, q.text(3)},      {u"source"_s, q.text(4)},
                         {u"car_number"_s, q.text(5)},       {u"direction_out"_s, q.integer(6) != 0},
                         {u"visitor_name"_s, q.text(7)},     {u"department_name"_s, q.text(8)},
                         {u"device_name"_s, q.text(9)}};
        const bool hasPhoto = !q.value(10).isNull() && !q.text(10).isEmpty();
        if (hasPhoto)
            item.insert(u"photo"_s, QString(u"/photos/"_s + q.text(10)));
        item.insert(u"photoExist"_s, hasPhoto);
        page.items.append(item);
    }
    return page;
}

// True if a visit of any account names this file; the user is not part of the question.
bool Store::photoKnown(const QString& fileName) const
{
    Query q(*m_statements, u"SELECT 1 FROM visits WHERE photo = ?"_s);
    q.bind(fileName).run();
    return q.next();
}
