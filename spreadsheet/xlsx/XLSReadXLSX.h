#pragma once
// Reads an XLSX (or XLSM) package into the workbook model: styles, shared
// strings, the workbook part and every worksheet's cells, rows, columns,
// merged cells and hyperlinks. Sheet data is streamed row by row straight
// into the cell stores.
#include "spreadsheet/model/Xc12Manager.h"
#include "spreadsheet/package/XLSKeptParts5.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/xlsx/XLSReadXLSXData.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// One shared formula of the sheet being read: its master cell, the area it
// covers and the master's formula, held as its text: a dependent gets a copy
// with the references moved (ShiftFormula), not compiled tokens.
class TXLSSharedFormula {
public:
    int MasterCol = 0, MasterRow = 0;
    int Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
    void SetFormula(const QString& formula) { FFormula = formula; }
    const QString& Formula() const { return FFormula; }
    bool Covers(int col, int row) const { return col >= Col1 && col <= Col2 && row >= Row1 && row <= Row2; }

private:
    QString FFormula;
};

// The sheet's shared formulas by their index (si). Kept by index, not in a
// list padded up to it, so that a file naming a huge index costs one entry.
class TXLSSharedFormulaList {
public:
    // Keeps the master under si; a later master with the same si replaces it.
    // The area is normalised; without one it is the master's cell.
    TXLSSharedFormula& Add(uint32_t si, int masterRow, int masterCol, const QString& formula, bool hasArea, int col1,
                           int row1, int col2, int row2);
    // The shared formula under si, nullptr when none was kept.
    const TXLSSharedFormula* GetItems(uint32_t si) const;
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::map<uint32_t, TXLSSharedFormula> FItems;
};

// Warning codes of the reader.
enum : int { xrwParser = 2001, xrwStyleIndex = 2002, xrwStringIndex = 2003, xrwSkippedSheet = 2004, xrwPackage = 2005 };

class TXLSReadXLSX {
public:
    explicit TXLSReadXLSX(TXc12Manager& manager);
    ~TXLSReadXLSX();
    TXLSReadXLSX(const TXLSReadXLSX&) = delete;
    TXLSReadXLSX& operator=(const TXLSReadXLSX&) = delete;

    // Reads the whole package; the model is expected empty. Failures raise
    // Exception naming the file and the part. With keepOpen the package stays
    // open for ReadSheetCells.
    void Read(const QByteArray& bytes, const QString& displayName, bool keepOpen = false);
    // The same from a seekable device (a file), which is not read whole.
    void Read(std::unique_ptr<QIODevice> device, const QString& displayName, bool keepOpen = false);
    // Direct read of a package Read kept open: hands the cells of the worksheet
    // of that sheet index to the manager's read-cell event once more.
    void ReadSheetCells(int sheetIndex);

    // Warnings with their codes; unset, they go to the manager's error manager.
    std::function<void(int code, const QString& text)> OnWarning;

    // Serial number of an ISO 8601 date, time or date-time in the given date
    // system; false for a text that is none of them.
    static bool IsoToSerial(const QString& text, bool date1904, double& serial);
    // Moves the relative A1 references of a formula by the given offsets;
    // references moved off the sheet become #REF!.
    static QString ShiftFormula(const QString& formula, int dCol, int dRow);

    // Conversions of the style records, shared with the sheet readers.
    static TXc12Color ReadColor(const TXLSXReadColor& c);
    static void ReadFont(TXc12Font& f, const TXLSXReadFont& s);
    // A differential format's parts that the file leaves out stay out.
    static void ReadFill(TXc12Fill& f, const TXLSXReadFill& s, bool differential);
    static void ReadBorder(TXc12Border& b, const TXLSXReadBorder& r, bool differential);
    static void ReadBorderLine(TXc12BorderPr& line, const TXLSXReadBorderLine& s, bool differential);
    static void ReadAlignment(TXc12CellAlignment& a, const TXLSXReadXF& x);
    // The locked (1) and hidden (2) bits.
    static uint8_t ReadProtection(const TCT_CellProtection& p);
    // The apply bits of a cell format: number format 1, font 2, fill 4, border 8, alignment 16, protection 32.
    static uint8_t ReadApplyFlags(const TCT_Xf& x);

    // Steps of the sheet readers: a worksheet's (or a table's, or a custom
    // view's) elements into the sheet's holders.
    static void ReadSheetViews(const TCT_SheetViews& e, TXc12SheetViews& views);
    static void ReadPane(const TCT_Pane& e, TXc12Pane& p);
    static void ReadSelection(const TCT_Selection& e, TXc12Selection& s);
    static void ReadCustomSheetViews(const TCT_CustomSheetViews& e, TXc12CustomSheetViews& views);
    static void ReadAutoFilter(const TCT_AutoFilter& e, TXc12AutoFilter& filter);
    static void ReadSortState(const TCT_SortState& e, TXc12SortState& s);
    static void ReadConditionalFormatting(const TCT_ConditionalFormatting& e, TXc12ConditionalFormatting& cf);
    static void ReadCfvo(const TCT_Cfvo& e, TXc12Cfvo& m);
    static void ReadColorList(const TCT_ColorXpgList& e, TXc12Colors& colors);
    static void ReadPrintOptions(const TCT_PrintOptions& e, TXc12PrintOptions& o);
    static void ReadPageMargins(const TCT_PageMargins& e, TXc12PageMargins& m);
    static void ReadPageSetup(const TCT_PageSetup& e, TXc12PageSetup& p);
    static void ReadHeaderFooter(const TCT_HeaderFooter& e, TXc12HeaderFooter& h);
    static void ReadPageBreaks(const TCT_PageBreak& e, TXc12PageBreaks& list);
    static void ReadSmartTags(const TCT_SmartTags& e, TXc12SmartTags& tags);
    static void ReadTable(const TCT_Table& e, TXc12Table& table);
    // The drawing part the sheet relationship relId names (among the sheet's
    // kept relationships) becomes the sheet's drawing document. A part that
    // can not be read is left kept as it is, with a warning.
    static void ReadDrawing(const std::vector<TXLSKeptRel>& rels, const QString& relId,
                            const std::shared_ptr<TXLSKeptParts>& parts, TXc12DataWorksheet& sheet,
                            const std::function<void(const QString&)>& warn);
    // The image parts the drawing's anchors name, by the drawing part's relationships.
    static void ReadDrawingImages(const TXLSKeptPart& part, TXPGDocXLSXDrawing& drawing);

private:
    struct TFormulaArea {
        int Col1, Row1, Col2, Row2, AnchorCol, AnchorRow;
        bool DataTable;
    };

    void Warn(int code, const QString& text);
    // A parser's warning about a part: an element or attribute the element classes do not know.
    void OnPartError(const QString& text);
    void ReadPackage(const std::function<void()>& open, const QString& displayName, bool keepOpen);
    void ReadStyles(const TXLSXReadStyles& styles);
    // The palette of indexed colours and the recently used colours.
    void ReadColors(const TXLSXReadStyles& styles);
    // The cell formats of one list; the count of indexes that name no entry.
    int ReadXFs(TXc12XFs& list, const std::vector<TXLSXReadXF>& items, TXc12XFs* styleXFs);
    void ReadDxfs(const TXLSXReadStyles& styles);
    void ReadTableStyles(const TXLSXReadStyles& styles);
    void ReadSharedStrings();
    void ReadSharedString(const TXLSXReadString& s);
    // The font runs of a rich text of that length; runs past its end, and one
    // without a font that leads the text, are left out.
    std::vector<TXc12FontRun> ReadRichText(const TXLSXReadString& s, int length);
    // The style sheet's font equal to the run's, with one more use counted; one it lacks is added.
    TXc12Font* FindRunFont(const TXLSXReadFont& f);
    // The workbook part with the parts that hang from it: connections, pivot caches and external links.
    void ReadWorkbook(TXLSXReadWorkbook& wb, const QString& displayName);
    void ReadConnections(const TXLSXReadWorkbook& wb);
    // The workbook's sheets, worksheets and chart sheets, and its defined names.
    void ReadSheets(const TXLSXReadWorkbook& wb, const QString& displayName);
    // An external link into the workbook's links; one that can not be read is kept as read.
    void ReadExternalLink(const TXLSXReadWorkbook::TExternalLink& link, const QString& displayName);
    // The worksheets and chart sheets into the model, other sheets skipped; their count.
    int AddSheets(const TXLSXReadWorkbook& wb, const QString& displayName);
    void ReadDefinedNames(const TXLSXReadWorkbook& wb);
    void ReadDefinedName(const TXLSXReadWorkbook::TName& n);
    // The current sheet: its cells, rows, columns and parts.
    void ReadWorksheet();
    // The current chart sheet's root, or a dialog sheet's, which is kept the same way.
    void ReadChartsheet();
    void ReadRow(const TXLSXReadRow& r);
    void ReadColumn(const TXLSXReadCol& c);
    void ReadMergedCell(const TXLSXReadArea& a);
    void ReadHyperlink(const TXLSXReadHyperlink& h);
    // Rows and columns of a direct read.
    template <class TElement>
    static void SkipElement(const TElement&) {}
    // The direct read's events of the current sheet's cells.
    void DirectCellEvents(TXLSXSheetEvents& ev);
    // Reads the current sheet's worksheet part with the events, then runs
    // `then`; failures of both name the sheet. A sheet whose read-cell handler
    // asked to skip the rest ends there, without `then`.
    void ReadSheetData(TXLSXSheetEvents& ev, const std::function<void()>& then = {});
    void ClearFormulaAreas();
    void WarnBadStyles();
    void ReadCell(const TXLSXReadCell& c);
    // Moves the filter, sort, rule, validation, table and comment elements and
    // parts kept with the sheet into its holders.
    void ReadSheetParts(TXc12DataWorksheet& sheet);
    // Gives the sheet's filter its hidden name when the package has none.
    void NameFilterArea(TXc12DataWorksheet& sheet);
    // The drawing below a chart sheet or dialog sheet becomes the sheet's drawing document.
    void ReadSheetRootDrawing(TXc12DataWorksheet& sheet);
    // The sheet's comments part kept by the read becomes its comments, their
    // note shapes taken out of the VML drawing named by vmlRelId.
    void ReadComments(std::vector<TXLSKeptRel>& rels, const QString& vmlRelId, TXc12DataWorksheet& sheet);
    // One comment of the comments part into c; returns its author index, -1
    // when it names none.
    int ReadComment(const TCT_Comment& e, TXc12Comment& c);
    // The VML drawing part as unparsed XML.
    static void ReadVmlDrawing(const TXLSKeptPart& part, TXpgSimpleDOM& dom);
    // Direct read: the cell goes to the manager's read-cell event instead.
    void ReadCellEvent(const TXLSXReadCell& c);
    QString EventFormulaText(const TXLSXReadCell& c);
    void StoreFormula(const TXLSXReadCell& c, int xf);
    void SetCachedResult(const TXLSXReadCell& c);
    [[noreturn]] void BadSharedString(const TXLSXReadCell& c);
    const QString& HeldText(const TXLSXReadCell& c, const QString& text);
    static const QString& HeldResult(const TXLSXReadCell& c, const QString& text);
    [[noreturn]] static void TextTooLong(const TXLSXReadCell& c, qsizetype length);
    void CheckSharedLength(const TXLSXReadCell& c, int index);
    int CellXF(uint32_t s);
    double Number(const QString& text) const;

    TXc12Manager& FManager;
    std::unique_ptr<TXLSXPackageReader> FPackage;
    TXc12DataWorksheet* FSheet = nullptr;
    TXLSSharedFormulaList FSharedFormulas;
    std::vector<TFormulaArea> FFormulaAreas;
    // Direct read: each shared string's text, decoded at its first use.
    std::vector<QString> FSharedTexts;
    // The length of each shared string too long to keep, by its index.
    std::map<int, qsizetype> FLongShared;
    int FBadStyles = 0;
    QString FPart;
};
