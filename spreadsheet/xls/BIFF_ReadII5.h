#pragma once
// Reads the record stream of an .xls workbook (BIFF8, and BIFF5 for reading
// only) into the workbook model and the BIFF root's record lists.
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QStringList>

class TXLSReadII {
public:
    explicit TXLSReadII(TBIFF5& root);
    void Read(const QByteArray& bytes);

private:
    struct TBoundSheet {
        QString Name;
        uint32_t Position = 0;
        uint8_t State = 0;
        uint8_t Type = 0;
        int Worksheet = -1; // model index, -1 for other kinds
    };
    enum TDisposition { dKeep, dStore, dDrop };

    void Record(uint16_t id, const QByteArray& body, qint64 headerPos);
    void Bof(const QByteArray& body, qint64 headerPos);
    void Eof();
    TDisposition Globals(uint16_t id, const QByteArray& body);
    TDisposition Sheet(uint16_t id, const QByteArray& body);
    void Store(uint16_t id, const QByteArray& body);
    void Placeholder(uint16_t id);
    void FilePass(const QByteArray& body);
    void BoundSheet(const QByteArray& body);
    void Font(const QByteArray& body);
    void Format(const QByteArray& body);
    void XF(const QByteArray& body);
    void Palette(const QByteArray& body);
    void SST(const QByteArray& body, const std::vector<int>& pieces);
    void WriteAccess(QByteArray body);
    void Window1(const QByteArray& body);
    // Defined names and the references they use (kept until the globals end).
    void SupBook(const QByteArray& body);
    void ExternSheet(const QByteArray& body);
    void ReadNames();
    void ReadName(const QByteArray& body);
    int NameSheet(int ixti) const;
    QString LabelText(TBiffCursor& c);
    int ModelXF(int fileXF) const;
    bool CellPlace(int col, int row);
    void StoreString(int col, int row, int xf, const QString& text);
    void Warn(const QString& text);

    TBIFF5& FRoot;
    TXc12Manager& FManager;
    TXLSStream FStream;
    int FVersion = 6;
    QString FCodePage;
    std::vector<TBoundSheet> FSheets;
    std::vector<int> FFileFonts; // file font index -> model font index
    int FFileXFs = 0;
    bool FInGlobals = false;
    bool FSeenGlobals = false;
    int FSubstream = -1; // index into FSheets of the current sheet substream
    TXc12DataWorksheet* FWorksheet = nullptr;
    TSheet* FSheet = nullptr;
    const void* FCellsPlacedIn = nullptr; // the sheet whose cell placeholder is stored
    int FSkipDepth = 0; // nested substreams that are skipped (charts, macro sheets)
    bool FSkipUserViews = false;
    TDisposition FLast = dDrop; // what became of the record a CONTINUE follows
    // A formula whose text result follows in a STRING record.
    int FPendingCol = -1, FPendingRow = -1, FPendingXF = 0;
    int FWarnings = 0;
    std::vector<bool> FSupBookSelf; // per SUPBOOK: the workbook itself
    struct TExternSheet {
        int SupBook = 0, First = 0, Last = 0;
    };
    std::vector<TExternSheet> FExternSheets;
    std::vector<QByteArray> FNames;
};
