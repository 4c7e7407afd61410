/*
 * Starts a program, waits for it and gathers its output in one blocking call, telling failure
 * through the result's fields.
 */
#include "platform/UProcess.h"

#include <QProcess>
#include <QStringDecoder>

#include "platform/UAnsiCodePage.h"

namespace Process {

TRunResult Run(const QString& program, const QStringList& arguments, const QString& folder, int timeoutMs) {
    TRunResult r;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, arguments, QIODevice::ReadOnly);
    if (!p.waitForStarted(timeoutMs))
        return r;
    r.Started = true;
    // The limit counts afresh here, so a run may take up to twice timeoutMs, plus the five seconds
    // after a kill.
    if (!p.waitForFinished(timeoutMs)) {
        r.TimedOut = true;
        p.kill();
        p.waitForFinished(5000);
    }
    const QByteArray bytes = p.readAll();
    // Stateless makes a character cut off at the end an error too, which leads to the ANSI
    // decoding.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    r.Output = dec(bytes);
    if (dec.hasError())
        r.Output = AnsiCodePage::Decode(bytes);
    if (!r.TimedOut && p.exitStatus() == QProcess::NormalExit)
        r.ExitCode = p.exitCode();
    return r;
}

}  // namespace Process
