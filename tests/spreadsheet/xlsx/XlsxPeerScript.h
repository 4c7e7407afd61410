#pragma once
// A peer script of a test run with the system Python, where Debian's
// python3-* packages (openpyxl, xlsxwriter, xlrd, ...) are installed.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "spreadsheet/package/XLSOpcXlsx5.h"
#include "support/Peers.h"

namespace xlsxpeer {

// The script's output; a failure or a run past the time limit fails the test
// (naming the script, its arguments and its error output) and gives "".
inline QString PeerScriptOutput(const QString& script, const QStringList& args, int timeoutMs = 600000) {
    return QString::fromUtf8(testsupport::ScriptOutput(script, args, timeoutMs));
}

// The bytes of a file; a file that can not be read fails the test.
inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return f.readAll();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// A part of a package, without the line breaks the writer puts between elements.
inline QByteArray PartOf(const QByteArray& package, const QString& name) {
    QByteArray bytes = package;
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TOPC_XLSX r;
    r.OpenRead(b);
    return r.Archive()->ReadEntry(name).replace('\r', "").replace('\n', "");
}

}  // namespace xlsxpeer
