#pragma once
// The holders of a worksheet's filters, sort state, conditional formats, data
// validations, tables, comments and the smaller lists of the sheet part.
// Enumerated fields hold the ordinal of the schema enumeration (255: absent);
// references are cell areas. Kept holds what a reader kept of the element the
// holder was read from and the holder cannot represent (extensions, attributes
// of other vocabularies), for the writer of the same format.
#include "spreadsheet/model/CellAreas.h"
#include "spreadsheet/model/Xc12DataStyleSheet.h"
#include "spreadsheet/model/Xc12KeptContent.h"
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/package/xpgPSimpleDOM.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TXc12ClassFactory;
class TXc12DataWorksheet;

// Raises "Index out of range" (the model's exception).
[[noreturn]] void RaiseXc12IndexError();

// An owned list of holders: Add appends a holder with its defaults.
template <class T>
class TXc12ItemList {
public:
    virtual ~TXc12ItemList() = default;
    T* Add() {
        FItems.push_back(CreateItem());
        return FItems.back().get();
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    T* GetItems(int index) const {
        if (index < 0 || index >= Count())
            RaiseXc12IndexError();
        return FItems[static_cast<size_t>(index)].get();
    }
    void Delete(int index) {
        GetItems(index);
        FItems.erase(FItems.begin() + index);
    }
    virtual void Clear() { FItems.clear(); }

protected:
    virtual std::unique_ptr<T> CreateItem() { return std::make_unique<T>(); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

class TXc12KeptHolder {
public:
    std::shared_ptr<TXc12KeptContent> Kept;
};

// ---------------------------------------------------------------- sort state

class TXc12SortCondition : public TXc12KeptHolder {
public:
    bool Descending = false;
    uint8_t SortBy = 0;  // value
    TXLSCellArea Ref;
    QString CustomList;
    int DxfId = -1;       // -1: none
    uint8_t IconSet = 0;  // 3Arrows
    int IconId = -1;      // -1: none
    void Clear() { *this = TXc12SortCondition(); }
};

class TXc12SortState : public TXc12KeptHolder {
public:
    bool ColumnSort = false;
    bool CaseSensitive = false;
    uint8_t SortMethod = 2;  // none
    TXLSCellArea Ref;
    TXc12ItemList<TXc12SortCondition> SortConditions;
    // Present in the sheet (or table); an absent sort state is not written.
    bool Present = false;
    void Clear();
};

// ---------------------------------------------------------------- autofilter

struct TXc12DateGroupItem {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    uint8_t DateTimeGrouping = 0;  // year
};

struct TXc12CustomFilter {
    uint8_t Operator = 0;  // equal
    QString Val;
};

class TXc12AutoFilterColumn : public TXc12KeptHolder {
public:
    virtual ~TXc12AutoFilterColumn() = default;
    int ColId = 0;
    bool HiddenButton = false;
    bool ShowButton = true;
    // filters
    bool HasFilters = false;
    bool Blank = false;
    uint8_t CalendarType = 0;  // none
    QStringList Filters;
    std::vector<TXc12DateGroupItem> DateGroupItems;
    // top10
    bool HasTop10 = false;
    bool Top = true, Percent = false;
    double Val = 0, FilterVal = 0;
    bool HasFilterVal = false;
    // customFilters: at most two
    bool HasCustomFilters = false;
    bool And = false;
    std::vector<TXc12CustomFilter> CustomFilters;
    // dynamicFilter: type 255 when absent
    uint8_t DynamicType = 255;
    double DynamicVal = 0, DynamicMaxVal = 0;
    bool HasDynamicVal = false, HasDynamicMaxVal = false;
    QString DynamicValIso, DynamicMaxValIso;
    // colorFilter
    bool HasColorFilter = false;
    int ColorDxfId = -1;
    bool CellColor = true;
    // iconFilter
    bool HasIconFilter = false;
    uint8_t IconSet = 0;
    int IconId = -1;
    void Clear();
};

class TXc12AutoFilter : public TXc12KeptHolder {
public:
    TXc12AutoFilter(TXc12ClassFactory* factory = nullptr, TXc12DataWorksheet* sheet = nullptr)
        : FFactory(factory), FSheet(sheet) {}
    virtual ~TXc12AutoFilter();
    TXLSCellArea Ref;
    TXc12SortState SortState;
    // Present in the sheet (or table); an absent autofilter is not written.
    bool Present = false;
    int Count() const { return static_cast<int>(FColumns.size()); }
    TXc12AutoFilterColumn* GetItems(int index) const;
    TXc12AutoFilterColumn* Add();
    void Delete(int index);
    void Clear();
    TXc12DataWorksheet* Sheet() const { return FSheet; }

private:
    TXc12ClassFactory* FFactory;
    TXc12DataWorksheet* FSheet;
    std::vector<std::unique_ptr<TXc12AutoFilterColumn>> FColumns;
};

// ---------------------------------------------------------------- conditional formats

class TXc12Cfvo : public TXc12KeptHolder {
public:
    uint8_t Type = 0;  // num
    QString Val;
    bool Gte = true;
    void Clear() { *this = TXc12Cfvo(); }
};

class TXc12Cfvos : public TXc12ItemList<TXc12Cfvo> {};

// Copies of colours.
class TXc12Colors {
public:
    void Add(const TXc12Color& color) { FItems.push_back(color); }
    int Count() const { return static_cast<int>(FItems.size()); }
    TXc12Color GetItems(int index) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<TXc12Color> FItems;
};

class TXc12ColorScale {
public:
    TXc12Cfvos Cfvos;
    TXc12Colors Colors;
    bool Present = false;
    void Clear();
};

class TXc12DataBar {
public:
    int MinLength = 10, MaxLength = 90;
    bool ShowValue = true;
    TXc12Cfvo Cfvo[2];
    TXc12Color Color = NoColor();
    bool Present = false;
    void Clear();
    static TXc12Color NoColor();
};

class TXc12IconSet {
public:
    uint8_t IconSet = 3;  // 3TrafficLights1
    bool ShowValue = true, Percent = true, Reverse = false;
    TXc12Cfvos Cfvos;
    bool Present = false;
    void Clear();
};

class TXc12CfRule : public TXc12KeptHolder {
public:
    uint8_t Type = 255;
    int DxfId = -1;  // -1: no differential format
    int Priority = 0;
    bool StopIfTrue = false, AboveAverage = true, Percent = false, Bottom = false;
    uint8_t Operator = 255;
    QString Text;
    uint8_t TimePeriod = 255;
    int Rank = 0, StdDev = 0;
    bool EqualAverage = false;
    TXc12ColorScale ColorScale;
    TXc12DataBar DataBar;
    TXc12IconSet IconSet;
    // How many formulas the rule has (0 to 3).
    int FormulaCount() const;
    QString GetFormulas(int index) const;
    void SerFormulas(int index, const QString& text);
    void SetFormulas(int index, const QString& text) { SerFormulas(index, text); }
    void Clear();

private:
    QString FFormulas[3];
    // The compiled form of each formula, dropped when its text changes.
    QByteArray FCompiled[3];
};

class TXc12CfRules : public TXc12ItemList<TXc12CfRule> {};

class TXc12ConditionalFormatting : public TXc12KeptHolder {
public:
    virtual ~TXc12ConditionalFormatting() = default;
    bool Pivot = false;
    TCellAreas Sqref;
    TXc12CfRules CfRules;
    void Clear();
};

class TXc12ConditionalFormattings : public TXc12ItemList<TXc12ConditionalFormatting> {
public:
    explicit TXc12ConditionalFormattings(TXc12ClassFactory* factory = nullptr) : FFactory(factory) {}
    TXc12DataWorksheet* Owner = nullptr;

protected:
    std::unique_ptr<TXc12ConditionalFormatting> CreateItem() override;

private:
    TXc12ClassFactory* FFactory;
};

// ---------------------------------------------------------------- data validations

class TXc12DataValidation : public TXc12KeptHolder {
public:
    virtual ~TXc12DataValidation() = default;
    uint8_t Type = 0, ErrorStyle = 0, ImeMode = 0, Operator = 0;
    bool AllowBlank = false, ShowDropDown = false, ShowInputMessage = false, ShowErrorMessage = false;
    QString ErrorTitle, Error, PromptTitle, Prompt;
    TCellAreas Sqref;
    QString Formula1, Formula2;
    bool HasFormula1 = false, HasFormula2 = false;
    void Clear();
};

class TXc12DataValidations : public TXc12ItemList<TXc12DataValidation>, public TXc12KeptHolder {
public:
    explicit TXc12DataValidations(TXc12ClassFactory* factory = nullptr) : FFactory(factory) {}
    bool DisablePrompts = false;
    int XWindow = -1, YWindow = -1;  // -1: absent
    void Clear() override;

protected:
    std::unique_ptr<TXc12DataValidation> CreateItem() override;

private:
    TXc12ClassFactory* FFactory;
};

// ---------------------------------------------------------------- tables

class TXc12TableFormula {
public:
    bool Present = false;
    bool Array = false;
    QString Text;
};

class TXc12XmlColumnPr {
public:
    bool Present = false;
    int MapId = 0;
    QString XPath;
    bool Denormalized = false;
    uint8_t XmlDataType = 0;
};

class TXc12TableColumn : public TXc12KeptHolder {
public:
    int Id = 0;
    QString UniqueName, Name;
    uint8_t TotalsRowFunction = 0;  // none
    QString TotalsRowLabel;
    int QueryTableFieldId = -1;
    int HeaderRowDxfId = -1, DataDxfId = -1, TotalsRowDxfId = -1;
    QString HeaderRowCellStyle, DataCellStyle, TotalsRowCellStyle;
    TXc12TableFormula CalculatedColumnFormula, TotalsRowFormula;
    TXc12XmlColumnPr XmlColumnPr;
    void Clear() { *this = TXc12TableColumn(); }
};

class TXc12TableStyleInfo {
public:
    bool Present = false;
    QString Name;
    bool ShowFirstColumn = false, ShowLastColumn = false, ShowRowStripes = false, ShowColumnStripes = false;
};

class TXc12Table : public TXc12KeptHolder {
public:
    explicit TXc12Table(TXc12ClassFactory* factory = nullptr) : AutoFilter(factory) {}
    int Id = 0;
    QString Name, DisplayName, Comment;
    TXLSCellArea Ref;
    uint8_t TableType = 0;  // worksheet
    int HeaderRowCount = 1;
    bool InsertRow = false, InsertRowShift = false;
    int TotalsRowCount = 0;
    bool TotalsRowShown = true, Published = false;
    int HeaderRowDxfId = -1, DataDxfId = -1, TotalsRowDxfId = -1, HeaderRowBorderDxfId = -1, TableBorderDxfId = -1,
        TotalsRowBorderDxfId = -1;
    QString HeaderRowCellStyle, DataCellStyle, TotalsRowCellStyle;
    int ConnectionId = -1;
    TXc12AutoFilter AutoFilter;
    TXc12SortState SortState;
    TXc12ItemList<TXc12TableColumn> Columns;
    TXc12TableStyleInfo StyleInfo;
    // The table part's relationship id as read; the writer gives a new one.
    QString RelId;
    void Clear();
};

class TXc12Tables : public TXc12ItemList<TXc12Table> {
public:
    explicit TXc12Tables(TXc12ClassFactory* factory = nullptr) : FFactory(factory) {}
    // The index of the table of the name (ignoring case), -1 when none.
    int Find(const QString& name) const;

protected:
    std::unique_ptr<TXc12Table> CreateItem() override { return std::make_unique<TXc12Table>(FFactory); }

private:
    TXc12ClassFactory* FFactory;
};

// ---------------------------------------------------------------- comments

// A comment author of the sheet's list; comments refer to it.
class TXc12Author {
public:
    QString Name;
    const QString& Text() const { return Name; }
};

class TXc12Comment : public TXc12KeptHolder {
public:
    int Col = 0, Row = 0;
    QString Text;
    // Font runs: the first character of each (0-based) and its font of the style sheet.
    std::vector<TXc12FontRun> Runs;
    QString Guid;
    int ShapeId = -1;
    // None for a comment without an author.
    TXc12Author* Author = nullptr;
    int AuthorId = 0;
    // The note's shape from the sheet's VML drawing, written back with the comment.
    std::unique_ptr<TXpgDOMNode> Shape;
    uint32_t Color = 0xFFFFE1;
    // Anchor: first column, its offset, first row, its offset, last column, its offset, last row, its offset.
    int Anchor[8] = {0, 15, 0, 10, 0, 31, 0, 9};
    // Beside its cell; the offsets are pixels at the given resolution (pixels per inch).
    void SetDefaultAnchor(int dpiX = 96, int dpiY = 96);
};

class TXc12Comments : public TXc12ItemList<TXc12Comment>, public TXc12KeptHolder {
public:
    explicit TXc12Comments(TXc12DataStyleSheet* styles = nullptr) : FStyles(styles) {}
    TXc12ItemList<TXc12Author> Authors;
    // The author of the name, added when missing.
    TXc12Author* FindOrAddAuthor(const QString& name);
    // The comment of a cell, none when the cell has none.
    TXc12Comment* Find(int col, int row) const;
    void Clear() override;
    TXc12DataStyleSheet* StyleSheet() const { return FStyles; }

private:
    TXc12DataStyleSheet* FStyles;
};

// ---------------------------------------------------------------- the smaller holders

class TXc12OutlinePr {
public:
    bool ApplyStyles = false, SummaryBelow = true, SummaryRight = true, ShowOutlineSymbols = true;
    void Clear() { *this = TXc12OutlinePr(); }
};

class TXc12PageSetupPr {
public:
    bool AutoPageBreaks = true, FitToPage = false;
    void Clear() { *this = TXc12PageSetupPr(); }
};

class TXc12SheetCalcPr {
public:
    bool FullCalcOnLoad = false;
    void Clear() { *this = TXc12SheetCalcPr(); }
};

class TXc12ProtectedRange : public TXc12KeptHolder {
public:
    uint16_t Password = 0;
    TCellAreas Sqref;
    QString Name, SecurityDescriptor;
    void Clear();
};
class TXc12ProtectedRanges : public TXc12ItemList<TXc12ProtectedRange> {};

class TXc12InputCell {
public:
    int Col = 0, Row = 0;
    bool Deleted = false, Undone = false;
    QString Val;
    int NumFmtId = -1;
};

class Tx12InputCells : public TXc12ItemList<TXc12InputCell> {
public:
    // A new input cell at the reference; none when the text is no cell reference.
    TXc12InputCell* AddFromText(const QString& text);
};

class TXc12Scenario {
public:
    QString Name;
    bool Locked = false, Hidden = false;
    QString User, Comment;
    Tx12InputCells InputCells;
};

class TXc12Scenarios : public TXc12ItemList<TXc12Scenario> {
public:
    int Current = -1, Show = -1;
    TCellAreas Sqref;
    // Resets current and show only.
    void Clear() override {
        Current = -1;
        Show = -1;
    }
};

class TXc12IgnoredError {
public:
    TCellAreas Sqref;
    bool EvalError = false, TwoDigitTextYear = false, NumberStoredAsText = false, Formula = false, FormulaRange = false,
         UnlockedFormula = false, EmptyCellReference = false, ListDataValidation = false, CalculatedColumn = false;
};
class TXc12IgnoredErrors : public TXc12ItemList<TXc12IgnoredError>, public TXc12KeptHolder {};

class TXc12CellSmartTagPr {
public:
    QString Key, Val;
};
class TXc12CellSmartTag {
public:
    int Type = 0;
    bool Deleted = false, XmlBased = false;
    TXc12ItemList<TXc12CellSmartTagPr> Properties;
};
class TXc12CellSmartTags : public TXc12ItemList<TXc12CellSmartTag> {
public:
    TCellRef Ref;
};
class TXc12SmartTags : public TXc12ItemList<TXc12CellSmartTags> {};

class TXc12WebPublishItem {
public:
    int Id = 0;
    QString DivId;
    uint8_t SourceType = 0;
    TCellRef SourceRef;
    QString SourceObject, DestinationFile, Title;
    bool AutoRepublish = false;
};
class TXc12WebPublishItems : public TXc12ItemList<TXc12WebPublishItem> {};

class TXc12Control {
public:
    int ShapeId = 0;
    QString RelId, Name;
};
class TXc12Controls : public TXc12ItemList<TXc12Control> {};

class TXc12OleObject {
public:
    QString ProgId;
    uint8_t DvAspect = 0;
    QString Link;
    uint8_t OleUpdate = 255;
    bool AutoLoad = false;
    int ShapeId = 0;
    QString RelId;
};
class TXc12OleObjects : public TXc12ItemList<TXc12OleObject> {};

class TXc12CustomProperty {
public:
    QString Name, RelId;
};
class TXc12CustomProperties : public TXc12ItemList<TXc12CustomProperty> {};
