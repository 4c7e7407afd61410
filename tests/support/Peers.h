#pragma once
// The peer programs of the tests (LibreOffice, node with the pinned npm
// packages) are started through tests/support/peers.py: it retries
// LibreOffice's fragile first start on a new profile, reports LibreOffice's
// own output when it fails, and finds the npm packages that
// scripts/install-test-peers.sh installed. The tests' own Python scripts run
// through ScriptOutput().
#include <QByteArray>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// The program that runs the helper.
inline QString PeersProgram() { return QStringLiteral("/usr/bin/python3"); }

// Arguments for PeersProgram() that run soffice --headless --norestore with ARGS
// (ARGS name the profile with -env:UserInstallation=file://...).
inline QStringList SofficeArgs(const QStringList& args) {
    return QStringList{QStringLiteral(QUORLANE_PEERS_SCRIPT), QStringLiteral("soffice")} + args;
}

// Arguments for PeersProgram() that run node with ARGS, the npm packages on NODE_PATH.
inline QStringList NodeArgs(const QStringList& args) {
    return QStringList{QStringLiteral(QUORLANE_PEERS_SCRIPT), QStringLiteral("node")} + args;
}

// The standard output of a test's Python script run by PeersProgram() with
// ARGS, in ENV when one is given. A failure or a run past the time limit
// fails the test, naming the script, its arguments and its error output, and
// gives an empty output.
inline QByteArray ScriptOutput(const QString& script, const QStringList& args, int timeoutMs = 600000,
                               const QProcessEnvironment& env = QProcessEnvironment()) {
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(PeersProgram(), QStringList{script} + args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << QFileInfo(script).fileName().toStdString() << " " << args.join(u' ').toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// ScriptOutput() read as a JSON object.
inline QJsonObject ScriptJson(const QString& script, const QStringList& args, int timeoutMs = 600000,
                              const QProcessEnvironment& env = QProcessEnvironment()) {
    return QJsonDocument::fromJson(ScriptOutput(script, args, timeoutMs, env)).object();
}

// A JSON value as compact text, for failure messages; a string or number as it stands.
inline std::string Json(const QJsonValue& v) {
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
    return v.toVariant().toString().toStdString();
}

}  // namespace testsupport
