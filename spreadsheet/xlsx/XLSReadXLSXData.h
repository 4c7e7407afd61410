#pragma once
// What the package side of the XLSX reader hands to the model side: plain
// records of styles, strings, the workbook and sheet contents.
#include "spreadsheet/model/Xc12KeptContent.h"

#include <QByteArray>
#include <QIODevice>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCT_RPrElt;
class TCT_Rst;
class TCT_Workbook;
class TOPCItem;
class TXLSXKeptWorkbook;
class TXc12FileData;

struct TXLSXReadColor {
    bool Present = false;
    bool Auto = false;
    int32_t Indexed = -1;
    uint32_t Rgb = 0xFFFFFFFFU;
    int32_t Theme = -1;
    double Tint = 0.0;
};

// Font of the style sheet or of a rich-text run; -1 marks an absent value.
struct TXLSXReadFont {
    QString Name;
    int Charset = 0;
    int Family = -1;
    uint8_t Style = 0;   // bold 1, italic 2, strike 4, outline 8, shadow 16, condense 32, extend 64
    int Underline = 0;   // none 0, single 1, double 2, single accounting 3, double accounting 4
    int VertAlign = -1;  // baseline 0, superscript 1, subscript 2
    int Scheme = -1;     // none 0, major 1, minor 2
    double Size = 0.0;
    TXLSXReadColor Color;
};

struct TXLSXReadFill {
    bool Pattern = false;
    int PatternType = 0;       // model order, none 0
    bool PatternGiven = true;  // a differential fill may leave the pattern out
    TXLSXReadColor Fg, Bg;
    bool Gradient = false;
    int GradientType = 0;  // linear 0, path 1
    double Degree = 0, Left = 0, Right = 0, Top = 0, Bottom = 0;
    uint8_t Edges = 0;  // left 1, right 2, top 4, bottom 8 given
    std::vector<std::pair<double, TXLSXReadColor>> Stops;
};

struct TXLSXReadBorderLine {
    bool Present = false;
    int Style = 0;
    TXLSXReadColor Color;
};

struct TXLSXReadBorder {
    uint8_t Options = 0;  // diagonalDown 1, diagonalUp 2, outline 4
    TXLSXReadBorderLine Left, Right, Top, Bottom, Diagonal, Vertical, Horizontal;
};

struct TXLSXReadXF {
    uint32_t NumFmtId = 0, FontId = 0, FillId = 0, BorderId = 0, XfId = 0;
    uint8_t Apply = 0;
    bool HasAlignment = false;
    int Horizontal = 0, Vertical = 2, Rotation = 0, Indent = 0, RelativeIndent = 0, ReadingOrder = 0;
    uint8_t AlignOptions = 0;  // wrap 1, shrink 2, justifyLastLine 4
    bool HasProtection = false;
    uint8_t Protection = 1;  // locked 1, hidden 2
    bool QuotePrefix = false, PivotButton = false;
};

// A differential format: only the parts it has are given.
struct TXLSXReadDxf {
    bool HasFont = false;
    TXLSXReadFont Font;
    uint8_t FontStyleGiven = 0;  // the style bits written, true or false
    bool HasNumFmt = false;
    int NumFmtId = 0;
    QString FormatCode;
    bool HasFill = false;
    TXLSXReadFill Fill;
    bool HasBorder = false;
    TXLSXReadBorder Border;
    uint8_t BorderSidesGiven = 0;    // left 1, right 2, top 4, bottom 8, diagonal 16, vertical 32, horizontal 64
    uint8_t BorderOptionsGiven = 0;  // the border's attributes written, as its Options bits
    TXLSXReadXF Cell;                // alignment and protection
};

struct TXLSXReadTableStyle {
    QString Name;
    bool Pivot = true, Table = true;
    struct TElement {
        int Type = 0;
        uint32_t Size = 1;
        int DxfId = -1;
    };
    std::vector<TElement> Elements;
};

struct TXLSXReadStyles {
    std::vector<std::pair<int, QString>> NumFmts;
    std::vector<TXLSXReadFont> Fonts;
    std::vector<TXLSXReadFill> Fills;
    std::vector<TXLSXReadBorder> Borders;
    std::vector<TXLSXReadXF> StyleXFs, CellXFs;
    struct TCellStyle {
        QString Name;
        int BuiltinId = -1;
        uint32_t XfId = 0;
        bool Hidden = false, CustomBuiltin = false;
    };
    std::vector<TCellStyle> CellStyles;
    // The palette of indexed colours (ARGB as written), empty when the part has none.
    std::vector<uint32_t> IndexedColors;
    std::vector<TXLSXReadColor> MruColors;
    bool HasDxfs = false;
    std::vector<TXLSXReadDxf> Dxfs;
    QString DefaultTableStyle, DefaultPivotStyle;
    std::vector<TXLSXReadTableStyle> TableStyles;
};

// One shared or inline string: plain text, or runs each with its font (none
// for a run without properties).
struct TXLSXReadString {
    QString Text;
    struct TRun {
        int Position = 0;
        bool HasFont = false;
        TXLSXReadFont Font;
    };
    std::vector<TRun> Runs;
};

struct TXLSXReadSheet {
    QString Name;
    int SheetId = 0;
    int State = 0;  // visible 0, hidden 1, very hidden 2
    QString RelId;
    enum TKind { skWorksheet, skChartsheet, skDialogsheet, skOther } Kind = skWorksheet;
};

class TXLSPivotCacheDefinitions;

struct TXLSXReadWorkbook {
    bool Date1904 = false;
    int ActiveTab = 0;
    std::vector<TXLSXReadSheet> Sheets;
    struct TName {
        QString Name, Content;
        int LocalSheetId = -1;
        bool Hidden = false;
        QString Comment, CustomMenu, Description, Help, StatusBar, ShortcutKey;
        bool Function = false, VbProcedure = false, Xlm = false, PublishToServer = false, WorkbookParameter = false;
        int FunctionGroupId = 0;
    };
    std::vector<TName> Names;
    // The workbook element as read, for the records the model copies from it.
    std::function<void(const TCT_Workbook&)> OnRecords;
    // The elements and parts kept for writing back.
    std::shared_ptr<TXc12KeptContent> Kept;
    // The core document properties part as read (a default part when the package has none).
    QByteArray CoreProperties;
    // The external link parts, in the order of the workbook's references, with
    // their relationships (id, type, target as written).
    struct TRel {
        QString Id, Type, Target;
        bool External = true;
    };
    struct TExternalLink {
        QString RelId;
        QByteArray Data;
        std::vector<TRel> Targets;
    };
    std::vector<TExternalLink> ExternalLinks;
    // The connections part as read (empty when there is none or it is kept raw).
    QByteArray Connections;
    // The pivot caches' definitions and records.
    std::shared_ptr<TXLSPivotCacheDefinitions> PivotCaches;
};

// One cell, its position already resolved (also for cells without a reference).
struct TXLSXReadCell {
    int Col = 0, Row = 0;
    uint32_t Style = 0;
    int Type = 1;  // b 0, n 1, d 2, e 3, s 4, str 5, inlineStr 6
    QString Value;
    bool HasValue = false;
    TXLSXReadString Inline;  // of inlineStr cells
    bool HasFormula = false;
    int FormulaType = 0;  // normal 0, array 1, dataTable 2, shared 3
    QString Formula;
    QString Ref;
    uint32_t SharedIndex = 0;
    bool HasSharedIndex = false;
    uint8_t CalcFlags = 0;   // aca 1, bx 2, ca 4
    uint8_t TableFlags = 0;  // of a data table: dtr 0x04, dt2D 0x08, del1 0x10, del2 0x20
    QString R1, R2;          // a data table's input cells
};

struct TXLSXReadRow {
    int Row = 0;
    bool HasStyle = false;
    uint32_t Style = 0;
    double Height = 0.0;  // 0 when absent
    uint8_t Flags = 0;    // hidden 1, customHeight 2, collapsed 4, thickTop 8, thickBot 16, ph 32
    int OutlineLevel = 0;
};

struct TXLSXReadCol {
    int First = 0, Last = 0;  // 0-based
    double Width = 0.0;
    uint32_t Style = 0;
    uint8_t Flags = 0;  // hidden 1, bestFit 2, customWidth 4, phonetic 8, collapsed 16
    int OutlineLevel = 0;
};

struct TXLSXReadArea {
    int Col1 = -1, Row1 = -1, Col2 = -1, Row2 = -1;
};

struct TXLSXReadHyperlink {
    TXLSXReadArea Area;
    QString Address, Location, Display, Tooltip, RelId;
};

// The events of one worksheet, called in document order.
struct TXLSXSheetEvents {
    std::function<void(const TXLSXReadCol&)> OnCol;
    std::function<void(const TXLSXReadCell&)> OnCell;
    std::function<void(const TXLSXReadRow&)> OnRow;
    std::function<void(const TXLSXReadArea&)> OnMergedCell;
    std::function<void(const TXLSXReadHyperlink&)> OnHyperlink;
    // The used area the sheet states (all -1 when it states none).
    std::function<void(const TXLSXReadArea&)> OnDimension;
    // The same, before the sheet's first cell.
    std::function<void(const TXLSXReadArea&)> OnFirstCell;
    // Set by the read: the sheet's elements and parts kept for writing back.
    std::shared_ptr<TXc12KeptContent> Kept;
    // Only the cells are wanted (a sheet read again): nothing is kept, and
    // the sheet data is read by the byte-level reader where it can.
    bool CellsOnly = false;
};

// The package side: opens the zip, parses each part through the element
// classes and hands the results on. Failures raise Exception naming the file
// and the part.
class TXLSXPackageReader {
public:
    // fileData: the workbook's package state, which the read fills (container,
    // core properties, retained parts); none, the reader has one of its own.
    explicit TXLSXPackageReader(TXc12FileData* fileData = nullptr);
    ~TXLSXPackageReader();
    TXLSXPackageReader(const TXLSXPackageReader&) = delete;
    TXLSXPackageReader& operator=(const TXLSXPackageReader&) = delete;

    void Open(const QByteArray& bytes, const QString& displayName);
    // The package read from a seekable device (a file), its parts inflated
    // from it as they are read; the device stays open with the package.
    void Open(std::unique_ptr<QIODevice> device, const QString& displayName);
    // Each returns false when the package lacks the part.
    bool ReadStyles(TXLSXReadStyles& styles);
    bool ReadSharedStrings(const std::function<void(const TXLSXReadString&)>& onString);
    void ReadWorkbook(TXLSXReadWorkbook& workbook);
    void ReadWorksheet(const QString& relId, TXLSXSheetEvents& events);
    // Whether a read of cells only goes through the byte-level sheet data reader.
    static bool SheetDataByteReader;
    // How often that reader left a sheet to the parser.
    static std::atomic<int> SheetDataFallbacks;
    // A chart sheet or dialog sheet: its part read into its root, the parts below it kept.
    std::shared_ptr<TXc12KeptContent> ReadSheetRoot(const QString& relId);
    // The images among the kept parts (each once, however many drawings show
    // it): part name, content type and bytes.
    void ForEachImage(const std::function<void(const QString&, const QString&, const QByteArray&)>& visit) const;
    // A sheet of the workbook, in the workbook's order, before it is read.
    void AddSheetId(const QString& relId);
    // After the sheets: the parts that no reader consumed and none kept
    // elsewhere go to the file data's retained parts.
    void CollectSavedParts();
    void Close();

    // Warnings of the package: parts, records and references skipped or unreadable.
    std::function<void(const QString&)> OnWarning;
    // Warnings of the XML parser (unknown elements and attributes); unset, they go to OnWarning.
    std::function<void(const QString&)> OnParserWarning;
    // The share of the shared strings and worksheets read so far, 0 to 1,
    // counted in their unpacked bytes; called every 1024 strings, rows or cells.
    // It may raise to end the read.
    std::function<void(double)> OnProgress;

private:
    // The connections part and the pivot caches of the workbook; the ids of
    // the relationships to those read go into modelled.
    void ReadConnections(TXLSXReadWorkbook& workbook, TXLSXKeptWorkbook& kept, QSet<QString>& modelled);
    void ReadPivotCaches(const TCT_Workbook& wb, TXLSXReadWorkbook& workbook, QSet<QString>& modelled);
    // The external links of the workbook, each in its place (formulas name links by position).
    void ReadExternalLinks(const TCT_Workbook& wb, const QString& part, TXLSXReadWorkbook& workbook,
                           QSet<QString>& modelled);
    // One read of a worksheet part; false when the byte-level reader gave up.
    bool ReadWorksheetPart(const QString& relId, const TOPCItem& item, TXLSXSheetEvents& events, bool bytes,
                           int64_t skip, bool skipFirstCell, int64_t& given, bool& firstCellGiven);

    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Records of the element classes that both sides read.
namespace XLSXReadPackage {
// A shared string, an inline string or a comment's text.
TXLSXReadString StringOf(const TCT_Rst& s);
// The font of a rich-text run.
TXLSXReadFont RunFontOf(const TCT_RPrElt& f);
// Relationship types whose parts the writer makes from the model.
bool WrittenFromModel(const QString& type);
}  // namespace XLSXReadPackage
