#pragma once
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "common/src/base/UObject.h"

class TConvertStatus;
class Exception;

// The general conversion loop of one item: prepare, start, take records one at
// a time while there are more and nothing asks to stop, end, and always finish.
// Counts and texts of the item travel through the owned status.
class TIterativeConverter : public TObject {
    QUORLANE_CLASS(TIterativeConverter)
public:
    TIterativeConverter();
    ~TIterativeConverter() override;

    // Runs one item; exceptions from the steps leave after Finish has run.
    bool Execute();
    // Holds for the rest of the run, also when it comes before the loop starts.
    void Stop() {
        FStopped = true;
        ++FStopRequests;
    }
    bool IsStopped() const { return FStopped; }
    // A signal that ends the run (StopSignals) stops it as Stop does; whether it is stopped.
    bool TakeSignalStop();
    // Clears a stop of an earlier run; the run's owner calls it before the first item.
    void ResetStop() { FStopped = false; }
    // Which long step a Stop ended (EAbort), as "Saving workbook was stopped.";
    // empty when none was.
    const QString& StopText() const { return FStopText; }
    // The message of a failure: StopText for the EAbort of a stop.
    QString FailureText(const std::exception& e) const;
    // The EAbort with which a Stop ended a long step: the run's owner reports it.
    bool IsStopAbort(const std::exception& e) const;
    // Runs a long step outside the items (completing a destination that they
    // share) with the progress and the stop of the steps after the loop: a
    // Stop asked for while it runs ends it with EAbort and StopText.
    void RunLongStep(const std::function<void()>& step);

    TConvertStatus* Status() const { return FStatus.get(); }
    int ErrorLimit() const { return FErrorLimit; }
    void SetErrorLimit(int limit) { FErrorLimit = limit; }
    int RecordIndex() const { return FRecordIndex; }
    const QString& StepName() const { return FStepName; }

    // Lets the window process its pending events with the progress; nothing
    // on the command line.
    static void SetProcessMessagesHook(std::function<void()> hook);
    // Asked once a stopped item has written part of its own destination, with
    // that destination's name: true keeps the part written, false drops it and
    // leaves the destination as it was before the run. Without a hook the part
    // is dropped.
    static void SetKeepStoppedOutputHook(std::function<bool(const QString&)> hook);
    static bool KeepStoppedOutput(const QString& destination);

protected:
    virtual void Init() {}
    virtual void StartConvert();
    virtual void AfterLoop() {}
    virtual void EndConvert();
    virtual void Finish() {}
    // A step failed with failure: drop what the item made so far (before Finish).
    virtual void Abort(const std::exception_ptr& failure) { Q_UNUSED(failure); }
    virtual bool IsSkipped() { return false; }
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual void ConvertOneRecord() = 0;
    // Takes and converts up to maxCount next records at once where it can,
    // none of them failing; returns how many (0: Next and ConvertOneRecord
    // take the next record).
    virtual int ConvertRun(int maxCount) {
        Q_UNUSED(maxCount);
        return 0;
    }
    virtual bool IsTotalUnknown();
    virtual void CalcTotalRows() = 0;

    void RunLoop();
    bool ShouldStop();
    bool ErrorLimitReached();
    bool RowLimitReached();
    // Counts the record; progress and the window's events follow every
    // kProgressRecords records or kProgressMs milliseconds, and when final.
    void UpdateProgress(bool final);
    // Counts a run of records that ConvertRun converted.
    void CountRun(int count);
    void FireProgress();
    void SetConvertedCount(bool final);
    void ReportErrorLimit();
    void ReportException(const QString& message);
    void ReportRecordError(const QString& text, const QString& message);
    void LogFirstErrors(const QString& message);
    // A long step after the loop (see TWorkProgress): shows its progress, lets
    // the window answer, and raises EAbort when Stop was asked for since BeginLongStep.
    void BeginLongStep();
    void LongStepProgress(const QString& step, double done);

    bool FStopped = false;
    QString FStopText;
    int FStopRequests = 0;
    int FStopRequestsAtStep = 0;
    quint32 FStepTick = 0;
    bool FLimitReached = false;
    int FErrorLimit = 0;
    int FLoggedErrorCount = 0;
    int FRecordIndex = 0;
    static constexpr int kProgressRecords = 4096;
    static constexpr quint32 kProgressMs = 50;
    int FRecordsSinceProgress = 0;
    quint32 FProgressTick = 0;
    QString FStepName;
    std::unique_ptr<TConvertStatus> FStatus;
};
