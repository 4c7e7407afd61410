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
    static void WriteRichText(const QString& text, const TXc12FontRun* runs, int count, TCT_Rst& element);

private:
    void AddWorkbookPart();
    void WriteKeptWorkbookParts();
    // The external links, pivot caches and connections of the workbook model,
    // each under the relationship id it was read with where that is free.
    void WriteWorkbookModelParts();
    void WriteExternalLinks();
    QString WriteExternalLink(int n);
    void DeclareKeptNamespaces(const TXPGDocXLSX& kept);
    bool WriteSheetRoot(TXc12DataWorksheet& sheet);
    void WriteDocPropsApp();
    void WriteStyles();
    void WriteNumberFormats(TCT_Stylesheet& root);
    void WriteFonts(TCT_Stylesheet& root);
    void WriteFills(TCT_Stylesheet& root);
    void WriteBorders(TCT_Stylesheet& root);
    void WriteXfs(TXc12XFs& list, TCT_XfXpgList& elements);
    void WriteCellStyles(TCT_Stylesheet& root);
    void WriteDxfs(TCT_Stylesheet& root);
    void WriteTableStyles(TCT_Stylesheet& root);
    void WriteColors(TCT_Stylesheet& root);
    void WriteKeptStyles(TCT_Stylesheet& root);
    void WriteSharedStrings();
    void WriteSharedString(TCT_Rst& item, bool& more);
    void WriteWorkbook();
    void WriteWorksheet(TXc12DataWorksheet& sheet);
    void WriteMergedCell(TCT_MergeCell* item, bool& more);
    void WriteHyperlink(TCT_Hyperlink* item, bool& more);
    void StoreRoot(TOPCItem* part, TSmlPart kind);
    void DeclareNamespaces(bool withRelationships);

    TXc12Manager& FManager;
    TXlsxWriterPackage FPackage;
    std::unique_ptr<TXPGDocXLSX> FDoc;
    TXc12DataWorksheet* FCurrentSheet = nullptr;
    TOPCItem* FCurrentSheetPart = nullptr;
    QStringList FSheetRelIds;
    // The relationship ids of the external link parts, in the links' order,
    // and of the pivot cache definitions by cache id.
    QStringList FXLinkRelIds;
    QHash<uint32_t, QString> FPivotCacheRelIds;
    // Names of the table, comment and drawing parts made from the model.
    TXLSXNewPartNames FNewParts;
    int FStreamTotal = 0;
    int FStreamIndex = 0;
    int FMergeIndex = 0;
    int FHyperlinkIndex = 0;
    // Rows of every sheet and shared strings, counted for the manager's progress.
    int FProgressTotal = 0;
    int FProgressDone = 0;
    void StepProgress();
};
