#pragma once

#include <QString>

class Store;

struct DemoAccount {
    QString login;
    QString password;
    bool passwordCurrent = true; // false when the password was changed after seeding
};

// Fills the demo account once: barriers, guests with rules, four weeks of visits with photographs
// and car numbers. Seeding a folder that is already seeded changes nothing and returns the account.
// The demo password is made at seeding and kept in an owner-only file beside the database.
DemoAccount seedDemo(Store& store, const QString& dataDir);

// Makes an account for tests and local work with two barriers of its own. Throws when the login is taken.
void addAccount(Store& store, const QString& login, const QString& password);
