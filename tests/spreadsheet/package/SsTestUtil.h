#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sstest {

// Runs /usr/bin/python3 with the arguments; raises with stderr when it fails.
QByteArray RunPython(const QStringList& args, int timeoutMs = 600000);
// The element events of an XML document as the pull reader sees them, in the
// form the peer script writes (start, sorted attributes, text, end); with
// lenient, as the reader's lenient parse sees them.
QString EventDump(const QByteArray& xml, bool lenient = false);
// Reads a package with the library, copies its workbook, styles, shared
// strings and sheets through the part operations, and writes a new package
// holding them and the retained parts. Returns the warnings met.
QStringList RewritePackage(const QString& source, const QString& target);
QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);

}  // namespace sstest
