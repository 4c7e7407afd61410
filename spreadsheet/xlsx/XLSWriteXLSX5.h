#pragma once
// Writes the whole workbook model into a stream as an XLSX package. One
// SpreadsheetML document is reused for every part; the worksheets and the
// shared strings stream straight into their zip entries, one row, cell or
// string at a time.
#include "spreadsheet/model/Xc12Manager.h"
#include "spreadsheet/xlsx/XLSWritePackage5.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"
#include "spreadsheet/sml/SmlDocument.h"

#include <QHash>
#include <QIODevice>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TXLSWriteXLSX {
public:
    // fileData: the package state kept by a read, or none for a new workbook.
    explicit TXLSWriteXLSX(TXc12Manager& manager, TXc12FileData* fileData = nullptr);
    ~TXLSWriteXLSX();
    TXLSWriteXLSX(const TXLSWriteXLSX&) = delete;
    TXLSWriteXLSX& operator=(const TXLSWriteXLSX&) = delete;

    void Write(QIODevice& stream);

    // The workbook part gets the macro-enabled content type (.xlsm).
    bool MacroEnabled = false;
    // The sheet names as written, after Write.
    QStringList SheetNames;
    // The text of a formula held as tokens (held form, sheet index); it may
    // raise, and the cell is then written with its value only.
    std::function<QString(const QByteArray&, int)> FormulaText;
    std::function<void(const QString&)> OnWarning;

    // Shared copying operations, also used by the sheet data writer.
    static void WriteColor(const TXc12Color& color, TCT_Color& element);
    static void WriteFont(const TXc12Font& font, TCT_Font& element);
    static void WriteRunFont(const TXc12Font& font, TCT_RPrElt& element);
    // The text with its font runs: plain text without runs, else one r per run.
    static void WriteRichText(const QString& text, const TXc12FontRun* runs, int count, TCT_Rst& element);
    // The runs to write: a run at 0 without a font goes first when the first run starts later.
    static std::vector<TXc12FontRun> MakeFontRuns(const TXc12FontRun* runs, int count);
    // The text cut at the runs' positions, each piece an r of the element.
    static void SplitRuns(const QString& text, const std::vector<TXc12FontRun>& runs, TCT_Rst& element);
    static void AddRun(const QString& text, const TXc12Font* font, TCT_Rst& element);
    // 255, which the element does not write, for the default value.
    static uint8_t UnsetIfDefault(uint8_t value, uint8_t defaultValue) { return value == defaultValue ? 255 : value; }
    static void WriteAlignment(const TXc12CellAlignment& a, TCT_CellAlignment& e);
    static void WriteProtection(uint8_t protection, TCT_CellProtection& e);
    // A differential fill may leave its pattern out (a solid fill then) and
    // gives only the colours it has.
    static void WriteFill(const TXc12Fill& fill, TCT_Fill& e, bool differential = false, bool patternGiven = true);
    static void WriteBorder(const TXc12Border& b, TCT_Border& e);
    static void WriteBorderSide(const TXc12BorderPr& side, TCT_BorderPr& e);

    // Copying operations of the sheet writers: the sheet's holders (or a
    // table's, or a custom view's) into a worksheet's elements.
    static void WriteSheetViews(const TXc12SheetViews& views, bool read, TCT_SheetViews& e);
    // kept: the pane as read, the start of the element.
    static void WritePane(const TXc12Pane& p, const TCT_Pane* kept, TCT_Pane& e);
    static void WriteSelection(const TXc12Selection& s, TCT_Selection& e);
    static void WriteCustomSheetViews(TXc12CustomSheetViews& views, TCT_CustomSheetViews& e);
    static void WriteAutoFilter(const TXc12AutoFilter& filter, TCT_AutoFilter& e);
    static void WriteSortState(const TXc12SortState& s, TCT_SortState& e);
    static void WriteConditionalFormatting(const TXc12ConditionalFormatting& cf, TCT_ConditionalFormatting& e);
    static void WriteCfvo(const TXc12Cfvo& m, TCT_Cfvo& e);
    // old: the colours as read, which stay while the model holds them.
    static void WriteColorList(const TXc12Colors& colors, const std::vector<std::unique_ptr<TCT_Color>>& old,
                               TCT_ColorXpgList& e);
    static void WritePrintOptions(const TXc12PrintOptions& o, TCT_PrintOptions& e);
    static void WritePageMargins(const TXc12PageMargins& m, TCT_PageMargins& e);
    // paperSize: the paper size to write, 0 for none.
    static void WritePageSetup(const TXc12PageSetup& p, int paperSize, TCT_PageSetup& e);
    static void WriteHeaderFooter(const TXc12HeaderFooter& h, TCT_HeaderFooter& e);
    // Breaks as read go back as they were; changed ones are written anew.
    static void WritePageBreaks(const TXc12PageBreaks& list, TCT_PageBreak& e);
    static void WriteSmartTags(TXc12SmartTags& tags, TCT_SmartTags& e);
    static void WriteTable(const TXc12Table& table, TCT_Table& e);
    // Writes the drawing part and the parts it names below the sheet part
    // (written holds the names of the parts the package has) and returns the
    // relationship id the sheet's drawing element names; empty when the drawing
    // has no anchors.
    static QString WriteDrawing(TOPC_XLSX& container, TOPCItem* sheetPart, const TXc12DataWorksheet& sheet,
                                TXc12GraphicImages& images, QSet<QString>& written, TXLSXNewPartNames& names);
    // The VML drawing of the comments' note shapes: its document element as
    // kept (or a new one), then one note shape per comment.
    static QByteArray WriteVmlDrawing(const TXc12Comments& comments, const TXpgDOMNode* keptRoot, int sheetNumber);
    // The parts of one external link: the linked book, a DDE link, an OLE link
    // (kept: the element as read, for what the model does not hold).
    static void WriteExternalBook(const TXc12ExternalLink& link, const QString& pathRelId, const TXpgDOMNode* kept,
                                  TXpgDOMNode& book);
    static void WriteDdeLink(const TXc12ExternalLink& link, const TXpgDOMNode* kept, TXpgDOMNode& dde);
    static void WriteOleLink(const TXc12ExternalLink& link, const QString& pathRelId, const TXpgDOMNode* kept,
                             TXpgDOMNode& ole);

private:
    void AddWorkbookPart();
    void WriteKeptWorkbookParts();
    // The external links, pivot caches and connections of the workbook model,
    // each under the relationship id it was read with where that is free.
    void WriteWorkbookModelParts();
    void WriteExternalLinks();
    QString WriteExternalLink(int n);
    void DeclareKeptNamespaces(const TXPGDocXLSX& kept);
    // A chart sheet or dialog sheet read from a workbook; false for a worksheet.
    bool WriteChartsheet(TXc12DataWorksheet& sheet);
    void WriteDocPropsApp();
    void WriteStyles();
    void SetCommentFonts();
    void WriteNumberFormats(TCT_Stylesheet& root);
    void WriteFonts(TCT_Stylesheet& root);
    void WriteFills(TCT_Stylesheet& root);
    void WriteBorders(TCT_Stylesheet& root);
    void WriteConnections();
    void WriteXfs(TXc12XFs& list, TCT_XfXpgList& elements);
    void WriteCellStyles(TCT_Stylesheet& root);
    void WriteDxfs(TCT_Stylesheet& root);
    void WriteTableStyles(TCT_Stylesheet& root);
    void WriteColors(TCT_Stylesheet& root);
    void WriteKeptStyles(TCT_Stylesheet& root);
    void WriteSharedStrings();
    void WriteSharedString(TCT_Rst& item, bool& more);
    void WriteWorkbook();
    void WriteDefinedNamesOnce(TCT_DefinedNames& names, bool& more);
    void WriteDefinedName(TCT_DefinedName* item, bool& more);
    void WriteWorksheet(TXc12DataWorksheet& sheet);
    void WriteMergedCell(TCT_MergeCell* item, bool& more);
    void WriteHyperlink(TCT_Hyperlink* item, bool& more);
    void StoreRoot(TOPCItem* part, TSmlPart kind);
    void DeclareNamespaces(bool withRelationships);

    TXc12Manager& FManager;
    TXlsxWriterPackage FPackage;
    std::unique_ptr<TXPGDocXLSX> FWriteDoc;
    TXc12DataWorksheet* FCurrentSheet = nullptr;
    TOPCItem* FCurrentSheetPart = nullptr;
    QStringList FSheetRelIds;
    // The relationship ids of the external link parts, in the links' order,
    // and of the pivot cache definitions by cache id.
    QStringList FXLinkRelIds;
    QHash<uint32_t, QString> FPivotCacheRelIds;
    // Names of the table, comment and drawing parts made from the model.
    TXLSXNewPartNames FNewParts;
    // The defined names the workbook part names, and the next one to write.
    std::vector<const TXc12DefinedName*> FDefinedNames;
    int FDefinedNameIndex = 0;
    int FStreamTotal = 0;
    int FStreamIndex = 0;
    int FMergeIndex = 0;
    int FHyperlinkIndex = 0;
    // Rows of every sheet and shared strings, counted for the manager's progress.
    int FProgressTotal = 0;
    int FProgressDone = 0;
    void StepProgress();
};
