#pragma once
#include <QHash>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/engine/UExcelObject.h"

// Workbook access that keeps no sheet's cells. Open reads the workbook once
// through the workbook component's direct read for each sheet's extent, count
// of values and first row; the current sheet's cells are then read once more
// on a thread of their own and handed over in row order, a few rows at a time.
// Only the shared strings, styles and the file's bytes stay in memory. Rows are
// asked in ascending order; asking an earlier row reads the sheet again.
// Open raises when a sheet's rows stand out of order in the file (the cell
// store then reads it).
class TDirectExcelObject : public TExcelObject {
    QUORLANE_CLASS(TDirectExcelObject)
public:
    TDirectExcelObject();
    ~TDirectExcelObject() override;

    void Open() override;
    bool SkipSheet(int position) override;
    void ListSheets() override;
    int RowCount(int position) override;
    QStringList FirstRow(int position) override;
    void SelectSheet(int position) override { SheetIndex = position; }
    void Reopen() override { StopStream(); }
    void Close() override { StopStream(); }
    QVariant CellVariant(int row, int column) override;
    QString CellText(int row, int column) override;
    QString CellValue(int row, int column) override;
    qint64 StoredCellCount(const QString& sheetName) const override;

    // As those of TNativeExcelObject.
    QString Password;
    std::function<bool(const QString& fileName, QString& password)> OnPassword;

    // How many times the cells of a sheet have been read on the stream thread.
    int Streams() const { return FStreams; }
    // Whether a sheet of this workbook is read so: [Excel] DirectRead of
    // config.ini, 1 always, 0 never; otherwise (the default) an .xlsx of at
    // least DirectReadMinBytes, whose cell store would grow with its rows. A
    // smaller workbook, and an .xls (at most 65,536 rows), read faster whole.
    static bool Enabled(const QString& setting, bool xlsx, qint64 bytes);
    static bool Enabled(const QString& fileName, bool xlsx);
    static constexpr qint64 DirectReadMinBytes = qint64(16) << 20;

    // A cell as the stream hands it over.
    struct TCell {
        enum TKind : uint8_t { ckNone, ckBoolean, ckNumber, ckText };
        TKind Kind = ckNone;
        bool Boolean = false;
        double Number = 0;
        QString Text;  // a string or error text, or a number as its format shows it
    };
    struct TRow {
        int Row = -1;
        std::vector<TCell> Cells;  // by column
    };

private:
    struct TSheetInfo {
        int Index = -1;  // the component's sheet index of the read events
        qint64 Cells = 0;
        int LastRow = -1, LastCol = -1;
        QStringList First;
    };
    const TCell* Find(int row, int column);
    void StartStream();
    void StopStream();
    void RunStream(QString fileName, QString password, int sheetIndex);
    bool NextRow();

    QString FOpenedWith;                 // the password the workbook opened with
    QStringList FAllNames;               // every sheet of the component, in order
    QHash<QString, TSheetInfo> FSheets;  // by name, sheets with values only

    // The stream: the sheet it reads, the row asked last and the row at hand.
    QString FStreamSheet;
    int FAsked = -1;
    TRow FRow;
    std::vector<TRow> FBatch;
    size_t FBatchPos = 0;
    bool FStreamEnded = true;
    int FStreams = 0;

    // Shared with the stream thread.
    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::vector<TRow>> FQueue;
    bool FStop = false;
    bool FFinished = false;
    std::exception_ptr FError;
};
