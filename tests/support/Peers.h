#pragma once
// The peer programs of the tests (LibreOffice, node with the pinned npm
// packages) are started through tests/support/peers.py: it retries
// LibreOffice's fragile first start on a new profile, reports LibreOffice's
// own output when it fails, and finds the npm packages that
// scripts/install-test-peers.sh installed.
#include <QString>
#include <QStringList>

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

}  // namespace testsupport
