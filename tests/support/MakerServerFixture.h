#pragma once
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/USettingsStore.h"

// The maker's server stand-in (tests/support/maker_server.py) on 127.0.0.1 over
// HTTPS with a certificate made at start, and a private settings file that
// points MakerHost at it and trusts the certificate through CaFile.
class TMakerServer {
public:
    TMakerServer() {
        SettingsStore::SetFileName(FDir.filePath(QStringLiteral("settings.ini")));
        FProcess.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(QUORLANE_SOURCE_DIR "/tests/support/maker_server.py"), FDir.path()});
        if (FProcess.waitForReadyRead(30000))
            FPort = FProcess.readLine().trimmed().toInt();
    }
    ~TMakerServer() {
        FProcess.kill();
        FProcess.waitForFinished();
        SettingsStore::SetFileName(QString());
    }
    // Fails the test with the server's own words when it did not start.
    bool Started() {
        if (FPort > 0)
            return true;
        ADD_FAILURE() << "the HTTPS test server did not start (needs /usr/bin/python3 and openssl): "
                      << FProcess.readAllStandardError().toStdString();
        return false;
    }
    int Port() const { return FPort; }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }
    QString CertFile() const { return FDir.filePath(QStringLiteral("cert.pem")); }
    QString Folder() const { return FDir.path(); }
    void UseIt() {
        SettingsStore::WriteString(Key(), QStringLiteral("MakerHost"), Host());
        SettingsStore::WriteString(Key(), QStringLiteral("CaFile"), CertFile());
    }
    static QString Key() { return QStringLiteral("Software\\Velmorra\\Quorlane"); }
    void SetFile(const QString& name, const QByteArray& bytes) {
        QFile f(FDir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QByteArray File(const QString& name) const {
        QFile f(FDir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The request lines received so far ("GET /versioncheck.php?...").
    QStringList Requests() const {
        QStringList lines = QString::fromUtf8(File(QStringLiteral("requests.log"))).split(u'\n');
        lines.removeAll(QString());
        return lines;
    }
    QJsonObject Report() const { return QJsonDocument::fromJson(File(QStringLiteral("report.json"))).object(); }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort = 0;
};
