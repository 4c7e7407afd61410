#pragma once
#include <QList>
#include <QStringList>
#include <memory>

#include "framework/model/UDataConvertModel.h"

class TDataReader;
class TPartColumnDataReaderAdapter;
class TTableStruct;

// The format-neutral source options: which columns are taken and in which
// order, the format's reader, a sample of up to 10 records and the source's
// table structure. Format subclasses create and configure their reader.
//
// Two-phase: the creator calls AfterConstruction(), which makes the table
// structure through CreateTableStruct and the reader through the format's
// CreateDataReader.
class TSourceOptions : public TKeyedOptions<TSourceOptions, TDataConvertModel> {
    QUORLANE_CLASS(TSourceOptions)
public:
    static const TOptionKeys<TSourceOptions>& KeyTable();
    static constexpr int SampleCount = 10;

    TSourceOptions();
    ~TSourceOptions() override;
    void AfterConstruction() override;

    QString SetType = QStringLiteral("SetType1To1");
    QString DisplayName;
    QString ItemName;
    bool MapColumns = false;
    QStringList Columns;              // selected columns, 0-based decimal, output order
    QStringList SelectedColumnNames;  // parallel to Columns
    QStringList ColumnNames;          // every column of the source, from the last sample
    QList<QStringList> SampleRows;

    TDataReader* Reader() const { return FReader.get(); }
    // The source's table structure: the selected column names with the field
    // type, and for a date column the date format, of each in the sample. Owned;
    // none before AfterConstruction.
    TTableStruct* TableStruct() const { return FTableStruct.get(); }

    void LoadFromFile(const QString& fileName, const QString& section) override;
    // Fresh sample: column names and up to 10 records of the configured reader.
    virtual void ReadSourceSample();
    void AfterLoad() override { ReadSourceSample(); }
    QString ToString() const override;

    // The reader to convert from: the format's reader, or a column wrapper over
    // it when only some columns are selected.
    virtual TDataReader* DataReader();
    // Makes the empty table structure; runs in AfterConstruction.
    virtual void CreateTableStruct();
    virtual void CreateDataReader() = 0;
    virtual TDataReader* ApplyToReader() = 0;
    virtual void ConfigDataReader() { ApplyToReader(); }
    // The table structure of the selected columns (SelectedColumnNames).
    virtual void BuildTableStruct();
    virtual QStringList GetSelectedColumnNames() const;
    virtual void DropStaleSelection();
    virtual bool UseColumnNames() const { return true; }
    virtual void BeforeReadSample() {}
    virtual int IndexOfColumn(const QString& name) const;
    virtual void RefreshTableStruct() { BuildTableStruct(); }
    virtual QString GetSourceText() const = 0;
    // The source as every message and log names it for people: an address
    // without its user name, password or secret query values, a control
    // character but the tab escaped (LogSafeText).
    QString GetShownSourceText() const;
    // True when the run downloads the source before reading it: a sample read
    // at load would read the file that the download replaces, or none.
    virtual bool AwaitsDownload() const { return false; }
    virtual QString GetItemName() const = 0;
    virtual void SetDataSource(const QString& text) = 0;
    virtual void SetSourceParam(const QString& name, const QString& value) = 0;
    virtual QString GetSourceParam(const QString& name) const = 0;

    // The sample of the selected columns, in output order, as the reader that
    // DataReader gives reads them (a position without a column is empty).
    QList<QStringList> SelectedSampleRows() const;
    // Sample, selection and table structure for a run; returns the configured reader.
    TDataReader* PrepareConvert();
    void SelectAllColumns();
    void ClearSample();
    void ClearSelection();
    void ClearSelectionUnlessMapped();
    void AddSelectedColumn(int number, const QString& name);
    bool IsColumnSelected(int number) const;
    int SelectedIndexOf(int number) const;
    int SelectedCount() const { return static_cast<int>(Columns.size()); }
    int ColumnCount() const { return static_cast<int>(ColumnNames.size()); }
    bool UsesAllColumns() const;
    // Columns rebuilt from the chosen names (each as ResolveSelectedColumn
    // finds it; one it cannot find gives the first column of that name, or -1).
    void SyncColumnsFromNames();
    // The source column that selected position i reads: the stored number
    // when that column bears the chosen name; else the one column of that name
    // (the columns moved). A source without column names (no header) is read
    // by the stored number. -1 when no column answers, problem (when given)
    // then saying why.
    int ResolveSelectedColumn(qsizetype i, QString* problem = nullptr) const;
    // The number of selected positions (Columns, or the names where a
    // hand-written file gives more of them).
    qsizetype SelectionSize() const;
    // Raises, naming the chosen column, the source and its columns, when a
    // selected position has no column to read.
    void CheckSelectedColumns() const;

protected:
    // The table structure gets the names, and the field types and date formats
    // that the sample gives the source columns at those positions (0-based; a
    // position outside the source reads as empty values).
    void FillTableStruct(const QStringList& names, const QList<int>& columns);

    // The format's reader; subclasses create it in CreateDataReader.
    std::unique_ptr<TDataReader> FReader;
    std::unique_ptr<TTableStruct> FTableStruct;

private:
    // Raises when a selected number names a column the source does not have.
    void DropColumnsOutOfRange();
    std::unique_ptr<TPartColumnDataReaderAdapter> FColumnReaderAdapter;
    QString FSessionFile;  // the file last loaded from, named in column-map errors
};
