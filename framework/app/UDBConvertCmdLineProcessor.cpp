#include "framework/app/UDBConvertCmdLineProcessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "framework/app/UConvertSessionCmdHandler.h"
#include "framework/engine/UAppDatabase.h"
#include "common/src/base/UException.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/ULogAppender.h"
#include "framework/core/URunFiles.h"
#include "framework/model/USessionObjectFactory.h"
#include "framework/core/UStringUtil.h"
#include "framework/core/UMyIniFile.h"
#include "platform/UFileNameBytes.h"
#include "platform/UStopSignals.h"

namespace {
// A file of file names decoded by its byte-order mark, else byte for byte as
// names are (FileNameBytes: UTF-8 where valid, each other byte kept); its line
// breaks as the file holds them.
QString ReadText(const QString& fileName) {
    QFile file(FileNameBytes::OpenablePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    QString text;
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        text = decoder(bytes);
    } else {
        text = FileNameBytes::Decode(bytes);
    }
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        text.remove(0, 1);
    return text;
}

// The lines of a text file read by ReadText(); lines end at CR LF, LF or CR.
QStringList ReadLines(const QString& fileName) {
    QString text = ReadText(fileName);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // a final line break adds no empty line
    return lines;
}

QString Resolve(const QString& path, const QString& baseFolder) {
    if (path.isEmpty() || baseFolder.isEmpty() || QFileInfo(path).isAbsolute())
        return path;
    return QDir(baseFolder).filePath(path);
}
}  // namespace

bool TDBConvertCmdLineProcessor::Process() {
    FSessionFile = Value(QStringLiteral("session"));
    if (!Logon())
        return false;
    FWorkspaceFile = Value(QStringLiteral("workspace"));
    if (!FWorkspaceFile.isEmpty()) {
        RunWorkspace();
    } else if (!FSessionFile.isEmpty()) {
        RunSession();
    } else {
        static const char* const names[][2] = {{"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
        for (const auto& n : names) {
            FSqlFile = Value(QLatin1String(n[0]));
            if (!FSqlFile.isEmpty()) {
                FSqlTarget = QLatin1String(n[1]);
                break;
            }
        }
        if (FSqlFile.isEmpty()) {
            FLogger->Error(QStringLiteral("Nothing to run: give session=<file.qlx> or workspace=<file>."));
            Fail();
        } else {
            RunSqlFile();
        }
    }
    return true;
}

bool TDBConvertCmdLineProcessor::HasDBLogonParams() const {
    for (const QString& p : Params()) {
        const qsizetype eq = p.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = p.left(eq).toLower();
        if (name.contains(QLatin1String("database")) || name.contains(QLatin1String("server")))
            return true;
    }
    return false;
}

bool TDBConvertCmdLineProcessor::SessionHasSection(const QString& name) const {
    if (FSessionFile.isEmpty())
        return false;
    TMyIniFile ini(QFileInfo(FSessionFile).absoluteFilePath());
    for (const QString& section : ini.ReadSections())
        if (section.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TDBConvertCmdLineProcessor::Logon() {
    if (!FSourceDatabase && !FTargetDatabase)
        return true;
    const bool fromParams = HasDBLogonParams();
    const QString source = QStringLiteral("SourceDB"), target = QStringLiteral("TargetDB");
    try {
        if (FSourceDatabase) {
            TAppDatabase* logon = FSourceDatabase;
            bool ok;
            if (fromParams)
                ok = logon->LogonFromCmdLine(Params());
            else if (SessionHasSection(source))
                ok = logon->LogonFromIni(FSessionFile, source);
            else if (FTargetDatabase == FSourceDatabase && SessionHasSection(target))
                ok = logon->LogonFromIni(FSessionFile, target);
            else {
                FLogger->Error(QStringLiteral("Can not logon Source DB, no cmd params, no ini values."));
                ok = false;
            }
            if (!ok)
                return false;
        }
        if (FTargetDatabase && FTargetDatabase != FSourceDatabase) {
            TAppDatabase* logon = FTargetDatabase;
            if (fromParams)
                return logon->LogonFromCmdLine(Params());
            if (SessionHasSection(target))
                return logon->LogonFromIni(FSessionFile, target);
            FLogger->Error(QStringLiteral("Can not logon Target DB, no cmd params, no ini values."));
            return false;
        }
        return true;
    } catch (const Exception& e) {
        FLogger->Error(e.Message());
        return false;
    }
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
    if (!QFileInfo(FileNameBytes::OpenableFilePath(FWorkspaceFile)).isFile()) {
        FLogger->Error(QStringLiteral("workspace file: ") + FWorkspaceFile + QStringLiteral(" not exists."));
        Fail();
        return;
    }
    // A log written into the workspace would be read back as session names.
    if (SameFilePath(QFileInfo(FWorkspaceFile).absoluteFilePath(), FLogFileName)) {
        FErrorOutput->Append(QStringLiteral("Log File can not set to the workspace file \"") + FWorkspaceFile +
                             QStringLiteral("\"."));
        Fail();
        return;
    }
    FLogger->Info(FWorkspaceFile);
    // One session file a line; blanks around a name and blank lines are no part of it.
    QStringList sessions;
    for (const QString& line : ReadLines(FWorkspaceFile))
        if (const QString name = TrimValue(line); !name.isEmpty())
            sessions << name;
    if (sessions.isEmpty()) {
        FLogger->Error(QStringLiteral("workspace file: ") + FWorkspaceFile +
                       QStringLiteral(" names no session file; nothing was run."));
        Fail();
        return;
    }
    // Relative session paths are taken from the workspace file's folder.
    const QString folder = QFileInfo(FileNameBytes::AbsolutePath(FWorkspaceFile)).absolutePath();
    for (const QString& name : sessions) {
        if (StopSignals::Received() != 0)
            break;  // a stopped run starts no other session
        FSessionFile = name;
        if (SameFilePath(Resolve(name, folder), QFileInfo(FWorkspaceFile).absoluteFilePath())) {
            FLogger->Error(QStringLiteral("workspace file: ") + FWorkspaceFile +
                           QStringLiteral(" lists itself as a session file; that line was not run."));
            Fail();
            continue;
        }
        RunSession(folder);
    }
}

void TDBConvertCmdLineProcessor::RunSession(const QString& baseFolder) {
    // A name that is not valid UTF-8 is opened through a stand-in link; the
    // run still takes relative paths from the session file's own folder.
    const QString path =
        FileNameBytes::OpenableFilePath(FileNameBytes::AbsolutePath(Resolve(FSessionFile, baseFolder)));
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        FLogger->Error(QStringLiteral("session file: ") + FSessionFile + QStringLiteral(" not exists."));
        Fail();
        return;
    }
    // Nothing is written before the log is known not to be a file of the session.
    QString conflict = TConvertSessionCmdHandler::LogFileConflict(path, FLogFileName);
    if (conflict.isEmpty() && SameFilePath(QFileInfo(path).absoluteFilePath(), FLogFileName))
        conflict = QStringLiteral("Log File can not set to the session file.");
    if (!conflict.isEmpty()) {
        FErrorOutput->Append(conflict);
        Fail();
        return;
    }
    FLogger->Info(FSessionFile);
    if (!FSessionObjectFactory || !FSessionObjectFactory->IsSessionFile(path)) {
        FLogger->Error(QStringLiteral("invalid session file: ") + FSessionFile);
        Fail();
        return;
    }
    // A failing session is logged and the next one of a workspace still runs.
    try {
        // Nothing of the run replaces or reads its log or its workspace.
        const TRunFilesScope runFiles(
            {{QStringLiteral("the log file"), FLogFileName},
             {QStringLiteral("the workspace file"),
              FWorkspaceFile.isEmpty() ? QString() : QFileInfo(FWorkspaceFile).absoluteFilePath()}});
        TConvertSessionCmdHandler handler(FSessionObjectFactory);
        const bool ok = handler.Execute(QFileInfo(path).absoluteFilePath(), FLogFileName);
        // The caller learns from standard error what failed, not only from the log.
        for (const QString& line : handler.Problems())
            FErrorOutput->Append(line);
        if (!ok)
            Fail();
    } catch (const Exception& e) {
        FLogger->Error(e.Message());
        Fail();
    } catch (const std::exception& e) {
        FLogger->Error(QString::fromLocal8Bit(e.what()));
        Fail();
    }
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
    TAppDatabase* database = FSqlTarget == QLatin1String("source") ? FSourceDatabase
                             : FSqlTarget == QLatin1String("dest") ? FTargetDatabase
                             : FSourceDatabase                     ? FSourceDatabase
                                                                   : FTargetDatabase;
    if (!database) {
        FLogger->Error(QStringLiteral("can not execute sql file, check your parameter sql/source_sql/dest_sql."));
        Fail();
        return;
    }
    FLogger->Info(QStringLiteral("start execute sql."));
    try {
        // Read as it stands: a literal's line breaks are part of its value.
        const QString text = ReadText(FSqlFile);
        // The whole script on one log line: its line breaks as escapes.
        FLogger->Info(LogSafeText(text));
        database->ExecuteScript(text);
    } catch (const Exception& e) {
        FLogger->Error(QStringLiteral("exception: ") + e.Message());
        Fail();
    }
    FLogger->Info(QStringLiteral("end execute sql."));
}
