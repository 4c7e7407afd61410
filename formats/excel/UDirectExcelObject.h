#pragma once
#include <QHash>
#include <QSet>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/engine/UExcelObject.h"

class TXLSComponent5;
class TXLSEventCell;
class TXc12Manager;

// Workbook access that keeps no sheet's cells. Open reads the workbook
// through the workbook component's direct read for each sheet's first row and
// extent: an .xlsx sheet declares its extent in its dimension element, an
// .xls sheet in its DIMENSIONS record, and only its first rows are read then
// (the rest of an .xls sheet's records are passed over); a sheet without one
// is read whole to count it. The current sheet's cells are then read
// on a thread of their own and handed over in row order, a few rows at a time:
// an .xlsx from the package Open left open, a BIFF5/BIFF8 .xls from that
// sheet's records in the record stream Open kept (an older .xls is read
// anew). Only the shared strings, styles and the file's bytes stay in memory. Rows are
// asked in ascending order; asking an earlier row reads the sheet again.
// An extent is believed when the sheet's first row with values reaches its
// declared last column. Open raises when a counted sheet's rows stand out of
// order in the file (the cell store then reads it). A declared sheet is
// checked as it streams: rows out of order within a few hundred are put in
// order, rows past the last value are not read, rows past the declared ones
// are read on; a value right of the declared extent or rows further out of
// order fail the read naming the sheet, as the header already given would be
// wrong.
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
    bool EndsBefore(int row) override;
    bool RowCountDeclared() override;
    QVariant CellVariant(int row, int column) override;
    QString CellText(int row, int column) override;
    QString CellValue(int row, int column) override;
    qint64 StoredCellCount(const QString& sheetName) const override;

    // As those of TNativeExcelObject.
    QString Password;
    std::function<bool(const QString& fileName, QString& password)> OnPassword;

    // Whether the workbook opened last is this file, unchanged since: its
    // sheet tables and open package serve another read without opening it again.
    bool Holds(const QString& fileName) const;
    // How many times a workbook has been opened, and how many times the cells
    // of a sheet have been read on the stream thread.
    int Opens() const { return FOpens; }
    int Streams() const { return FStreams; }
    // Whether a sheet of this workbook is read so: [Excel] DirectRead of
    // config.ini, 0 never; otherwise (the default) every .xlsx and .xls.
    static bool Enabled(const QString& setting, bool xlsx);
    static bool EnabledFor(bool xlsx);

    // A cell as the stream hands it over.
    struct TCell {
        enum TKind : uint8_t { ckNone, ckBoolean, ckNumber, ckText };
        TKind Kind = ckNone;
        bool Boolean = false;
        bool General = false;  // a number shown in the General format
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
        // The extent the sheet declares, while it is believed; Declared once
        // the first row is read and the rest passed over (Cells unknown).
        int DeclaredRow = -1, DeclaredCol = -1;
        int FirstValueRow = -1;
        bool Declared = false;
    };
    // What the stream checks of a declared sheet.
    struct TStreamCheck {
        QString Sheet;
        int LastRow = -1, LastCol = -1;  // -1: the sheet was counted
        qint64 MaxEmpty = 0;             // the empty cells rows past LastRow may add
    };
    // What Open's read gathers: the sheet at hand, the row of its last cell,
    // and whether every sheet's rows came in order.
    struct TOpenScan {
        TSheetInfo* Sheet = nullptr;
        int LastRow = -1;
        bool Ordered = true;
        QString Unordered;  // a sheet whose rows did not
        qint64 MaxEmpty = 0;
    };
    void ScanCell(TOpenScan& scan, TXLSEventCell& e, const TXc12Manager& manager);
    void ScanSheet(TOpenScan& scan, const TXLSEventCell& e);
    class TStream;
    const TCell* Find(int row, int column);
    void MoveTo(int row);
    void StartStream();
    void StopStream();
    void RunStream(QString fileName, QString password, int sheetIndex, TStreamCheck check);
    bool NextRow();
    void LogWarnings(const std::vector<QString>& warnings);

    QString FOpenedWith;  // the password the workbook opened with
    // The workbook Open read, held open for the streams of an .xlsx, and
    // what the file was like then.
    std::unique_ptr<TXLSComponent5> FBook;
    QString FStamp;
    int FOpens = 0;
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
    QSet<QString> FLogged;  // the warnings logged since Open
    // RowCountDeclared of the sheet named last, after the open numbered FDeclaredOpens.
    QString FDeclaredSheet;
    int FDeclaredOpens = -1;
    bool FDeclared = false;

    // Shared with the stream thread.
    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::vector<TRow>> FQueue;
    std::vector<std::vector<TRow>> FSpare;  // batches used up, for their room
    bool FStop = false;
    bool FFinished = false;
    std::exception_ptr FError;
    std::vector<QString> FWarnings;
};
