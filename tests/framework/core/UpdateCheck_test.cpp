#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/src/base/UException.h"

#include "framework/core/UMakerServer.h"
#include "framework/core/UUpdateCheck.h"
#include "platform/USettingsStore.h"
#include "support/MakerServerFixture.h"

namespace {

const QString Key = QStringLiteral("Software\\Velmorra\\Quorlane");

// A private settings file for one test.
struct TPrivateSettings {
    QTemporaryDir Dir;
    TPrivateSettings() { SettingsStore::SetFileName(Dir.filePath(QStringLiteral("s.ini"))); }
    ~TPrivateSettings() { SettingsStore::SetFileName(QString()); }
};

// A check at a fixed moment that counts its fetches and answers a set text.
std::unique_ptr<TUpdateCheck> FakeCheck(QDateTime now, QString reply, int* fetches) {
    auto check = std::make_unique<TUpdateCheck>();
    check->Now = [now] { return now; };
    check->FullVersion = QStringLiteral("1.2.0.0");
    check->Fetch = [reply, fetches](const QString&) {
        ++*fetches;
        return reply;
    };
    return check;
}

}  // namespace

// Versions compare part by part as numbers; only a higher server version is an update.
TEST(UpdateCheck, VersionComparisonIsNumeric) {
    struct Case {
        const char* Remote;
        const char* Local;
        bool Newer;
    } cases[] = {
        {"1.3", "1.2.0.0", true},  {"1.2", "1.2.0.0", false},   {"1.1", "1.2.0.0", false},
        {"1.10", "1.9.0.0", true}, {"2", "1.9.9.9", true},      {"1.2.0.1", "1.2.0.0", true},
        {" 1.3\r\n", "1.2", true}, {"", "1.2", false},          {"<html>error</html>", "1.2", false},
        {"1.2a", "1.1", false},    {"1..3", "1.1", false},      {"-2", "1", false},
        {"1,3", "1.2", false},     {"99999999999", "1", false}, {"1.3", "x.x.x.x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUpdateCheck::IsNewer(QString::fromLatin1(c.Remote), QString::fromLatin1(c.Local)), c.Newer)
            << c.Remote << " vs " << c.Local;
}

// The stored day of the last check decides; a day that does not read as one makes the check due.
TEST(UpdateCheck, CheckDateDecidesWhenDue) {
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 30));
    struct Case {
        const char* Stored;  // nullptr: no value
        bool Due;
        const char* StoredAfter;
    } cases[] = {
        {nullptr, false, "20260310"},                                     // first time: stored as today, not due
        {"20260310", false, "20260310"}, {"20260309", true, "20260309"},  // 33.5 hours ago
        {"20260308", true, "20260308"},  {"20260312", true, "20260312"},  // more than a day either way
        {"garbage", true, "garbage"},    {"20261301", true, "20261301"},
        {"2026031", true, "2026031"},    {"２０２６０３１０", true, "２０２６０３１０"},
    };
    for (const Case& c : cases) {
        TPrivateSettings settings;
        if (c.Stored)
            SettingsStore::WriteString(Key, QStringLiteral("CheckUpdateDate"), QString::fromUtf8(c.Stored));
        int fetches = 0;
        auto check = FakeCheck(now, QString(), &fetches);
        EXPECT_EQ(check->IsCheckDue(), c.Due) << (c.Stored ? c.Stored : "(none)");
        EXPECT_EQ(SettingsStore::ReadString(Key, QStringLiteral("CheckUpdateDate")), QString::fromUtf8(c.StoredAfter));
    }
}

// A day stored yesterday is due from midnight on only when more than a day has passed.
TEST(UpdateCheck, NextDayIsDueExceptAtMidnight) {
    TPrivateSettings settings;
    SettingsStore::WriteString(Key, QStringLiteral("CheckUpdateDate"), QStringLiteral("20260309"));
    int fetches = 0;
    EXPECT_FALSE(FakeCheck(QDateTime(QDate(2026, 3, 10), QTime(0, 0)), {}, &fetches)->IsCheckDue());
    EXPECT_TRUE(FakeCheck(QDateTime(QDate(2026, 3, 10), QTime(0, 0, 1)), {}, &fetches)->IsCheckDue());
}

// First start asks at once and stores the day; the same day asks nothing; the
// next day asks again; "Do not remind me again" stops the start-up check only.
TEST(UpdateCheck, StartUpAndMenuChecks) {
    TPrivateSettings settings;
    SettingsStore::WriteString(Key, QStringLiteral("MakerHost"), QStringLiteral("updates.invalid"));
    const QDateTime day1(QDate(2026, 3, 10), QTime(10, 0));
    int fetches = 0;

    auto first = FakeCheck(day1, QStringLiteral("1.3\r\n"), &fetches)->AutoCheck();
    EXPECT_EQ(first.Outcome, TUpdateCheck::TOutcome::UpdateAvailable);
    EXPECT_EQ(first.RemoteVersion, QStringLiteral("1.3"));
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(SettingsStore::ReadString(Key, QStringLiteral("NotNotifyUpdate")), QStringLiteral("False"));
    EXPECT_EQ(SettingsStore::ReadString(Key, QStringLiteral("CheckUpdateDate")), QStringLiteral("20260310"));

    FakeCheck(day1.addSecs(3600), QStringLiteral("1.3"), &fetches)->AutoCheck();
    EXPECT_EQ(fetches, 1);
    auto nextDay = FakeCheck(day1.addDays(1), QStringLiteral("1.2"), &fetches)->AutoCheck();
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(nextDay.Outcome, TUpdateCheck::TOutcome::Nothing);

    TUpdateCheck::SetNotifyTurnedOff(true);
    EXPECT_EQ(SettingsStore::ReadString(Key, QStringLiteral("NotNotifyUpdate")), QStringLiteral("-1"));
    FakeCheck(day1.addDays(5), QStringLiteral("1.3"), &fetches)->AutoCheck();
    EXPECT_EQ(fetches, 2);
    auto menu = FakeCheck(day1.addDays(5), QStringLiteral("1.2"), &fetches)->ManualCheck();
    EXPECT_EQ(fetches, 3);
    EXPECT_EQ(menu.Outcome, TUpdateCheck::TOutcome::LatestVersion);
    EXPECT_EQ(menu.LocalVersion, QStringLiteral("1.2"));
    auto older = FakeCheck(day1.addDays(5), QStringLiteral("1.1"), &fetches)->ManualCheck();
    EXPECT_EQ(older.Outcome, TUpdateCheck::TOutcome::LatestVersion);
    EXPECT_EQ(fetches, 4);

    TUpdateCheck::SetNotifyTurnedOff(false);
    EXPECT_EQ(SettingsStore::ReadString(Key, QStringLiteral("NotNotifyUpdate")), QStringLiteral("0"));
    EXPECT_EQ(FakeCheck(day1.addDays(10), QStringLiteral("1.3"), &fetches)->AutoCheck().Outcome,
              TUpdateCheck::TOutcome::UpdateAvailable);
    EXPECT_EQ(fetches, 5);
}

// Without a server nothing is asked; a server named with plain http is refused.
TEST(UpdateCheck, NoServerOrPlainHttpAsksNothing) {
    TPrivateSettings settings;
    int fetches = 0;
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    EXPECT_EQ(FakeCheck(now, QStringLiteral("9.9"), &fetches)->AutoCheck().Outcome, TUpdateCheck::TOutcome::Nothing);
    auto menu = FakeCheck(now, QStringLiteral("9.9"), &fetches)->ManualCheck();
    EXPECT_EQ(menu.Outcome, TUpdateCheck::TOutcome::NoServer);
    EXPECT_EQ(fetches, 0);

    SettingsStore::WriteString(Key, QStringLiteral("MakerHost"), QStringLiteral("http://127.0.0.1:9"));
    menu = FakeCheck(now, QStringLiteral("9.9"), &fetches)->ManualCheck();
    EXPECT_EQ(menu.Outcome, TUpdateCheck::TOutcome::NoServer);
    EXPECT_TRUE(menu.Error.contains(QStringLiteral("https"))) << menu.Error.toStdString();
    EXPECT_EQ(FakeCheck(now, QStringLiteral("9.9"), &fetches)->AutoCheck().Outcome, TUpdateCheck::TOutcome::Nothing);
    EXPECT_EQ(fetches, 0);
}

TEST(UpdateCheck, ExtractUrlFileName) {
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("https://h/data/list.csv")), QStringLiteral("list.csv"));
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("list.csv")), QStringLiteral("list.csv"));
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("https://h/")), QString());
}

// The real request over HTTPS: the query names the product and the full
// version; the certificate is trusted only through the CA-file setting.
TEST(UpdateCheck, AsksTheServerOverHttps) {
    TMakerServer server;
    ASSERT_TRUE(server.Started());
    server.UseIt();
    server.SetFile(QStringLiteral("version.txt"), "1.3\r\n");
    TUpdateCheck check;
    check.FullVersion = QStringLiteral("1.2.0.0");
    auto result = check.ManualCheck();
    EXPECT_EQ(result.Outcome, TUpdateCheck::TOutcome::UpdateAvailable);
    EXPECT_EQ(result.RemoteVersion, QStringLiteral("1.3"));
    EXPECT_EQ(server.Requests(), QStringList{QStringLiteral("GET /versioncheck.php?product=Quorlane&version=1.2.0.0")});

    // Not trusted: the request fails and the menu check says this is the latest version.
    SettingsStore::WriteString(TMakerServer::Key(), QStringLiteral("CaFile"), QString());
    result = check.ManualCheck();
    EXPECT_EQ(result.Outcome, TUpdateCheck::TOutcome::LatestVersion);
    EXPECT_TRUE(result.RemoteVersion.isEmpty());
    EXPECT_EQ(server.Requests().size(), 1);

    // An https server asked over plain http is never reached.
    EXPECT_THROW(MakerServer::HttpGetText(QStringLiteral("http://%1/versioncheck.php").arg(server.Host())), Exception);
    EXPECT_EQ(server.Requests().size(), 1);
    // A status other than 200 reads as no version at all.
    SettingsStore::WriteString(TMakerServer::Key(), QStringLiteral("CaFile"), server.CertFile());
    EXPECT_EQ(MakerServer::HttpGetText(QStringLiteral("https://%1/missing").arg(server.Host())), QString());
}
