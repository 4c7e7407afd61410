/*
 * Compares the program's version with the one a server reports, either automatically or on
 * request. AutoCheck first consults two stored settings, the opt-out flag and the date of the last
 * check, and only logs a failure. ManualCheck ignores both settings and returns an outcome for
 * each case. Both build the address with VersionUrl, go through IsUpdateAvailable and then store
 * the check date. The clock and the download are reached through Now and Fetch, which the
 * constructor sets.
 */
#include "framework/core/UUpdateCheck.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/core/UMakerServer.h"
#include "framework/core/UVersionUtil.h"
#include "platform/USettingsStore.h"

namespace {

const QString& NotNotifyName() {
    static const QString name = QStringLiteral("NotNotifyUpdate");
    return name;
}
const QString& CheckDateName() {
    static const QString name = QStringLiteral("CheckUpdateDate");
    return name;
}

// A settings text that reads as True: a whole number other than 0, or "True" in any case.
bool ReadsAsTrue(const QString& text) {
    // "-1", " 2 " and "TRUE" read as true; "0", "False", an empty text and other words read as
    // false.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok && n != 0;
}

}  // namespace

TUpdateCheck::TUpdateCheck()
    : Now([] { return QDateTime::currentDateTime(); }),
      Fetch([](const QString& url) { return MakerServer::HttpGetText(url); }), FullVersion(AppVersionString()) {}

QString TUpdateCheck::ReadLocalVersion() const {
    const QStringList parts = FullVersion.split(u'.');
    return parts.mid(0, 2).join(u'.');
}

QString TUpdateCheck::VersionUrl() const {
    const QString base = MakerServer::Url(QStringLiteral("versioncheck.php"));
    // An empty address passes through unchanged, and both checks take it as the sign to stop
    // without a request.
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("?product=Quorlane&version=") +
           QString::fromLatin1(QUrl::toPercentEncoding(FullVersion));
}

std::optional<std::vector<qint64>> TUpdateCheck::ParseVersion(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    std::vector<qint64> parts;
    for (const QString& p : t.split(u'.')) {
        // One bad part rejects the whole text, so "1..2" and "1.2." give no version. Nine
        // characters at most keep the number well within qint64.
        if (p.isEmpty() || p.size() > 9)
            return std::nullopt;
        const QByteArray digits = p.toLatin1();
        qint64 n = 0;
        const auto [end, ec] = std::from_chars(digits.constData(), digits.constData() + digits.size(), n);
        // from_chars stops at the first character it cannot use and still reports success, so the
        // end position must be compared to refuse "3b".
        if (ec != std::errc() || end != digits.constData() + digits.size())
            return std::nullopt;
        parts.push_back(n);
    }
    return parts;
}

bool TUpdateCheck::IsNewer(const QString& remote, const QString& local) {
    const auto r = ParseVersion(remote);
    const auto l = ParseVersion(local);
    if (!r || !l)
        return false;
    const size_t n = std::max(r->size(), l->size());
    for (size_t i = 0; i < n; ++i) {
        // Missing parts count as 0, which makes 2.1 equal to 2.1.0. Parts compare as numbers, so
        // 2.10 is newer than 2.9.
        const qint64 a = i < r->size() ? (*r)[i] : 0;
        const qint64 b = i < l->size() ? (*l)[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

std::optional<QDateTime> TUpdateCheck::ParseCheckDate(const QString& text) {
    if (text.size() != 8)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const QDate day(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    // Eight digits may still name no real day, for example with month 13.
    if (!day.isValid())
        return std::nullopt;
    return QDateTime(day, QTime(0, 0));
}

bool TUpdateCheck::IsCheckDue() {
    const QString key = MakerServer::ProductKey();
    // Without a stored date the waiting period starts now, and this call reports that nothing is
    // due.
    if (!SettingsStore::ValueExists(key, CheckDateName()) ||
        SettingsStore::ReadString(key, CheckDateName()).isEmpty()) {
        SaveCheckDate();
        return false;
    }
    const auto last = ParseCheckDate(SettingsStore::ReadString(key, CheckDateName()).trimmed());
    // An unreadable date counts as due; AutoCheck then overwrites it with a valid one.
    if (!last)
        return true;
    // The stored day stands for its midnight, so a check made at 23:00 is due again soon after the
    // next midnight. The absolute value makes a date more than a day in the future due as well, so
    // a clock that was set back does not block checks.
    const double days = std::abs(double(last->msecsTo(Now()))) / 86400000.0;
    return days > 1.0;
}

void TUpdateCheck::SaveCheckDate() {
    SettingsStore::WriteString(MakerServer::ProductKey(), CheckDateName(), Now().toString(QStringLiteral("yyyyMMdd")));
}

bool TUpdateCheck::NotifyTurnedOff() const {
    return ReadsAsTrue(SettingsStore::ReadString(MakerServer::ProductKey(), NotNotifyName()));
}

void TUpdateCheck::SetNotifyTurnedOff(bool off) {
    SettingsStore::WriteString(MakerServer::ProductKey(), NotNotifyName(),
                               off ? QStringLiteral("-1") : QStringLiteral("0"));
}

QString TUpdateCheck::FetchRemoteVersion(const QString& url) {
    try {
        return Fetch(url).trimmed();
    } catch (const Exception& e) {
        TLog::Global()->Debug(QStringLiteral("Update check failed: ") + e.Message());
    }
    return {};
}

bool TUpdateCheck::IsUpdateAvailable(const QString& url, TResult& result) {
    result.RemoteVersion = FetchRemoteVersion(url);
    return IsNewer(result.RemoteVersion, FullVersion);
}

TUpdateCheck::TResult TUpdateCheck::AutoCheck() {
    TResult result;
    result.LocalVersion = ReadLocalVersion();
    try {
        const QString url = VersionUrl();
        if (url.isEmpty())
            return result;
        const QString key = MakerServer::ProductKey();
        const QString stored = SettingsStore::ReadString(key, NotNotifyName());
        // An empty flag marks the first run. Writing "False" ends that state, while the decisions
        // below still use the value read before.
        const bool first = stored.isEmpty();
        if (first)
            SettingsStore::WriteString(key, NotNotifyName(), QStringLiteral("False"));
        if (ReadsAsTrue(stored))
            return result;
        // IsCheckDue must not run on the first run: finding no date, it would store today's and
        // return false, and the first request would be put off.
        if (!first && !IsCheckDue())
            return result;
        if (IsUpdateAvailable(url, result))
            result.Outcome = TOutcome::UpdateAvailable;
        // Stored whether or not a newer version was found, so the next automatic request waits
        // until IsCheckDue allows it.
        SaveCheckDate();
    } catch (const Exception& e) {
        TLog::Global()->Debug(QStringLiteral("Update check failed: ") + e.Message());
    }
    return result;
}

TUpdateCheck::TResult TUpdateCheck::ManualCheck() {
    TResult result;
    result.LocalVersion = ReadLocalVersion();
    result.Outcome = TOutcome::NoServer;
    try {
        const QString url = VersionUrl();
        if (url.isEmpty())
            return result;
        result.Outcome = IsUpdateAvailable(url, result) ? TOutcome::UpdateAvailable : TOutcome::LatestVersion;
        SaveCheckDate();
    } catch (const Exception& e) {
        // The exception may come after the outcome was set, for instance while the date is being
        // saved, so it is set back here.
        result.Outcome = TOutcome::NoServer;
        result.Error = e.Message();
        TLog::Global()->Error(QStringLiteral("Update check failed: ") + e.Message());
    }
    return result;
}
