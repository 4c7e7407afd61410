#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "framework/app/USessionExecutor.h"

class TConvertSession;
class TConvertOutputer;
class TBatchOutputer;
class TGridDataConverter;
class TConvertItem;

// Runs every item of a convert session through one converter, decides each
// item's state ("Success", "Partly", "Failed") and writes the run's frame lines.
// Every line names an item as GetShownSourceText does (an address without its secrets).
// A failing item is reported and the run goes on with the next.
class TConvertSessionExecutor : public TSessionExecutor {
    QUORLANE_CLASS(TConvertSessionExecutor)
public:
    TConvertSessionExecutor();
    ~TConvertSessionExecutor() override;

    void SetSession(TTaskSession* session) override;
    bool Execute() override;
    void Stop() override;
    // A signal that ends the run (StopSignals) stops it as Stop does; whether it is stopped.
    bool TakeSignalStop();
    void SetBatchOutputer(TBatchOutputer* outputer) { FBatchOutputer = outputer; }

    TGridDataConverter* Converter() const { return FConverter.get(); }
    int TotalConverted() const { return FTotalConverted; }
    // Items of the last run that failed or converted only partly.
    int FailedCount() const { return FFailedCount; }
    int TriedCount() const { return FTriedCount; }
    // One line per failed or partly converted item of the last run: its name and
    // why; a run that failed as a whole gives its reason.
    const QStringList& Failures() const { return FFailures; }
    // Records of the last run that could not be converted.
    int RecordErrorCount() const { return FRecordErrors; }
    // Items of the last run whose bad-row file could not be written.
    int BadFileFailures() const { return FBadFileFailures; }

protected:
    virtual void Convert();

private:
    // The names of the items of a run that failed (or converted partly) and
    // of those that succeeded.
    struct TItemLists {
        QStringList Failed;
        QStringList Succeeded;
        // The files of the succeeded items (a source's text may name more,
        // as a workbook's sheet), which a folder source moves.
        QStringList SucceededFiles;
    };
    void ConvertOne(int index, TItemLists& lists);
    // Ends a many-to-one run at an item that found its one destination held
    // by another run (a later item would write it after that run, over its
    // result) or that could not write it (no later item could).
    void EndAtDestinationFailure(const std::exception& e);
    void CountItem();
    void SetOutcome(const QString& name, TItemLists& lists);
    void EndSharedDestination(TItemLists& lists);
    void ReportTotals(const QString& word, const QStringList& failed);
    void DumpRecentSession();
    void BindOutputer();
    void StartBatch();
    void Report(const QString& text);
    // "Convert Failed", the step that failed ("where"), the reason, then the
    // item it was when known.
    void ReportItemFailure(const std::exception& e, const QString& message, const QString& where,
                           const QString& item = QString());
    // The counts of the items of a run of several: tried, succeeded, failed.
    void ReportItemCounts(const QString& word, const QStringList& failed);
    // An item that a Stop ended in the middle of a step (writing, saving).
    void ReportItemStopped(const QString& message);
    void SetItemState(const QString& state);

    bool FStopped = false;
    bool FRunEnded = false;         // no later item of the run is tried
    bool FDestinationLost = false;  // the shared destination could not be written
    int FItemCount = 0;
    int FTotalConverted = 0;
    int FTotalBadRows = 0;
    int FFailedCount = 0;
    int FTriedCount = 0;
    int FRecordErrors = 0;
    int FBadFileFailures = 0;
    QStringList FFailures;
    TConvertSession* FConvertSession = nullptr;
    TConvertItem* FConvertItem = nullptr;
    std::unique_ptr<TGridDataConverter> FConverter;
    TConvertOutputer* FConvertOutputer = nullptr;
    TBatchOutputer* FBatchOutputer = nullptr;
};
