/*
 * Creates accounts in the store: a small one with two barriers through addAccount, and a full demo
 * through seedDemo. The demo path first looks for a marker in the store's metadata; when it is
 * set, the password is read back from its file and compared with the stored hash, and nothing is
 * created. Otherwise one transaction adds the user, barriers, cars, guests with rules and visits,
 * in that order, because later records use the identifiers of earlier ones. One seeded generator
 * is passed through all the helpers, so adding, removing or reordering a draw changes everything
 * generated after it.
 */
#include "DemoSeed.h"

#include "Credentials.h"
#include "PasswordHash.h"
#include "PlatePhoto.h"
#include "Random.h"
#include "Store.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTime>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString demoLogin = u"demo@kestrova.local"_s;
// Metadata key whose non-empty value means the folder has been seeded; seedDemo tests it before
// anything else.
const QString seededKey = u"demo_seeded"_s;
// Resolved against the data folder. Renaming it would make seedDemo throw for folders that are
// already seeded, since their password is looked up under this name.
const QString passwordFile = u"demo-password"_s;
// Rules of the administrator carry its identifier at the real service; any fixed number serves here.
constexpr qint64 administratorId = 1000;

// Template for one demo barrier. It has no identifier: seedDemo copies it into a DeviceRecord and
// takes the identifier from the store.
struct Barrier {
    QString name;
    QString address;
    bool active;
    bool directionOut;
};

// The order matters twice: it becomes the position passed to grantDevice, and seedDemo takes the
// first four entries as the active ones when it builds rules. Keep the inactive barriers at the
// end, or adjust that slice.
const Barrier barriers[] = {
    {u"Главный въезд"_s, u"г. Москва, ул. Лесная, д. 12, КПП № 1"_s, true, false},
    {u"Шлагбаум у детской площадки"_s, u"г. Москва, ул. Лесная, д. 12, двор корпуса 2"_s, true, false},
    {u"Выезд на Садовую"_s, u"г. Москва, ул. Садовая, д. 5"_s, true, true},
    {u"Паркинг, уровень −1"_s, u"г. Москва, ул. Лесная, д. 12, подземный паркинг"_s, true, false},
    {u"Хозяйственный въезд"_s,
     u"Московская область, городской округ Красногорск, посёлок Светлые Горы, улица Центральная, дом 7, "
     "корпус 2, строение 1, хозяйственный двор"_s,
     false, false},
    {u"Калитка у корпуса 3"_s, u"г. Москва, ул. Лесная, д. 12, корпус 3"_s, false, true},
};

// Each surname ends in "в", so personName can form the feminine by adding "а". A surname that
// declines differently, such as one in "-ский", would come out wrong.
const char* const maleSurnames[] = {"Иванов",   "Смирнов",  "Кузнецов", "Попов",   "Васильев", "Петров",
                                    "Соколов",  "Михайлов", "Новиков",  "Фёдоров", "Морозов",  "Волков",
                                    "Алексеев", "Лебедев",  "Семёнов",  "Егоров",  "Павлов",   "Козлов"};
const char* const maleNames[] = {"Александр", "Сергей", "Дмитрий", "Андрей", "Алексей", "Максим",
                                 "Иван",      "Михаил", "Николай", "Артём",  "Евгений", "Павел"};
const char* const femaleNames[] = {"Анна",  "Мария",    "Елена", "Ольга",     "Наталья", "Татьяна",
                                   "Ирина", "Светлана", "Юлия",  "Екатерина", "Дарья",   "Ксения"};
// Stems already carry "ов" or "ев", so one pair of endings serves them all. A name like "Илья"
// with its own patronymic form does not fit this scheme.
const char* const patronymicRoots[] = {"Александров", "Сергеев",  "Дмитриев", "Андреев", "Алексеев",
                                       "Иванов",      "Михайлов", "Николаев", "Петров",  "Владимиров"};
const char* const comments[] = {"Доставка мебели",       "Гости на день рождения", "Ремонт квартиры",
                                "Уборка территории",     "Няня, по будням",        "Курьер интернет-магазина",
                                "Родители, на выходные", "Сантехник из УК",        "Переезд, грузовая машина",
                                "Такси к подъезду"};

// Letters that Russian plates use.
const QString plateLetters = u"АВЕКМНОРСТУХ"_s;
// Two and three digit codes are mixed on purpose for the layout: a plate is 8 or 9 characters
// long, and splitPlate takes everything from the seventh character on as the region.
const int regions[] = {77, 97, 99, 177, 197, 199, 50, 750, 790};

// Builds letter, three digits, two letters, region. The number runs from 1 to 999, as the upper
// bound is exclusive, and is padded with zeros: 7 with the letters А, В, С and region 77 gives
// "А007ВС77".
QString plate(QRandomGenerator& rng)
{
    auto letter = [&] { return plateLetters.at(rng.bounded(int(plateLetters.size()))); };
    return QString(letter()) + u"%1"_s.arg(rng.bounded(1, 1000), 3, 10, QChar(u'0')) + letter() + letter() +
           QString::number(regions[rng.bounded(int(std::size(regions)))]);
}

// Surname, first name and patronymic must agree in gender, so the gender is drawn first and steers
// all three. Repeats are possible; seedDemo filters them out.
QString personName(QRandomGenerator& rng)
{
    const bool female = rng.bounded(2) == 0;
    QString surname = QString::fromUtf8(maleSurnames[rng.bounded(int(std::size(maleSurnames)))]);
    const QString first = QString::fromUtf8(female ? femaleNames[rng.bounded(int(std::size(femaleNames)))]
                                                   : maleNames[rng.bounded(int(std::size(maleNames)))]);
    const QString root = QString::fromUtf8(patronymicRoots[rng.bounded(int(std::size(patronymicRoots)))]);
    if (female)
        surname += u'а';
    // "Сергеев" -> "Сергеевич"/"Сергеевна", "Иванов" -> "Иванович"/"Ивановна".
    const QString patronymic = root + (female ? u"на"_s : u"ич"_s);
    return surname + u' ' + first + u' ' + patronymic;
}

// Trimming drops the newline that seedDemo writes after the password. It costs nothing of the
// password itself, whose alphabet has no white space.
QString readPassword(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the demo is seeded but " + path.toStdString() + " cannot be read");
    return QString::fromUtf8(f.readAll()).trimmed();
}

} // namespace

void addAccount(Store& store, const QString& login, const QString& password)
{
    if (login.trimmed().isEmpty() || password.isEmpty())
        throw std::runtime_error("login and password must not be empty");
    // The slow key derivation runs before the transaction opens, so the store is not held in a
    // transaction meanwhile.
    const PasswordHash hash = PasswordHash::make(password);
    // Looking up the login and adding the user share one transaction; a taken login leaves by
    // exception before anything is added.
    store.transaction([&] {
        if (store.userByLogin(login))
            throw std::runtime_error("the login is already taken");
        // The login also serves as the display name, and the argument where seedDemo passes a
        // phone number stays empty.
        const UserRecord user = store.addUser(login, login, QString(), login, hash);
        DeviceRecord entry;
        entry.name = u"Въезд"_s;
        entry.address = u"Адрес не указан"_s;
        entry.active = true;
        // Starts as a copy, so both barriers share the placeholder address; name, state and
        // direction are then replaced.
        DeviceRecord exit = entry;
        exit.name = u"Выезд"_s;
        exit.active = false;
        exit.directionOut = true;
        store.grantDevice(user.id, store.addDevice(entry), 0);
        store.grantDevice(user.id, store.addDevice(exit), 1);
    });
}

// Returns the login and password in both cases. It throws when the marker is set but the password
// file cannot be read, when the login exists without the marker, when the photo folder cannot be
// made, or when a photograph cannot be encoded.
DemoAccount seedDemo(Store& store, const QString& dataDir)
{
    const QDir dir(dataDir);
    const QString passwordPath = dir.filePath(passwordFile);
    DemoAccount account;
    account.login = demoLogin;

    if (!store.meta(seededKey).isEmpty()) {
        account.password = readPassword(passwordPath);
        const auto user = store.userByLogin(demoLogin);
        // False when the account is gone or its password no longer matches the file. The check
        // runs a full key derivation, so starting on a seeded folder takes noticeable time.
        account.passwordCurrent = user && user->password.matches(account.password);
        return account;
    }
    // Without the marker this account was not made here, so it is left alone and not filled with
    // demo data.
    if (store.userByLogin(demoLogin))
        throw std::runtime_error("an account " + demoLogin.toStdString() + " exists but the demo was never seeded");

    // Content is fixed by the seed so every demo folder looks alike; identifiers and secrets are random.
    QRandomGenerator rng(20261220);
    // The clock is read once, so rule dates, the visit window and the marker all refer to the same
    // moment. Dates therefore move with the day of seeding, while the offsets come from the seed.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    account.password = Random::password();
    const PasswordHash hash = PasswordHash::make(account.password);

    // Photographs are written before the transaction; a failed seed leaves only unused files.
    const QString photoDir = dir.filePath(u"photos"_s);
    if (!QDir().mkpath(photoDir))
        throw std::runtime_error("cannot create " + photoDir.toStdString());

    store.transaction([&] {
        const UserRecord user =
            store.addUser(demoLogin, u"Иванов Сергей Петрович"_s, u"79161234567"_s, demoLogin, hash);

        // Kept with the identifiers from the store, in the order of `barriers`, for the rules and
        // visits below.
        QList<DeviceRecord> devices;
        int position = 0;
        for (const Barrier& b : barriers) {
            DeviceRecord d;
            d.name = b.name;
            d.address = b.address;
            d.active = b.active;
            d.directionOut = b.directionOut;
            d.id = store.addDevice(d);
            store.grantDevice(user.id, d.id, position++);
            devices.append(d);
        }

        const QStringList ownCars{u"А123ВС77"_s, u"М456ОР799"_s, u"Т789КХ197"_s};
        for (const QString& number : ownCars)
            store.addCarNumber(user.id, number);

        // 45 guests, so the list shows three pages; most have rules, some made by the administrator.
        QStringList guestCars;
        // Runs parallel to guestCars: index g gives the name and the plate of the same guest, so
        // both lists must grow together.
        QStringList guestNames;
        QStringList usedNames;
        for (int i = 0; i < 45; ++i) {
            QString name;
            // Redraws until the name is new. The lists allow 18 × 12 × 10 = 2160 names per gender,
            // far more than the 45 needed, so the loop ends quickly.
            do
                name = personName(rng);
            while (usedNames.contains(name));
            usedNames.append(name);
            const QString car = plate(rng);
            guestNames.append(name);
            guestCars.append(car);
            const qint64 guestId = store.addGuest(user.id, name, car);
            // Hits i = 5, 11, 17, 23, 29, 35 and 41: seven guests have no rules and 38 have one to
            // three.
            if (i % 6 == 5)
                continue; // a few guests without rules
            const int ruleCount = 1 + rng.bounded(3);
            for (int r = 0; r < ruleCount; ++r) {
                NewRule rule;
                rule.guestId = guestId;
                const bool byAdministrator = rng.bounded(5) == 0;
                rule.creatorType = byAdministrator ? u"administrator"_s : u"visitor"_s;
                rule.creatorId = byAdministrator ? administratorId : user.id;
                // From 20 days ago to 9 days ahead, as the upper bound is exclusive. With a length
                // of 0 to 29 extra days this gives expired, current and future rules; the latest
                // possible end is 9 + 29 = 38 days from today.
                const QDate from = today.addDays(rng.bounded(-20, 10));
                rule.dateFrom = from.toString(u"yyyy-MM-dd"_s);
                rule.dateTo = from.addDays(rng.bounded(0, 30)).toString(u"yyyy-MM-dd"_s);
                const int startHour = 6 + rng.bounded(6);
                rule.timeFrom = QTime(startHour, rng.bounded(2) * 30).toString(u"HH:mm"_s);
                // The start hour is 6 to 11 and the end hour 4 to 11 hours later, so at most 11 +
                // 4 + 7 = 22. The range stays within one day and QTime stays valid; widening
                // either draw can push the hour past 23.
                rule.timeTo = QTime(startHour + 4 + rng.bounded(8), rng.bounded(2) * 30).toString(u"HH:mm"_s);
                rule.comment = QString::fromUtf8(comments[rng.bounded(int(std::size(comments)))]);
                // One to three of the active barriers.
                QList<DeviceRecord> pool = devices.mid(0, 4);
                const int count = 1 + rng.bounded(3);
                // takeAt removes the chosen barrier from the pool, so a rule never lists the same
                // one twice.
                for (int k = 0; k < count && !pool.isEmpty(); ++k)
                    rule.devices.append(pool.takeAt(rng.bounded(int(pool.size()))));
                store.addRule(rule);
            }
        }

        // About three hundred passages over the last four weeks, newest first in the journal.
        const qint64 end = now.toSecsSinceEpoch();
        const qint64 start = end - 28LL * 24 * 3600;
        for (int i = 0; i < 320; ++i) {
            NewVisit v;
            v.userId = user.id;
            const DeviceRecord& d = devices.at(rng.bounded(int(devices.size())));
            v.deviceId = d.id;
            // Seconds since the epoch, from `start` up to but not including `end`, so no visit
            // lies in the future. Visits are added in random time order.
            v.date = start + static_cast<qint64>(rng.bounded(quint64(end - start)));
            v.directionOut = rng.bounded(2) == 1;
            v.source = rng.bounded(10) < 3 ? u"app"_s : u"barrier"_s;
            // Passages opened from the app belong to the resident; of the others about one in four
            // does. That makes 0.3 + 0.7 × 0.25, or roughly 47% of the visits, the resident's own.
            const bool own = v.source == u"app"_s || rng.bounded(4) == 0;
            if (own) {
                v.carNumber = ownCars.at(rng.bounded(int(ownCars.size())));
                v.visitorName = user.name;
            } else {
                const int g = rng.bounded(int(guestCars.size()));
                v.carNumber = guestCars.at(g);
                v.visitorName = guestNames.at(g);
            }
            // Cleared after the visitor's name is set, so such a visit keeps the name but has no
            // plate, and the test below gives it no photograph.
            if (rng.bounded(12) == 0)
                v.carNumber.clear(); // the camera could not read the plate
            v.departmentId = 1;
            v.departmentName = u"ЖК «Лесной»"_s;
            // Four in five visits with a readable plate get a picture: 320 × 11/12 × 4/5, about
            // 235 files.
            if (!v.carNumber.isEmpty() && rng.bounded(5) != 0) {
                const QByteArray jpeg =
                    drawPlatePhoto(v.carNumber, d.name, QDateTime::fromSecsSinceEpoch(v.date), rng.generate());
                if (jpeg.isEmpty())
                    throw std::runtime_error("cannot encode a JPEG photograph (is the Qt JPEG plugin installed?)");
                v.photo = Random::hex(16) + u".jpg"_s;
                // The file is written before its visit is added, so the record does not name a
                // picture that has yet to be made.
                writePrivateFile(QDir(photoDir).filePath(v.photo), jpeg);
            }
            store.addVisit(v);
        }

        // Set after all content, inside the same transaction. From then on seedDemo takes the
        // early return, which relies on the password file written next.
        store.setMeta(seededKey, now.toUTC().toString(Qt::ISODate));
        writePrivateFile(passwordPath, account.password.toUtf8() + '\n');
    });
    return account;
}
