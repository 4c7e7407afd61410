#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "common/src/base/UObject.h"

class TLogger;
class TLogAppender;
class TFileLogAppender;
class TSessionObjectFactory;

// Parses the command-line arguments (name=value, names without case, values
// trimmed), attaches the "logfile" to the "cmdline" logger and runs Process.
class TCmdLineProcessor : public TObject {
    QUORLANE_CLASS(TCmdLineProcessor)
public:
    TCmdLineProcessor();
    ~TCmdLineProcessor() override;

    // The process exit status: 0 when everything asked for ran and succeeded,
    // 1 otherwise. The program's own name is not among the arguments.
    int Execute(const QStringList& arguments);
    void SetSessionObjectFactory(TSessionObjectFactory* factory) { FSessionObjectFactory = factory; }

    const QStringList& Params() const { return FParams; }
    const QString& LogFileName() const { return FLogFileName; }
    // The trimmed value of the first argument named so (without case); empty when none.
    QString Value(const QString& name) const;

    // Blanks and control characters removed at both ends.
    static QString TrimValue(const QString& text);

protected:
    // True when everything it ran succeeded.
    virtual bool Process() { return false; }
    bool Parse(const QStringList& arguments);
    // Marks the run as failed (the exit status becomes 1).
    void Fail() { FFailed = true; }

    QStringList FParams;
    QString FLogFileName;
    TSessionObjectFactory* FSessionObjectFactory = nullptr;
    TLogger* FLogger = nullptr;
    std::unique_ptr<TFileLogAppender> FLogAppender;
    std::unique_ptr<TLogAppender> FErrorOutput;   // error lines also on stderr
    std::unique_ptr<TLogAppender> FExceptionLog;  // and in the exception log
    bool FFailed = false;
    QString FLogRefusal;  // why the named log file is not used
};
