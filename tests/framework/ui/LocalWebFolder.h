#pragma once
// Python's own web server on 127.0.0.1 over a folder of the test.
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include "framework/core/USystemUtil.h"
#include "support/TestSupport.h"

class TWebFolder {
public:
    // The server binds a port the system picks and names it: no other
    // process can hold it, as one could a port chosen here.
    TWebFolder() {
        FProcess.start("/usr/bin/python3",
                       {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", FDir.Path()});
        const QRegularExpression serving(QStringLiteral("Serving HTTP on 127\\.0\\.0\\.1 port (\\d+)"));
        QByteArray said;
        while (FProcess.waitForReadyRead(30000)) {
            said += FProcess.readAllStandardOutput();
            const QRegularExpressionMatch m = serving.match(QString::fromUtf8(said));
            if (m.hasMatch()) {
                FPort = m.captured(1).toInt();
                return;
            }
        }
        FPort = 0;
    }
    ~TWebFolder() {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(FPort).arg(path); }
    QString File(const QString& name) const { return FDir.File(name); }
    int Port() const { return FPort; }

private:
    testsupport::TempDir FDir;
    QProcess FProcess;
    int FPort = 0;
};
