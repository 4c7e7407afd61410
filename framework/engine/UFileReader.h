#pragma once
#include <QString>
#include <QStringList>

#include "framework/engine/UDataReader.h"

// Base of every reader whose source is one file. It checks the file, logs facts
// about it once per run, can add a last column "FileName" with the source
// file's name, and names the bad-row file of the source.
class TFileReader : public TDataReader {
    QUORLANE_CLASS(TFileReader)
public:
    TFileReader() = default;

    virtual bool WantsPreviewLog() { return true; }
    virtual bool WantsLineCount() { return true; }
    // The line count is taken when first asked for (EnsureLineCount), not by InitFile.
    virtual bool CountsLinesOnDemand() { return false; }
    // The value of one of the file's own columns in the current record.
    virtual QString ColumnValueNoFileName(int index) = 0;

    // Raises "Can not find file: " or "The file is empty: " + the name; else
    // keeps the name and, when WantsLineCount and not CountsLinesOnDemand,
    // takes the line count.
    void InitFile(const QString& fileName);
    // Debug lines about the file (name, size, lines, preview), once per run.
    void LogFileInfo();

    int GetColumnCount() override;
    QString GetColumnName(int index) override;
    // Final: FilteredValueRef takes the file's own values straight from
    // ColumnValueNoFileName.
    QString GetColumnValue(int index) final;
    QString FilteredValue(int index) final { return GetColumnValue(index); }
    const QString& FilteredValueRef(int index, QString& scratch) override;
    QString GetDescriptionText() override;  // "From File: " + ShownFileName()
    // BadFileNameOf(ShownFileName()).
    QString GetBadFileName() override;
    // The bad-row file of a source file: its name less its extension, "_bad",
    // then ".csv" for a ".txt", ".xls" or ".xlsx" source (exact case), else ".txt".
    static QString BadFileNameOf(const QString& sourceFile);

    void SetFileNameAsColumn(bool value) { FileNameAsColumn = value; }
    void SetWithoutExt(bool value) { WithoutExt = value; }
    const QString& FileName() const { return FFileName; }
    // The file as a person knows it: for a stand-in link of a name that is not
    // valid UTF-8 (FileNameBytes), the original path with its stray bytes shown.
    const QString& ShownFileName() const { return FShownFileName; }
    const QStringList& ColumnNames() const { return FColumnNames; }
    qint64 LineCount() const { return FLineCount; }
    bool LineCountEstimated() const { return FLineCountEstimated; }

protected:
    // Counts the lines of the file unless they are counted already.
    void EnsureLineCount();

    bool FileNameAsColumn = false;
    bool FLineCounted = false;
    bool WithoutExt = false;
    bool FLineCountEstimated = false;
    qint64 FLineCount = 0;
    QString FFileName;
    QString FShownFileName;
    QStringList FColumnNames;  // the file's own column names, filled on Open
};
