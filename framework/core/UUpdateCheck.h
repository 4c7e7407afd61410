#pragma once
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The check for a newer version on the maker's server, without any window:
// what to ask, when it is due and what the answer means. The settings
// "NotNotifyUpdate" and "CheckUpdateDate" live under the product key.
class TUpdateCheck {
public:
    enum class TOutcome {
        Nothing,          // nothing to show
        UpdateAvailable,  // the update notice
        LatestVersion,    // the latest-version notice (menu check only)
        NoServer          // no maker's server is set (menu check only)
    };
    struct TResult {
        TOutcome Outcome = TOutcome::Nothing;
        QString LocalVersion;
        QString RemoteVersion;
        QString Error;  // why the menu check could not ask (a bad server setting)
    };

    TUpdateCheck();

    // Injected for tests: the clock, the full version and the fetch of the version text.
    std::function<QDateTime()> Now;
    std::function<QString(const QString& url)> Fetch;
    QString FullVersion;  // "1.2.3.4"

    // "major.minor" of FullVersion, the local version of a result.
    QString ReadLocalVersion() const;
    // The version address with the product and the full version; empty without a server.
    QString VersionUrl() const;
    // True when the stored day of the last check is more than a day away from
    // now; a missing date is stored as today and is not due; a date that does
    // not read as a day is due.
    bool IsCheckDue();
    void SaveCheckDate();
    bool NotifyTurnedOff() const;
    static void SetNotifyTurnedOff(bool off);

    // The start-up check and the menu check. Neither raises: a failed request
    // counts as "no newer version".
    TResult AutoCheck();
    TResult ManualCheck();

    // Dotted whole numbers ("1", "1.2", "1.2.3.4"); nothing for any other text.
    static std::optional<std::vector<qint64>> ParseVersion(const QString& text);
    // True when remote is a higher version than local, compared part by part
    // as numbers with missing parts read as 0; false when either does not parse.
    static bool IsNewer(const QString& remote, const QString& local);
    // A "yyyymmdd" text as that day at midnight; nothing when it is no such day.
    static std::optional<QDateTime> ParseCheckDate(const QString& text);

private:
    QString FetchRemoteVersion(const QString& url);
    // Asks the server (the answer goes to the result's RemoteVersion): true
    // when it names a higher version than the program's own.
    bool IsUpdateAvailable(const QString& url, TResult& result);
};
