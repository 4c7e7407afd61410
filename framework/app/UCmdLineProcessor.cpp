#include "framework/app/UCmdLineProcessor.h"

#include <QFileInfo>
#include <cstdio>

#include "common/src/base/UException.h"
#include "framework/app/UApp.h"
#include "framework/core/UFileLogAppender.h"
#include "framework/core/ULog.h"
#include "framework/core/UStringUtil.h"
#include "platform/USecretMask.h"
#include "platform/UStopSignals.h"

namespace {
// Writes the lines it takes to the standard error stream, so that a failing
// run tells its caller why even without a log file.
class TStdErrLogAppender : public TLogAppender {
    QUORLANE_CLASS(TStdErrLogAppender)
public:
    void Append(const QString& text) override {
        // "[error]" and a tab come first: the caller sees "quorlane: " and the message.
        const qsizetype tab = text.startsWith(QLatin1Char('[')) ? text.indexOf(QLatin1Char('\t')) : -1;
        const QByteArray bytes = "quorlane: " + LogSafeText(MaskSecrets(text.mid(tab + 1))).toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
};
}  // namespace

TCmdLineProcessor::TCmdLineProcessor() = default;

TCmdLineProcessor::~TCmdLineProcessor() = default;

QString TCmdLineProcessor::TrimValue(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

QString TCmdLineProcessor::Value(const QString& name) const {
    for (const QString& entry : Params()) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return TrimValue(entry.mid(eq + 1));
    }
    return QString();
}

bool TCmdLineProcessor::Parse(const QStringList& arguments) {
    if (arguments.isEmpty())
        return false;
    FParams = arguments;
    FLogFileName = Value(QStringLiteral("logfile"));
    // Sessions run in their own folder; the log stays where it was named.
    if (!FLogFileName.isEmpty())
        FLogFileName = QFileInfo(FLogFileName).absoluteFilePath();
    // A device, a pipe or a folder is never taken as the log.
    FLogRefusal.clear();
    if (!FLogFileName.isEmpty() && QFileInfo::exists(FLogFileName) && !QFileInfo(FLogFileName).isFile()) {
        FLogRefusal =
            QStringLiteral("The log file \"") + FLogFileName + QStringLiteral("\" exists and is not a regular file.");
        FLogFileName.clear();
    }
    FLogAppender = std::make_unique<TFileLogAppender>(FLogFileName);
    FLogAppender->SetLevelInfo();
    FErrorOutput = std::make_unique<TStdErrLogAppender>();
    FErrorOutput->SetLevelError();
    // No window on this path: errors also go to the exception log.
    FExceptionLog = std::make_unique<TFileLogAppender>(TApp::ExceptionLogFileName());
    FExceptionLog->SetLevelError();
    FLogger = TLog::GetLogger(QStringLiteral("cmdline"));
    FLogger->AddAppender(FLogAppender.get());
    FLogger->AddAppender(FErrorOutput.get());
    FLogger->AddAppender(FExceptionLog.get());
    return true;
}

int TCmdLineProcessor::Execute(const QStringList& arguments) {
    if (!Parse(arguments))
        return 0;
    // A scheduler's time limit or Ctrl-C stops the run at its next step, with
    // nothing of it left half-written.
    StopSignals::Install();
    FFailed = false;
    if (!FLogRefusal.isEmpty()) {
        FLogger->Error(FLogRefusal);
        return 1;
    }
    bool ok = false;
    try {
        ok = Process();
    } catch (const Exception& e) {
        FLogger->Error(e.Message());
    } catch (const std::exception& e) {
        FLogger->Error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        FLogger->Error(QStringLiteral("Unknown exception in the command-line run."));
    }
    if (const int signal = StopSignals::Received()) {
        FLogger->Error(QStringLiteral("The run was stopped by ") + StopSignals::Name(signal) + u'.');
        return 128 + signal;  // as a shell reports a program that a signal ended
    }
    // A run log that misses lines (a full disk) fails the run: its caller reads the log.
    const bool logFailed = !FLogFileName.isEmpty() && LogWriteFailed(FLogFileName);
    return ok && !FFailed && !logFailed ? 0 : 1;
}
