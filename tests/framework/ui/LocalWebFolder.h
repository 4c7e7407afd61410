#pragma once
// Python's own web server on 127.0.0.1 over a folder of the test.
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QTest>

#include "framework/core/USystemUtil.h"
#include "support/TestSupport.h"

class TWebFolder {
public:
    TWebFolder() {
        for (FPort = 18500 + int(QCoreApplication::applicationPid() % 1000); FPort < 65000; FPort += 997) {
            FProcess.start("/usr/bin/python3", {"-m", "http.server", QString::number(FPort), "--bind", "127.0.0.1",
                                                "--directory", FDir.Path()});
            if (WaitListening())
                return;
            FProcess.kill();
            FProcess.waitForFinished();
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
    bool WaitListening() {
        for (int i = 0; i < 100; ++i) {
            if (FProcess.state() == QProcess::NotRunning)
                return false;
            if (IsPortListening(FPort))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    testsupport::TempDir FDir;
    QProcess FProcess;
    int FPort = 0;
};

