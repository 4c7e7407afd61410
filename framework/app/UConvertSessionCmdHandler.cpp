/*
 * Takes one session file from loading to a result for the command line. Execute gets the session,
 * the outputer and the executor from the factory, connects them, runs the executor and turns its
 * counts into a bool and the lines of Problems. LogFileConflict needs neither a factory nor a
 * loaded session: it reads the file names straight from the session file, so it can be asked
 * beforehand.
 */
#include "framework/app/UConvertSessionCmdHandler.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "common/src/base/UException.h"
#include "framework/app/UConvertItem.h"
#include "framework/app/UConvertSessionExecutor.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/UOutputer.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/USessionObjectFactory.h"
#include "framework/model/USessionValues.h"
#include "framework/model/UTaskSession.h"

namespace {
// The program-wide convert type options of the run, cleared when it ends.
class TCurrentTypeOptions {
public:
    explicit TCurrentTypeOptions(TConvertTypeOptions* options) { SetCurrentConvertTypeOptions(options); }
    ~TCurrentTypeOptions() { SetCurrentConvertTypeOptions(nullptr); }
    TCurrentTypeOptions(const TCurrentTypeOptions&) = delete;
    TCurrentTypeOptions& operator=(const TCurrentTypeOptions&) = delete;
};
}  // namespace

QString TConvertSessionCmdHandler::LogFileConflict(const QString& sessionFile, const QString& logFile) {
    if (logFile.isEmpty())
        return QString();
    const QString session = QFileInfo(sessionFile).absoluteFilePath();
    const QDir folder(TSessionFolder::Of(session));
    const TSessionReader r(session);
    const auto named = [&](const char* key) {
        const QString value = r.ReadString(QStringLiteral("Convert"), QLatin1String(key)).trimmed();
        // In the folder /data/jobs the value in.csv becomes /data/jobs/in.csv. An empty value is
        // kept empty, as resolving it would yield the folder itself instead of no file.
        return value.isEmpty() ? value : folder.absoluteFilePath(value);
    };
    for (const char* key : {"SourceFile", "DataFile"})
        if (SameFilePath(named(key), logFile))
            return QStringLiteral("Log File can not set to Source Data File.");
    if (SameFilePath(named("DestFile"), logFile))
        return QStringLiteral("Log File can not set to Destination Data File.");
    return QString();
}

bool TConvertSessionCmdHandler::Execute(const QString& sessionFile, const QString& logFile) {
    const QString session = QFileInfo(sessionFile).absoluteFilePath();
    const QString log = logFile.isEmpty() ? logFile : QFileInfo(logFile).absoluteFilePath();
    TSessionFolder folder(session);

    std::unique_ptr<TTaskSession> loaded = FSessionObjectFactory->LoadSession(session);
    auto* convertSession = CheckedCast<TConvertSession>(loaded.get(), QStringLiteral("TTaskSession"));
    std::unique_ptr<TOutputer> outputer = FSessionObjectFactory->NewOutputer(session, log);
    std::unique_ptr<TConvertSessionExecutor> executor =
        TRttiUtil::CheckedCast<TConvertSessionExecutor>(FSessionObjectFactory->NewExecutor(session));
    if (auto* item = dynamic_cast<TConvertItem*>(convertSession->ConvertItem()))
        item->SetRunLogFile(log);

    // Declared after the session, so it is destroyed before it: the program-wide pointer is
    // cleared while the session still exists, also when a later line throws.
    TCurrentTypeOptions current(convertSession->ConvertTypeOptions());
    executor->SetSession(convertSession);
    executor->SetOutputer(outputer.get());
    // The executor returns true once it got through its items, even when some of them failed, so
    // the failed count has to be zero as well.
    const bool ok = executor->Execute() && executor->FailedCount() == 0;
    FProblems.clear();
    for (const QString& failure : executor->Failures())
        FProblems << QStringLiteral("Failed: ") + failure;
    if (executor->RecordErrorCount() > 0)
        FProblems << QString::number(executor->RecordErrorCount()) +
                         (executor->BadFileFailures() > 0
                              ? QStringLiteral(" record errors; the bad-row file could not be written, so these "
                                               "records are not all in it; the errors are in the log.")
                              : QStringLiteral(
                                    " record errors; the records are in the bad-row file, the errors in the log."));

    // The executor was given a bare pointer to the outputer and therefore goes first. Both go
    // here, while the session and the current type options are still in place.
    executor.reset();
    outputer.reset();
    return ok;
}
