/*
 * Runs other programs as child processes so that a test can compare a written workbook with what
 * those readers make of it. Python and Node get their script as inline text and the workbook's
 * path as an argument, and answer on standard output. LibreOffice instead writes converted files
 * into outDir, which are then opened and searched here. A process that fails adds a non-fatal test
 * failure and yields empty text, so the calling test goes on with an empty result.
 */
#include "XlsxWriterSupport.h"

#include "support/Peers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace xlsxpeers {

namespace {

QString Run(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess p;
    p.start(program, args);
    // A program that cannot start also makes waitForFinished return false, so it lands here with
    // timeouts, crashes and non-zero exit codes. The exit status and code are asked only after the
    // wait succeeded.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString()
                      << p.errorString().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

QString Python(const char* script, const QStringList& args, int timeoutMs) {
    // With -c, Python puts "-c" in sys.argv[0], so the first element of args is sys.argv[1] in the
    // script.
    return Run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args,
               timeoutMs);
}

QString Openpyxl(const QString& path) {
    // %r prints Python's repr, which keeps types apart: the text 12.50 comes out as '12.50' in
    // quotes, a number without them.
    return Python(R"(
import sys, openpyxl
b = openpyxl.load_workbook(sys.argv[1])
for s in b.worksheets:
    print(s.title)
    for row in s.iter_rows():
        for c in row:
            if c.value is not None:
                print('%s|%s|%r|%s' % (c.coordinate, c.data_type, c.value, c.number_format))
)",
                  {path});
}

QString LibreOfficeCsv(const QString& path, const QString& outDir) {
    // A profile of its own, so that a running office does not take the job.
    const QString profile = QStringLiteral("file://") + outDir + QStringLiteral("/lo-profile");
    Run(testsupport::PeersProgram(),
        testsupport::SofficeArgs({QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--convert-to"),
                                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false"),
                                  QStringLiteral("--outdir"), outDir, path}),
        600000);
    // completeBaseName drops only the last suffix, so "a.b.xlsx" is looked for as "a.b.csv".
    QFile f(outDir + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".csv"));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "LibreOffice wrote no CSV for " << path.toStdString();
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

QList<double> LibreOfficeFirstColumnInches(const QStringList& paths, const QString& outDir) {
    const QString profile = QStringLiteral("file://") + outDir + QStringLiteral("/lo-profile");
    // One run converts all the paths into one folder, so their base names must differ or one
    // result overwrites another.
    Run(testsupport::PeersProgram(),
        testsupport::SofficeArgs(QStringList{QStringLiteral("-env:UserInstallation=") + profile,
                                             QStringLiteral("--convert-to"), QStringLiteral("fods"),
                                             QStringLiteral("--outdir"), outDir} +
                                 paths),
        600000);
    QList<double> inches;
    for (const QString& path : paths) {
        QFile f(outDir + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".fods"));
        const QString xml = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        // The first column's style, then that style's width.
        const QRegularExpressionMatch column =
            QRegularExpression(QStringLiteral("<table:table-column table:style-name=\"([^\"]+)\"")).match(xml);
        const QRegularExpressionMatch width =
            QRegularExpression(
                QStringLiteral("style:name=\"%1\" style:family=\"table-column\">"
                               "\\s*<style:table-column-properties[^>]*style:column-width=\"([0-9.]+)(in|cm)\"")
                    .arg(QRegularExpression::escape(column.captured(1))))
                .match(xml);
        const double value = width.captured(1).toDouble();
        inches << (width.captured(2) == QLatin1String("cm") ? value / 2.54 : value);
    }
    return inches;
}

QString SheetJs(const QString& path) {
    // Keys that begin with '!' hold sheet data such as the used range, not cells, and are skipped.
    const char* script = R"(
const X = require('xlsx');
const b = X.readFile(process.argv[1], {cellNF: true});
for (const n of b.SheetNames) {
  console.log(n);
  const s = b.Sheets[n];
  for (const k of Object.keys(s).filter(k => k[0] !== '!')) {
    const c = s[k];
    console.log(k + '|' + c.t + '|' + JSON.stringify(c.v) + (c.z ? '|' + c.z : ''));
  }
}
)";
    return Run(testsupport::PeersProgram(),
               testsupport::NodeArgs({QStringLiteral("-e"), QString::fromUtf8(script), path}), 120000);
}

// A part that is not in the package makes zipfile raise, so Python exits with an error and the
// result is empty.
QByteArray PartBytes(const QString& path, const QString& part) {
    return Python(
               "import sys,zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode('utf-8'))\n",
               {path, part})
        .remove(QLatin1Char('\r'))
        .remove(QLatin1Char('\n'))
        .toUtf8();
}

// The names are sorted by character code, which puts "[Content_Types].xml" before "_rels" and both
// before lower-case names.
QStringList PartNames(const QString& path) {
    return Python("import sys,zipfile\nprint('\\n'.join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))\n", {path})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace xlsxpeers
