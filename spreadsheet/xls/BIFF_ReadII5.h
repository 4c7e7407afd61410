#pragma once
// Reads the record stream of an .xls workbook (BIFF8, and BIFF5 of Excel
// 5.0/95) into the workbook model and the BIFF root's record lists.
#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_ByteText5.h"
#include "spreadsheet/xls/BIFF_FormulaBiff5.h"
#include "spreadsheet/xls/BIFF_ReadCells5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QHash>
#include <QStringList>

#include <map>
#include <memory>

class TXLSReadII {
public:
    explicit TXLSReadII(TBIFF5& root);
    void Read(const QByteArray& bytes);
    // After a direct read of a BIFF5 or BIFF8 workbook: hands the cells of
    // worksheet (its model index) to the read-cell event again, from its
    // substream where Read found it, without the rest of the stream; a sheet
    // Read did not find has none.
    void ReadSheetCells(int worksheet);

private:
    struct TBoundSheet {
        QString Name;
        uint32_t Position = 0;
        uint8_t State = 0;
        uint8_t Type = 0;
        int Worksheet = -1;   // model index, -1 for other kinds
        qint64 Found = -1;    // where Read found its BOF
        int FoundRecord = 0;  // the number of that record in the stream
    };
    enum TDisposition { dKeep, dStore, dDrop, dObject };
    // A record's handler in the workbook globals or a worksheet substream.
    using THandler = TDisposition (TXLSReadII::*)(uint16_t id, const QByteArray& body);

    // An Excel 2.1, 3.0 or 4.0 worksheet file, or an Excel 4.0 workbook.
    void ReadBiff4();
    void ReadBiff4Workbook();
    struct TBiff4Bundle {
        QString Name;
        uint32_t Position = 0;  // of the sheet's BOF; 0 when the record does not say
        THiddenState State = hsVisible;
    };
    std::vector<TBiff4Bundle> ReadBiff4Globals();
    // One worksheet substream from its BOF to its EOF; false for a chart or
    // macro sheet of a workbook, which is passed over.
    bool ReadBiff4Sheet(const QString& name, THiddenState state, bool inWorkbook);
    class TBiff4Sheet;
    QHash<QString, int> FBiff4Formats;  // number format code -> model id, for all sheets

    // The record loop of BIFF5 and BIFF8.
    void BeginRead();
    void ReadRecord(uint16_t id, uint16_t length, qint64 headerPos);
    // Passing over the rest of a sheet a direct read wants no more cells of
    // (FPassNest >= 0): true while the record is passed over.
    bool PassOver(uint16_t id, uint16_t length);
    // A record's body with the CONTINUE records that go on with it.
    // The CONTINUE records after a record, appended to its body (a text's
    // without the option byte each starts with in BIFF8).
    void AppendContinues(QByteArray& body, bool text);
    void AppendContinuedText(QByteArray& body, int at);
    void CheckTextLength(int col, int row, const QString& text, int most) const;
    // One record of ReadSheetCells at its nesting depth; false at the sheet's EOF.
    bool ReadSheetCellRecord(uint16_t id, uint16_t length, int& depth);
    void EndRead();
    void Record(uint16_t id, const QByteArray& body, qint64 headerPos);
    void Keep(TDisposition d, uint16_t id, const QByteArray& body);
    void Bof(uint16_t id, const QByteArray& body, qint64 headerPos);
    void GlobalsBof(const QByteArray& body);
    // A substream other than a worksheet: kept whole (charts, macro sheets
    // and modules of BIFF8) or passed over.
    void OtherSubstream(uint16_t id, const QByteArray& body, uint16_t type, int found);
    // A record of a substream kept whole (chart, macro sheet, embedded chart).
    void KeepRaw(uint16_t id, const QByteArray& body);
    void Eof();
    void Store(uint16_t id, const QByteArray& body);
    void Placeholder(uint16_t id);

    // The workbook globals, by record group (BIFF_ReadIIGlobals5.cpp).
    TDisposition Globals(uint16_t id, const QByteArray& body);
    TDisposition ReadFilePass(uint16_t id, const QByteArray& body);
    TDisposition CodePage(uint16_t id, const QByteArray& body);
    TDisposition WorkbookWord(uint16_t id, const QByteArray& body);
    TDisposition BookBool(uint16_t id, const QByteArray& body);
    TDisposition KeepStored(uint16_t id, const QByteArray& body);
    TDisposition WriteAccess(uint16_t id, const QByteArray& body);
    TDisposition FileSharing(uint16_t id, const QByteArray& body);
    TDisposition Window1(uint16_t id, const QByteArray& body);
    TDisposition ReadBoundsheet(uint16_t id, const QByteArray& body);
    TDisposition ReadFont(uint16_t id, const QByteArray& body);
    static uint8_t FontStyle(bool bold, uint16_t options);
    TDisposition Format(uint16_t id, const QByteArray& body);
    TDisposition ReadXF(uint16_t id, const QByteArray& body);
    TDisposition Palette(uint16_t id, const QByteArray& body);
    TDisposition Style(uint16_t id, const QByteArray& body);
    TDisposition NameOrReference(uint16_t id, const QByteArray& body);
    TDisposition DrawingGroup(uint16_t id, const QByteArray& body);
    TDisposition UserViews(uint16_t id, const QByteArray& body);
    TDisposition Drop(uint16_t id, const QByteArray& body);
    // SST with its CONTINUE records appended; pieces: where each CONTINUE's part starts in the body.
    void ReadSST(const QByteArray& body, const std::vector<int>& pieces);
    struct TSSTPieces {
        const std::vector<int>& Starts;
        int End = 0;
        size_t Next = 0;
        // The start of the first piece after pos (the body's end after the last).
        int After(int pos);
    };
    // One shared string: its header, its characters and its formatting runs
    // (their fonts the model's); the phonetic block is passed over.
    // True when some piece of the characters was 16-bit.
    bool ReadString(TBiffCursor& c, TSSTPieces& pieces, std::u16string& text, std::vector<TXc12FontRun>& runs);
    // Formatting runs of a string of length characters (BIFF8: first character and font, 16 bits each).
    void ReadRuns(TBiffCursor& c, int runCount, int length, std::vector<TXc12FontRun>& runs);
    // The characters of a string piece by piece across the CONTINUE records it
    // runs over (one piece when it fits), each further piece starting with its
    // own option byte; 8-bit pieces are widened.
    bool ReadSplitString(TBiffCursor& c, TSSTPieces& pieces, int count, bool wide, std::u16string& text);

    // Worksheet records, by record group: cells and formulas, rows and
    // columns (BIFF_ReadIISheet5.cpp); views, page settings, hyperlinks and
    // filters (BIFF_ReadIISheetSettings5.cpp).
    TDisposition Sheet(uint16_t id, const QByteArray& body);
    // The records after a FORMULA that belong to it (STRING, SHRFMLA, ARRAY, TABLE).
    static bool FollowsFormula(uint16_t id);
    TDisposition Number(uint16_t id, const QByteArray& body);
    TDisposition Rk(uint16_t id, const QByteArray& body);
    TDisposition MulRk(uint16_t id, const QByteArray& body);
    TDisposition LabelSst(uint16_t id, const QByteArray& body);
    TDisposition Blank(uint16_t id, const QByteArray& body);
    TDisposition MulBlank(uint16_t id, const QByteArray& body);
    TDisposition Label(uint16_t id, const QByteArray& body);
    TDisposition BoolErr(uint16_t id, const QByteArray& body);
    TDisposition ReadFormula(uint16_t id, const QByteArray& body);
    TDisposition FormulaString(uint16_t id, const QByteArray& body);
    TDisposition Row(uint16_t id, const QByteArray& body);
    TDisposition ColInfo(uint16_t id, const QByteArray& body);
    TDisposition Dimensions(uint16_t id, const QByteArray& body);
    TDisposition MergedCells(uint16_t id, const QByteArray& body);
    TDisposition CondFmt(uint16_t id, const QByteArray& body);
    TDisposition Validations(uint16_t id, const QByteArray& body);
    TDisposition SheetObject(uint16_t id, const QByteArray& body);
    TDisposition HeaderFooter(uint16_t id, const QByteArray& body);
    TDisposition Margin(uint16_t id, const QByteArray& body);
    TDisposition PageBreaks(uint16_t id, const QByteArray& body);
    TDisposition Pane(uint16_t id, const QByteArray& body);
    TDisposition Window2(uint16_t id, const QByteArray& body);
    TDisposition Selection(uint16_t id, const QByteArray& body);
    TDisposition SheetSetting(uint16_t id, const QByteArray& body);
    void SheetSettingToModel(uint16_t id, const QByteArray& body);
    TDisposition Hyperlink(uint16_t id, const QByteArray& body);
    TDisposition FilterMode(uint16_t id, const QByteArray& body);
    TDisposition AutoFilterInfo(uint16_t id, const QByteArray& body);
    TDisposition AutoFilter(uint16_t id, const QByteArray& body);
    // Reads a holder's records and takes their formulas over in the model's form.
    void HoldFormulas(TFormulaRecords& records, const std::function<void()>& read);
    // HLINK (and the HLINKTOOLTIP after it) into the model's hyperlinks;
    // false when the body is damaged, and the record is kept as read.
    bool ReadHyperlink(const QByteArray& body);
    void ReadHyperlinkTooltip(TXc12Hyperlink& link);
    // AUTOFILTERINFO and AUTOFILTER into the model's filter, on the area of
    // the sheet's _FilterDatabase name; false when the model can not hold it.
    bool ReadAutoFilterInfo(const QByteArray& body);
    // The area of the sheet's _FilterDatabase name; false when it has none.
    bool FilterDatabaseArea(TXLSCellArea& area);
    bool ReadAutoFilter(const QByteArray& body);

    // Defined names and the references they use (kept until the globals end).
    void SupBook(const QByteArray& body);
    void ExternSheet(const QByteArray& body);
    void ReadNames();
    void ReadName(const QByteArray& body);
    int NameSheet(int ixti) const;
    QString LabelText(TBiffCursor& c);
    void DeclareDimension(const QByteArray& body);
    int ModelXF(int fileXF) const;
    bool CellPlace(int col, int row);
    void PutNumber(const TBiffNumberCell& cell);
    void StoreString(int col, int row, int xf, const QString& text);
    // Cell values: into the cell store, or under direct read to the read-cell event.
    void PutFloat(int col, int row, int xf, double v);
    void PutBoolean(int col, int row, int xf, bool v);
    void PutError(int col, int row, int xf, int error);
    void PutSST(int col, int row, int xf, int index);
    // A LABELSST cell: its shared string must exist.
    void PutSstCell(const TBiffSstCell& cell);
    TXLSEventCell& EventCell(int col, int row, int xf);
    template <typename Set>
    bool ToReadEvent(int col, int row, int xf, Set set);
    // A shared string's text for a direct read, decoded once: each cell shares it.
    const QString& SSTText(int index);
    void Warn(const QString& text);
    // A reader's exception with the record it was reading: its number in the
    // stream (or the sheet of an older file), id and offset.
    Exception RecordError(int count, uint16_t id, qint64 headerPos, const QString& message) const;

    TBIFF5& FRoot;
    TXc12Manager& FManager;
    TXLSStream FStream;
    int FVersion = 6;
    int FCount = 0;  // records of the stream read before the current one
    QString FCodePage;
    std::vector<TBoundSheet> FSheets;
    std::vector<int> FFileFonts;  // file font index -> model font index
    int FFileXFs = 0;
    bool FInGlobals = false;
    bool FSeenGlobals = false;
    int FSubstream = -1;  // index into FSheets of the current sheet substream
    TXc12DataWorksheet* FWorksheet = nullptr;
    TSheet* FSheet = nullptr;
    const void* FCellsPlacedIn = nullptr;  // the sheet whose cell placeholder is stored
    int FSkipDepth = 0;                    // nested substreams that are skipped or kept whole (charts, macro sheets)
    int FPassNest = -1;                    // passing over the rest of a sheet: the substreams nested in it
    TBaseRecordStorage* FRaw = nullptr;    // where the records of a substream kept whole go
    bool FRawDropsIndex = false;           // a macro sheet: its INDEX and DBCELL point into the old stream
    bool FSelectionsRead = false;          // the sheet's first SELECTION replaces the default one
    bool FSkipUserViews = false;
    TDisposition FLast = dDrop;  // what became of the record a CONTINUE follows
    // Formula cells. A FORMULA record waits for the ARRAY, SHRFMLA or TABLE
    // record and the STRING record that may follow it; the groups of a sheet
    // are kept until its end.
    struct TPendingFormula {
        bool Active = false;
        int Col = 0, Row = 0, XF = 0;
        uint8_t Result[8] = {};
        QByteArray Tokens, Rest;  // the tokens as read; what follows them
        QString Text;
    };
    struct TFormulaGroup {
        uint16_t Id = 0;  // ARRAY, SHRFMLA or TABLE
        int Row1 = 0, Row2 = 0, Col1 = 0, Col2 = 0;
        QByteArray Tokens, Extra;  // sheet references already taken over
        QString Error;             // why the group can not be kept
        uint16_t Flags = 0;
        int InRow1 = 0, InCol1 = 0, InRow2 = 0, InCol2 = 0;  // TABLE input cells
    };
    void FormulaRecord(const QByteArray& body);
    // SHRFMLA, ARRAY or TABLE: the group of cells that share its formula, kept until the sheet's end.
    TDisposition ReadSharedFormula(uint16_t id, const QByteArray& body);
    // The tokens of the group a cell's formula points at (its first token
    // 0x01 or 0x02), made the cell's own, or the cell made part of the group.
    void ExpandSharedFormula(TXLSFormulaHelper& h, QByteArray& tokens, QByteArray& extra) const;
    void FlushFormula();
    // The pending formula cell, with its tokens and its cached result, into the cell store.
    void StoreFormulaWithResult();
    void StoreFormulaValue();
    const TFormulaGroup* FindGroup(bool table, int row, int col) const;
    // The model form of a reference index of a cell formula (see TXLSFormulaHandler).
    int CellSheetRef(int ixti, bool nameX);
    void KeepExternBooks();
    void TakeExternLink(TXLSExternBook& book, int index);
    TPendingFormula FPending;
    std::vector<TFormulaGroup> FGroups;
    std::vector<TXLSExternBook> FFileBooks;  // every SUPBOOK of the file with its records
    std::vector<int> FBookMap;               // file SUPBOOK -> kept book, -1 for this workbook
    std::map<int, int> FKeptRefs;            // file reference index -> kept reference
    std::vector<int> FNamePositions;         // file NAME -> model name position, -1 when skipped
    int CellName(int index) const;
    int FWarnings = 0;
    std::vector<bool> FSupBookSelf;  // per SUPBOOK: the workbook itself
    struct TExternSheet {
        int SupBook = 0, First = 0, Last = 0;
    };
    std::vector<TExternSheet> FExternSheets;
    std::vector<QByteArray> FNames;
    bool SheetStartsAt(qint64 headerPos) const;
    void EndOpenSubstream();
    // Excel 5.0/95 (BIFF_ReadIIBiff5).
    std::unique_ptr<TBiffByteText> FBiff5Text;
    TBiffByteText& Biff5Text();
    int Biff5SheetRef(const TBiff5SheetRef& r);
    int Biff5ToBiff8(QByteArray& tokens, QByteArray& rest);
    QByteArray Biff5NameToBiff8(const QByteArray& body);
    std::vector<QString> FSSTTexts;  // by shared string, null until a direct read hands it on
};
