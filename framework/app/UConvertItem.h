#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "common/src/base/UObject.h"

class TConvertTypeOptions;
class TSourceOptions;
class TDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;
class TDataReader;
class TDataWriter;
class TBadFileCreator;
class TPartRowDataReader;

// One source-to-destination run: the options it was configured from, the
// reader and writer made from them, and the bad-row file of the run.
class TConvertItem : public TObject {
    QUORLANE_CLASS(TConvertItem)
public:
    TConvertItem();
    ~TConvertItem() override;

    // Set by the session before each item.
    void Config(bool isMultiItem, TConvertTypeOptions* convertTypeOptions, TSourceOptions* sourceOptions,
                TDestOptions* destOptions, TConvertRowsSelectOptions* rowsSelectOptions,
                TConvertMiscOptions* miscOptions);
    void SetIsMultiItem(bool value) { FIsMultiItem = value; }
    void SetConvertTypeOptions(TConvertTypeOptions* options) { FConvertTypeOptions = options; }
    void SetSourceOptions(TSourceOptions* options) { FSourceOptions = options; }
    void SetDestOptions(TDestOptions* options) { FDestOptions = options; }
    void SetRowsSelectOptions(TConvertRowsSelectOptions* options) { FRowsSelectOptions = options; }
    void SetMiscOptions(TConvertMiscOptions* options) { FMiscOptions = options; }
    // The file the run logs to; it may not be the source file.
    void SetRunLogFile(const QString& fileName) { FRunLogFile = fileName; }

    bool IsMultiItem() const { return FIsMultiItem; }
    TConvertTypeOptions* ConvertTypeOptions() const { return FConvertTypeOptions; }
    TSourceOptions* SourceOptions() const { return FSourceOptions; }
    TDestOptions* DestOptions() const { return FDestOptions; }
    TConvertRowsSelectOptions* RowsSelectOptions() const { return FRowsSelectOptions; }
    TConvertMiscOptions* MiscOptions() const { return FMiscOptions; }

    TDataReader* DataReader() const { return FDataReader; }
    TDataWriter* DataWriter() const { return FDataWriter; }
    TBadFileCreator* BadFileCreator() const { return FBadFileCreator.get(); }

    virtual void Prepare();
    void ConfigDataReaderWithConvertRowsSelectOptions();
    virtual void DoAfterDataReaderOpen();
    void CheckColumnCounts();
    bool NeedConvert() const;
    virtual int GetErrorsToAllow() const;

    // Whether the destination's work starts (ends) with this item: always, except
    // inside a many-to-one run, where the first item that runs starts it and
    // the end of the run (EndRun) ends it, whatever became of its first and last items.
    virtual bool StartsWriterWork() const;
    virtual bool EndsWriterWork() const;

    // A run of items begins: no destination started, no file written yet.
    void BeginRun();
    // The run ends: a destination shared by a many-to-one run is completed;
    // raises (the destination left as it was) when that fails. Nothing else.
    void EndRun();
    // Drops the shared destination's output instead: the target stays as it was.
    void CancelRun();
    // The output file of the current writer; empty for other destinations.
    QString DestFileName() const;
    // Whether EndRun has a shared destination to complete.
    bool HasSharedWriterWork() const;
    // Whether the item is one of a many-to-one run, whose items share one destination.
    bool SharesDestination() const;
    // The destination's work has started: its file belongs to this run.
    void NoteWriterWorkStarted();
    // A file this run has written (an output or a bad-row file); no later item
    // may replace it.
    void NoteRunFile(const QString& fileName);
    // The item ran to its end and rejected nothing: a bad-row file of an
    // earlier run under its name is set aside (never a file of this run).
    void SetAsideEarlierBadFile();

protected:
    void CheckLogFileIsNotSource() const;
    // The output file of the item: not the log, not the bad-row file, not a
    // file written before in this run; the bad-row file gets a name of its own.
    void CheckRunFiles();
    // A later file of a many-to-one run into a kept destination, or of a run
    // whose files share the first file's column map: raises, naming them, when
    // it holds columns that destination or map has no place for.
    void CheckLaterFileColumns(const QStringList& firstColumns, const QString& place) const;

    bool FIsMultiItem = false;
    TConvertTypeOptions* FConvertTypeOptions = nullptr;
    TSourceOptions* FSourceOptions = nullptr;
    TDestOptions* FDestOptions = nullptr;
    TConvertRowsSelectOptions* FRowsSelectOptions = nullptr;
    TConvertMiscOptions* FMiscOptions = nullptr;
    QString FRunLogFile;
    TDataReader* FDataReader = nullptr;
    TDataWriter* FDataWriter = nullptr;
    std::unique_ptr<TPartRowDataReader> FRowWindow;  // over the source options' reader
    std::unique_ptr<TBadFileCreator> FBadFileCreator;
    bool FWriterWorkStarted = false;
    bool FKeptWriter = false;          // this item writes into the writer of an earlier item
    QStringList FWriterSourceColumns;  // the columns of the file the writer was made for
    QStringList FMapSourceColumns;     // the columns of the run's first file, whose map every file takes
    bool FMapFollowsFirst = false;     // this item takes the column map of the run's first file
    QSet<QString> FRunFiles;           // FilePathKey of each file written in this run
};
