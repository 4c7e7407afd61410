#pragma once
// The workbook layer's class factory and the objects it makes: the model asks
// it for defined names, merged cells, hyperlinks, data validations,
// conditional formats and the autofilter, and gets the workbook layer's own
// subclasses, which add the operations the worksheet interface offers on them
// (add, find, delete, count, items and the properties of each item), and the
// sheets' drawing documents.
#include "spreadsheet/model/Xc12DataWorkbook.h"
#include "spreadsheet/model/Xc12DataWorksheet.h"

#include <QStringList>

#include <variant>

class TXc12Manager;
class TXLSClassFactory;
class TXLSNames;

// ---------------------------------------------------------------- defined names

class TXLSName : public TXc12DefinedName {
public:
    explicit TXLSName(TXLSNames* owner = nullptr) : FOwner(owner) {}
    // The name as written: "_xlnm." and the built-in name for a built-in one.
    QString Name() const;
    // The definition (a reference, a constant or a formula), without "=".
    QString Definition() const { return GetContent(); }
    // A name held as tokens (read from an .xls) gives the text of its tokens
    // with the sheets' names as they are now: for one reference to a cell or
    // an area, the sheet's name, "!" and the reference with "$" on its
    // absolute parts; #REF! for a deleted sheet. Tokens without a text form
    // here, and a name held as text, give the stored formula text.
    QString GetContent() const override;
    // Replaces the definition; the held tokens of the old one are dropped.
    void SetDefinition(const QString& text);
    // -1 for a name of the workbook, else the index of the sheet it belongs to.
    int Scope() const { return LocalSheetId; }
    TXLSNames* Owner() const { return FOwner; }

private:
    TXLSNames* FOwner;
};

class TXLSNames : public TXc12DefinedNames {
public:
    explicit TXLSNames(TXLSClassFactory* factory);
    // Names in use (deleted positions are not counted) and the index-th of them.
    int Count() const;
    TXLSName* Items(int index) const;
    // A new name of the workbook (scope -1) or of the sheet at scope. Raises
    // for a name that is not a valid defined name, or that the scope has.
    TXLSName* Add(const QString& name, const QString& definition, int scope = -1);
    // The name of that scope, compared without regard to case; nullptr when none.
    TXLSName* Find(const QString& name, int scope = -1) const;
    // The position in Items of a name of that scope, -1 when none.
    int IndexOf(const QString& name, int scope = -1) const;
    void Delete(int index);
    // Checks the text of a new name: raises naming what is wrong.
    static void CheckName(const QString& name);
    // The name of the model's sheet at index; empty when there is none.
    QString SheetName(int index) const;

private:
    // The position in the model's list of the index-th name in use.
    int Position(int index) const;
    TXLSClassFactory* FFactory;
};

// ---------------------------------------------------------------- merged cells

class TXLSMergedCell : public TXc12MergedCell {
public:
    // The area as text, such as "B2:D4".
    QString Ref() const { return CellAreaToRefStr(GetRec()); }
};

class TXLSMergedCells : public TXc12MergedCells {
public:
    using TXc12MergedCells::TXc12MergedCells;
    TXLSMergedCell* Items(int index) const;
    // Merges an area of more than one cell; raises for an area outside the
    // sheet or one that overlaps a merged area.
    TXLSMergedCell* Add(int col1, int row1, int col2, int row2);
    TXLSMergedCell* Add(const QString& ref);
    // The position of the merged area that holds the cell, -1 when none.
    int Find(int col, int row) const { return IndexOfCell(col, row); }
    void Delete(int index);
};

// ---------------------------------------------------------------- hyperlinks

enum TXLSHyperlinkType : uint8_t {
    xhltUnknown = 0,
    xhltURL = 1,       // http, https, ftp, mailto and other schemes
    xhltFile = 2,      // a file name
    xhltUNC = 3,       // a network path, \\server\share
    xhltWorkbook = 4,  // a place in this workbook: Address holds it, as Sheet1!A1
};

class TXLSHyperlink : public TXc12Hyperlink {
public:
    // A link read with a location and no address is a place in this workbook.
    TXLSHyperlinkType HyperlinkType() const {
        return Type == xhltUnknown && Address.isEmpty() && !Location.isEmpty() ? xhltWorkbook : TXLSHyperlinkType(Type);
    }
    // The target: a URL or file name, or for a place in this workbook its
    // reference (Sheet2!A1), which SetAddress takes as "#Sheet2!A1".
    QString Target() const { return Address.isEmpty() ? Location : Address; }
    QString Ref() const { return CellAreaToRefStr(GetRec()); }

protected:
    // Tells the kind of link from the address.
    void AddressChanged() override;
};

class TXLSHyperlinks : public TXc12Hyperlinks {
public:
    explicit TXLSHyperlinks(TXLSClassFactory* factory);
    TXLSHyperlink* Items(int index) const { return static_cast<TXLSHyperlink*>(GetItems(index)); }
    // A link on an area: a URL, a file, or "#Sheet!A1" for a place in this
    // workbook. A link on a cell that has one replaces it.
    TXLSHyperlink* Add(int col1, int row1, int col2, int row2, const QString& address,
                       const QString& display = QString(), const QString& tooltip = QString());
    TXLSHyperlink* Add(int col, int row, const QString& address) { return Add(col, row, col, row, address); }
    // The position of the link that covers the cell, -1 when none.
    int Find(int col, int row) const { return IndexOfCell(col, row); }
    void Delete(int index);
};

// ---------------------------------------------------------------- data validations

enum TXLSValidationType : uint8_t {
    xvtNone,
    xvtWhole,
    xvtDecimal,
    xvtList,
    xvtDate,
    xvtTime,
    xvtTextLength,
    xvtCustom
};
enum TXLSValidationOperator : uint8_t {
    xvoBetween,
    xvoNotBetween,
    xvoEqual,
    xvoNotEqual,
    xvoLessThan,
    xvoLessThanOrEqual,
    xvoGreaterThan,
    xvoGreaterThanOrEqual
};
enum TXLSValidationErrorStyle : uint8_t { xvesStop, xvesWarning, xvesInformation };

class TXLSDataValidation : public TXc12DataValidation {
public:
    // A drop-down list of the values given (at most 255 characters in all,
    // no value with a comma), or of the cells a reference names.
    void SetList(const QStringList& values);
    void SetListSource(const QString& reference);
    // Values of a type (whole, decimal, date, time, text length) compared by
    // the operator with one or two limits.
    void SetRange(TXLSValidationType type, TXLSValidationOperator op, const QString& formula1,
                  const QString& formula2 = QString());
    void SetInputMessage(const QString& title, const QString& text);
    void SetErrorMessage(const QString& title, const QString& text, TXLSValidationErrorStyle style = xvesStop);
    // The values of a list given as values; empty for any other validation.
    QStringList ListValues() const;
    QString Ref() const { return Sqref.GetAsText(); }
};

class TXLSDataValidations : public TXc12DataValidations {
public:
    explicit TXLSDataValidations(TXLSClassFactory* factory);
    TXLSDataValidation* Items(int index) const { return static_cast<TXLSDataValidation*>(GetItems(index)); }
    // A validation of the area, of type none until it is set.
    TXLSDataValidation* Add(int col1, int row1, int col2, int row2);
    // The position of the validation that covers the cell, -1 when none.
    int Find(int col, int row) const;
    void Delete(int index);
};

// ---------------------------------------------------------------- conditional formats

enum TXLSCfOperator : uint8_t {
    xcfoLessThan,
    xcfoLessThanOrEqual,
    xcfoEqual,
    xcfoNotEqual,
    xcfoGreaterThanOrEqual,
    xcfoGreaterThan,
    xcfoBetween,
    xcfoNotBetween
};

// What a rule changes in a cell it holds for; a colour is 0xRRGGBB, -1 none.
struct TXLSCfFormat {
    bool Bold = false, Italic = false;
    int FontColor = -1;
    int FillColor = -1;
};

class TXLSConditionalFormat : public TXc12ConditionalFormatting {
public:
    explicit TXLSConditionalFormat(TXc12Manager* manager = nullptr) : FManager(manager) {}
    QString Ref() const { return Sqref.GetAsText(); }
    // A rule comparing the cell's value with one or two formulas; the format
    // goes into the style sheet's differential formats.
    TXc12CfRule* AddCellIs(TXLSCfOperator op, const QString& formula1, const QString& formula2,
                           const TXLSCfFormat& format);
    // A colour scale from the lowest to the highest value (and a midpoint at
    // the 50th percentile when mid is not -1); colours 0xRRGGBB.
    TXc12CfRule* AddColorScale(int minColor, int maxColor, int midColor = -1);
    int RuleCount() const { return CfRules.Count(); }
    TXc12CfRule* Rules(int index) const { return CfRules.GetItems(index); }
    void DeleteRule(int index) { CfRules.Delete(index); }
    // The format of a rule with one; fields at their defaults when it has none.
    TXLSCfFormat RuleFormat(int index) const;

private:
    friend class TXLSConditionalFormats;
    // One above the highest priority of the sheet's rules.
    int NextPriority() const;
    TXc12Manager* FManager;
    TXc12DataWorksheet* FSheet = nullptr;
};

class TXLSConditionalFormats : public TXc12ConditionalFormattings {
public:
    explicit TXLSConditionalFormats(TXLSClassFactory* factory);
    TXLSConditionalFormat* Items(int index) const { return static_cast<TXLSConditionalFormat*>(GetItems(index)); }
    // A conditional format of the area, without rules.
    TXLSConditionalFormat* Add(int col1, int row1, int col2, int row2);
    // The position of the first format that covers the cell, -1 when none.
    int Find(int col, int row) const;
    void Delete(int index);

protected:
    // Binds each new format to the sheet, for the priorities of its rules.
    std::unique_ptr<TXc12ConditionalFormatting> CreateItem() override;
};

// ---------------------------------------------------------------- autofilter

enum TXLSFilterOperator : uint8_t {
    xfoEqual,
    xfoLessThan,
    xfoLessThanOrEqual,
    xfoNotEqual,
    xfoGreaterThanOrEqual,
    xfoGreaterThan
};

class TXLSAutofilterColumn : public TXc12AutoFilterColumn {
public:
    // Shows the rows whose value is one of these (and blank ones with blank).
    void SetValues(const QStringList& values, bool blank = false);
    // Shows the rows whose value meets one comparison, or two joined by and/or.
    void SetCustom(TXLSFilterOperator op, const QString& value);
    void SetCustom(TXLSFilterOperator op1, const QString& value1, bool isAnd, TXLSFilterOperator op2,
                   const QString& value2);
};

class TXLSAutofilter : public TXc12AutoFilter {
public:
    TXLSAutofilter(TXLSClassFactory* factory, TXc12DataWorksheet* sheet, TXLSNames* names);
    bool Active() const { return Present; }
    // Sets the filter on an area (its first row holds the headers) and the
    // sheet's hidden _FilterDatabase name; a filter set before is replaced.
    void SetArea(int col1, int row1, int col2, int row2);
    QString AreaText() const { return Present ? CellAreaToRefStr(Ref) : QString(); }
    // Takes the filter off the sheet, with its columns and its name.
    void Remove();
    TXLSAutofilterColumn* Items(int index) const { return static_cast<TXLSAutofilterColumn*>(GetItems(index)); }
    // The filter of the column at that offset in the area (0 the first), a
    // new one when it has none; raises for an offset outside the area.
    TXLSAutofilterColumn* AddColumn(int colId);
    // The position of the column's filter, -1 when it has none.
    int Find(int colId) const;
    void Delete(int index);

private:
    TXLSNames* FNames;
};

// ---------------------------------------------------------------- the factory

// The object a kind stands for (none for an unknown kind), and what the
// caller gives with it: the owner list of a hyperlink, the worksheet of an
// autofilter, the autofilter of a column, the names of a name.
using TXLSFactoryObject =
    std::variant<std::monostate, std::unique_ptr<TXLSNames>, std::unique_ptr<TXLSName>,
                 std::unique_ptr<TXLSMergedCells>, std::unique_ptr<TXLSMergedCell>, std::unique_ptr<TXLSHyperlinks>,
                 std::unique_ptr<TXLSHyperlink>, std::unique_ptr<TXLSDataValidations>,
                 std::unique_ptr<TXLSDataValidation>, std::unique_ptr<TXLSConditionalFormat>,
                 std::unique_ptr<TXLSConditionalFormats>, std::unique_ptr<TXLSAutofilter>,
                 std::unique_ptr<TXLSAutofilterColumn>, std::unique_ptr<TXPGDocXLSXDrawing>>;
using TXLSFactoryParam =
    std::variant<std::monostate, TXc12Hyperlinks*, TXc12DataWorksheet*, TXc12AutoFilter*, TXc12DefinedNames*>;

// The model's factory in the workbook layer: every model request goes
// through CreateObject with its kind number, so that a subclass of the
// factory decides which objects the model holds.
class TXLSClassFactory : public TXc12ClassFactory {
public:
    enum TKind : uint8_t {
        ckNames = 0,
        ckName = 1,
        ckMergedCells = 2,
        ckMergedCell = 3,
        ckHyperlinks = 4,
        ckHyperlink = 5,
        ckDataValidations = 6,
        ckDataValidation = 7,
        ckConditionalFormat = 8,
        ckConditionalFormats = 9,
        ckAutofilter = 10,
        ckAutofilterColumn = 11,
        ckDrawing = 12,
    };
    // A new object of that kind, owned by the caller; none for a kind not
    // made here. Raises nothing.
    virtual TXLSFactoryObject CreateObject(uint8_t kind, TXLSFactoryParam owner) = 0;

    std::unique_ptr<TXc12DefinedNames> CreateDefinedNames() override;
    std::unique_ptr<TXc12DefinedName> CreateDefinedName() override;
    std::unique_ptr<TXc12MergedCells> CreateMergedCells() override;
    std::unique_ptr<TXc12MergedCell> CreateMergedCell() override;
    std::unique_ptr<TXc12Hyperlinks> CreateHyperlinks() override;
    std::unique_ptr<TXc12Hyperlink> CreateHyperlink(TXc12Hyperlinks* owner) override;
    std::unique_ptr<TXc12DataValidations> CreateDataValidations() override;
    std::unique_ptr<TXc12DataValidation> CreateDataValidation() override;
    std::unique_ptr<TXc12ConditionalFormatting> CreateConditionalFormat() override;
    std::unique_ptr<TXc12ConditionalFormattings> CreateConditionalFormats() override;
    std::unique_ptr<TXc12AutoFilter> CreateAutoFilter(TXc12DataWorksheet* sheet) override;
    std::unique_ptr<TXc12AutoFilterColumn> CreateAutoFilterColumn(TXc12AutoFilter* owner) override;
    std::unique_ptr<TXPGDocXLSXDrawing> CreateDrawing() override;
    // The model manager the factory makes objects for; nullptr before it is bound.
    virtual TXc12Manager* Manager() const { return nullptr; }
};

// The factory of the workbook component, bound to its model manager once the
// manager exists (the manager's own construction already asks for the names).
class TXLSClassFactoryImpl : public TXLSClassFactory {
public:
    TXLSFactoryObject CreateObject(uint8_t kind, TXLSFactoryParam owner) override;
    void Bind(TXc12Manager* manager) { FManager = manager; }
    TXc12Manager* Manager() const override { return FManager; }
    // The workbook's defined names; nullptr before the model has them.
    TXLSNames* Names() const;

private:
    TXc12Manager* FManager = nullptr;
};
