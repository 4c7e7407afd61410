#pragma once
// Owns the whole in-memory workbook model (style sheet, shared strings,
// workbook, worksheets) and the settings its readers and writers share: file
// version, direct read and write through the event cell, progress, separators.
#include "spreadsheet/model/Xc12DataWorkbook.h"
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/model/Xc12DataXLinks.h"
#include "spreadsheet/model/Xc12DocProps.h"

#include "spreadsheet/model/ExcelMask.h"
#include "spreadsheet/package/XLSUtils5.h"

#include <QDateTime>
#include <functional>

// The one cell that the read and write events exchange.
class TXLSEventCell {
public:
    void Reset();
    void Clear();
    bool IsActive() const { return Active && !Stopped; }
    void SetRefText(const QString& text);
    void SetBoolean(bool v);
    void SetError(int v);
    void SetFloat(double v);
    void SetString(const QString& v);
    void SetFormula(const QString& text);
    TXLSCellType GetCellType() const { return FCellType; }
    bool GetBoolean() const { return FBoolean; }
    int GetError() const { return FError; }
    double GetFloat() const { return FFloat; }
    QString GetString() const { return FString; }
    QString GetFormula() const { return FFormula; }
    bool IsFormula() const { return FIsFormula; }

    int WrittenCol = -1, WrittenRow = -1;
    bool Active = false;
    bool Stopped = false;
    int SheetIndex = 0;
    QString SheetName;
    int Col = 0, Row = 0;
    int FirstRow = 0, LastRow = 65535;
    int FirstCol = 0, LastCol = 255;
    TXc12XF* Style = nullptr;
    // The last row and column the sheet's dimension element declares, -1 when
    // it declares none (or the file kind has none); set before the sheet's
    // first cell.
    int DeclaredLastRow = -1, DeclaredLastCol = -1;
    // Set by a read-cell handler that needs no more cells of the current
    // sheet: the .xlsx reader then passes over the rest of it.
    bool SkipSheet = false;

private:
    TXLSCellType FCellType = xctNone;
    bool FIsFormula = false;
    bool FBoolean = false;
    int FError = 0;
    double FFloat = 0;
    QString FString;
    QString FFormula;
};

class TXLSErrorManager;
class TXc12FileData;

// The paper size a paper-size code of the locale gives: its first character
// decides ('1' letter, '5' legal, '8' A3, anything else A4); 0 for no code.
int Xc12PaperSizeFromCode(const QString& code);
// The paper-size code of a page setup's paper height and width (universal
// measures such as "297mm" or "11in"): the first standard paper of that width
// and height within half a millimetre; 0 when a measure does not parse or no
// paper has those measures.
int Xc12PaperSizeFromMeasures(const QString& height, const QString& width);
// The paper-size code of the user's locale (LC_PAPER), empty when it can not be told.
QString Xc12LocalePaperCode();

// The events through which cells pass one at a time instead of the cell store.
using TCellReadWriteEvent = std::function<void(TXLSEventCell& ACell)>;

class TXc12Manager {
public:
    // A paper size below 0 is taken from the locale. The error manager, when
    // given, receives the warnings of the readers and writers; it is not owned.
    TXc12Manager(TXc12ClassFactory& factory, QChar decimalSeparator = u'.', QChar listSeparator = u',',
                 int paperSize = -1, TXLSErrorManager* errorManager = nullptr);
    ~TXc12Manager();
    TXc12Manager(const TXc12Manager&) = delete;
    TXc12Manager& operator=(const TXc12Manager&) = delete;

    void CreateData();
    void Clear(int sheetCount = 0);
    // A new empty workbook: also the date system and the file's workbook properties.
    void ClearForNewWorkbook();
    void SetVersion(TExcelVersion version);
    TExcelVersion Version() const { return FVersion; }
    void BeginRead() { FReading = true; }
    void AfterRead();
    bool Reading() const { return FReading; }
    void BeforeWrite();

    void BeginProgress(TXLSProgressType type, int total);
    void Progress(int position);
    void EndProgress();

    void DoReadCellEvent();
    void DoWriteCellEvent(bool rowMode);
    bool SyncEventCellPosition();
    // Whether the writer takes this sheet's cells from OnWriteCell: with
    // DirectWrite set, the sheets OnDirectWriteSheet names, or without it the
    // event cell's sheet.
    bool IsDirectWriteSheet(int sheetIndex) const;
    // The index of the table of that name (case ignored) in the first sheet
    // that has one, with that sheet's tables and index; -1 when no sheet has it.
    int FindTable(const QString& name, TXc12Tables** tables = nullptr, int* sheetIndex = nullptr);

    // The package state between an .xlsx read and the writes that follow:
    // container, document properties and the parts no reader consumed; none
    // before CreateData.
    TXc12FileData* FileData() { return FFileData.get(); }
    TXc12DataStyleSheet& StyleSheet() { return *FStyleSheet; }
    TXc12DataSST& SST() { return *FSST; }
    TXc12DataWorkbook& Workbook() { return *FWorkbook; }
    TXc12DataWorksheets& Worksheets() { return *FWorksheets; }
    TXLSEventCell& EventCell() { return FEventCell; }
    TXc12DocProps& DocProps() { return *FDocProps; }
    TXc12DataXLinks& XLinks() { return *FXLinks; }
    TXc12GraphicManager& GraphicManager() { return *FGraphicManager; }
    TXLSErrorManager* ErrorManager() const { return FErrorManager; }
    void SetErrorManager(TXLSErrorManager* errorManager) { FErrorManager = errorManager; }
    // A numbered warning through the error manager; none given, it goes nowhere.
    void Warning(const QString& argument, int code);
    bool Date1904() const { return FWorkbook && FWorkbook->WorkbookPr.Date1904; }
    // The text a number shows under a format code, in the workbook's date system.
    QString FormatValue(double value, const QString& code, uint32_t* color = nullptr) const;

    QString Filename;
    bool DirectRead = false;
    bool DirectWrite = false;
    // Direct write to .xlsx formats plain cells straight into bytes; off, every
    // cell goes through the element model (the same bytes, slower).
    bool DirectWriteBytes = true;
    QChar ArrayColSeparator;
    QChar ListSeparator;
    int DefaultPaperSize;
    QString DefaultSeriesName = QStringLiteral("Series");
    TCellReadWriteEvent OnReadCell;
    TCellReadWriteEvent OnWriteCell;
    TXLSProgressEvent OnProgress;
    std::function<bool(int)> OnDirectWriteSheet;
    std::function<void(TXc12Manager&)> OnAfterRead;
    // Core-property times: created (read from the file) and the stamps before a write.
    bool StampTimes = true;
    QDateTime Created;
    QDateTime Modified;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTimeUtc(); };

private:
    void ClearData(int sheetCount, bool newWorkbook);

    TXc12ClassFactory& FFactory;
    TXLSErrorManager* FErrorManager;
    TExcelVersion FVersion = xvExcel2007;
    std::unique_ptr<TXc12FileData> FFileData;
    std::unique_ptr<TXc12DataStyleSheet> FStyleSheet;
    std::unique_ptr<TXc12DataSST> FSST;
    std::unique_ptr<TXc12DataWorkbook> FWorkbook;
    std::unique_ptr<TXc12DataWorksheets> FWorksheets;
    std::unique_ptr<TXc12DataXLinks> FXLinks;
    std::unique_ptr<TXc12GraphicManager> FGraphicManager;
    std::unique_ptr<TXc12DocProps> FDocProps;
    bool FReading = false;
    TXLSEventCell FEventCell;
    TXLSProgressType FProgressType = xptReadFile;
    int FProgressTotal = 0;
};
