#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Where the last successful logins are kept.
class RecentAppUserLoginsStorage {
public:
    virtual ~RecentAppUserLoginsStorage() = default;
    virtual QStringList load() = 0;
    virtual void save(const QStringList &logins) = 0;
};

// Without an application root: reads nothing, keeps nothing.
class EmptyRecentAppUserLoginsStorage : public RecentAppUserLoginsStorage {
public:
    QStringList load() override { return {}; }
    void save(const QStringList &) override {}
};

// The key "recentAppUserLogins" of the settings file. Every call reads the
// file afresh and a save replaces only that key, so the other settings on
// disk stay as they are.
class ConfigFileRecentAppUserLoginsStorage : public RecentAppUserLoginsStorage {
public:
    explicit ConfigFileRecentAppUserLoginsStorage(QString applicationRoot) : _applicationRoot(std::move(applicationRoot)) {}
    QStringList load() override;
    void save(const QStringList &logins) override;

private:
    QString _applicationRoot;
};

// A blank root gives the empty storage, any other the settings-file one.
std::unique_ptr<RecentAppUserLoginsStorage> createRecentAppUserLoginsStorage(const QString &applicationRoot);
