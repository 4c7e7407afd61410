#pragma once
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The download test server (tests/support/download_server.py) on 127.0.0.1:
// it redirects, compresses, stalls and lies about its length. Started once by
// the test that makes it; each request's path goes to a log read by Requests().
class TDownloadServer {
public:
    TDownloadServer() {
        FProcess.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(QUORLANE_SOURCE_DIR "/tests/support/download_server.py"), FDir.path()});
        if (FProcess.waitForReadyRead(30000))
            FPort = FProcess.readLine().trimmed().toInt();
    }
    ~TDownloadServer() {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    TDownloadServer(const TDownloadServer&) = delete;
    TDownloadServer& operator=(const TDownloadServer&) = delete;

    bool Started() const { return FPort > 0; }
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path); }
    // The paths asked for so far, in order.
    QStringList Requests() const { return Lines(QStringLiteral("requests.log")); }
    // The "user:password" of each request sent with Basic authorization, in order.
    QStringList Logins() const { return Lines(QStringLiteral("logins.log")); }

private:
    QStringList Lines(const QString& name) const {
        QFile f(FDir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        lines.removeAll(QString());
        return lines;
    }

    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort = 0;
};

// A test suite that shares one download server: started before the suite's
// first test, stopped after its last; each test fails at once when it did not start.
class TDownloadServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = new TDownloadServer; }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(Server->Started()) << "the python3 download server did not start"; }

    static inline TDownloadServer* Server = nullptr;
};
