#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "common/src/base/UObject.h"
#include "framework/engine/UCsvRecordFormatter.h"

class TDataReader;
class TFlatFileWriter;

// The bad-row file of a convert item: the records that failed to be written,
// comma-separated, double-quoted, UTF-8 with a byte-order mark, CR LF line ends,
// beside the source. Created on the first rejected record of a run; an older
// file of that name is then moved to ".bak". Only a file this run created is
// ever removed. A failure to create or write it raises: a rejected record that
// cannot be kept fails the item.
class TBadFileCreator : public TObject {
    QUORLANE_CLASS(TBadFileCreator)
public:
    TBadFileCreator();
    ~TBadFileCreator() override;

    // After the item's reader opened: the file name and columns come from it.
    void Prepare(TDataReader* reader);
    // Arms the file for a run; nothing is written yet.
    void StartCreate();
    // Copies the reader's current record (every column it has).
    void WriteBadRecord();
    // Copies a whole rejected record, however many values it has.
    void WriteBadRecord(const QStringList& values);
    // A batch writer's rejected text as one line of the file.
    void WriteText(const QString& text);
    void EnsureCreated();
    // When the folder of BadFileName does not take new files, the file goes to
    // the folder "Quorlane" under the user's documents folder.
    void CheckFolder();
    // Close, then DeleteIfNoRows.
    void Finish();
    void Close();
    void DeleteIfNoRows();
    // After a run that ended and rejected nothing: a file of BadFileName left by
    // an earlier run would pass for this run's, so it becomes
    // "<BadFileName>.bak" (an older backup giving way), logged at info level.
    // A failure is logged as a warning; the conversion stands.
    void SetAsideEarlierFile();

    const QString& BadFileName() const { return FBadFileName; }
    // Another name than the reader's, given after Prepare (one run never
    // writes two bad-row files of one name).
    void SetBadFileName(const QString& name) { FBadFileName = name; }
    bool RowWritten() const { return FRowWritten; }
    // A write, the creation or the close of the file failed since StartCreate:
    // the output is dropped whole, so the file holds no record of this run.
    bool Failed() const { return FFailed; }
    bool Opened() const { return FOpened; }
    int ColumnCount() const { return FColumnCount; }

private:
    // Runs step; a failure marks the file failed, is logged at debug level
    // after the text given, and passes on.
    template <typename F>
    void Guarded(const QString& failure, F step);

    QString FBadFileName;
    bool FRowWritten = false;
    bool FFailed = false;
    bool FOpened = false;
    bool FCreatedThisRun = false;
    TDataReader* FReader = nullptr;  // not owned
    std::unique_ptr<TFlatFileWriter> FWriter;
    TCsvRecordFormatter FFormatter;  // comma, double quote
    qsizetype FOpenColumnCount = 0;  // the columns of the open file: shorter records are filled up
    int FColumnCount = 0;
    bool FHeader = false;
    QStringList FColumnNames;
};
