#pragma once
// The BIFF side of the sheets of a workbook: per worksheet its record list, the
// records of its drawings, conditional formats and validations, and the BIFF
// forms of its pane, selections and merged cells (the model holds their values).
#include "spreadsheet/xls/BIFF_RecordStorage5.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <initializer_list>
#include <memory>
#include <vector>

enum THiddenState : uint8_t { hsVisible, hsHidden, hsVeryHidden };

enum TSheetOption {
    soGridlines,
    soRowColHeadings,
    soProtected,
    soR1C1Mode,
    soIteration,
    soShowFormulas,
    soFrozenPanes,
    soShowZeros
};
enum TWorkspaceOption {
    woShowAutoBreaks,
    woApplyStyles,
    woRowSumsBelow,
    woColSumsRight,
    woFitToPage,
    woOutlineSymbols
};
enum TSheetProtection {
    spEditObjects,
    spEditScenarios,
    spEditCellFormatting,
    spEditColumnFormatting,
    spEditRowFormatting,
    spInsertColumns,
    spInsertRows,
    spInsertHyperlinks,
    spDeleteColumns,
    spDeleteRows,
    spSelectLockedCells,
    spSortCellRange,
    spEditAutoFileters,
    spEditPivotTables,
    spSelectUnlockedCells
};
enum TPaneType : uint8_t { ptNone, ptFrozen, ptSplit };

// A set of enumeration members, one bit per ordinal.
template <typename E>
class TOptionSet {
public:
    TOptionSet() = default;
    TOptionSet(std::initializer_list<E> members) {
        for (E e : members)
            Include(e);
    }
    static TOptionSet FromBits(uint32_t bits) {
        TOptionSet s;
        s.FBits = bits;
        return s;
    }
    bool Contains(E e) const { return FBits & (1u << e); }
    void Include(E e) { FBits |= 1u << e; }
    void Exclude(E e) { FBits &= ~(1u << e); }
    uint32_t Bits() const { return FBits; }
    bool operator==(const TOptionSet& o) const { return FBits == o.FBits; }

private:
    uint32_t FBits = 0;
};
using TSheetOptions = TOptionSet<TSheetOption>;
using TWorkspaceOptions = TOptionSet<TWorkspaceOption>;
using TSheetProtections = TOptionSet<TSheetProtection>;

// An area of the BIFF8 grid (columns 0 to 255, rows 0 to 65535).
struct TSelectedArea {
    int FirstCol = 0, FirstRow = 0, LastCol = 0, LastRow = 0;
    bool InGrid() const {
        return FirstCol >= 0 && FirstRow >= 0 && LastCol <= 255 && LastRow <= 65535 && FirstCol <= LastCol &&
               FirstRow <= LastRow;
    }
    bool operator==(const TSelectedArea& o) const {
        return FirstCol == o.FirstCol && FirstRow == o.FirstRow && LastCol == o.LastCol && LastRow == o.LastRow;
    }
};

// A list of areas of the BIFF8 grid.
class TCellAreas97 {
public:
    virtual ~TCellAreas97() = default;
    int Count() const { return int(FItems.size()); }
    const TSelectedArea& GetItems(int index) const { return FItems.at(size_t(index)); }
    TSelectedArea& Add(int firstCol, int firstRow, int lastCol, int lastRow);
    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    virtual void Clear() { FItems.clear(); }

protected:
    std::vector<TSelectedArea> FItems;
};

// The selected areas of one pane with the active cell: a SELECTION record.
class TSelectedAreas : public TCellAreas97 {
public:
    // The single cell A1 as area and active cell.
    TSelectedAreas() { Clear(); }
    void Clear() override;
    // Appends a one-cell area and makes that cell the active one.
    void AddCell(int col, int row);
    // The cell as the only area and the active cell.
    void SelectCell(int col, int row);
    int ActiveCol = 0, ActiveRow = 0;
    int ActiveIndex = 0;  // the area that holds the active cell
    uint8_t Pane = 3;
    // SELECTION body: at most 1000 areas, the active cell and areas cut to the grid.
    QByteArray Body() const;
    // From a SELECTION body; areas whose first row or column is past its last are left out.
    void SetBody(const QByteArray& body);
};

// The merged areas of a sheet: its MERGEDCELLS records.
class TMergedCells : public TCellAreas97 {
public:
    // Areas outside the BIFF8 grid are not written; at most 1026 go into one record.
    void Write(TXLSStream& stream) const;
    // The areas of a MERGEDCELLS body, those with a first row or column past
    // their last or a last column past the grid left out.
    void Read(const QByteArray& body);
};

// The frozen or split pane of a sheet: its PANE record.
class TPane {
public:
    TPaneType PaneType = ptNone;
    int SplitColX = 0, SplitRowY = 0, LeftCol = 0, TopRow = 0;
    uint8_t ActivePane = 3;
    void Clear();
    // PANE body: splits, top row, left column, active pane.
    QByteArray Body() const;
    // From a PANE body; the active pane is 3 when the body ends before it.
    void SetBody(const QByteArray& body);
    // Records of the pane kept as read.
    TBaseRecordStorage& Records() { return FRecords; }

private:
    TBaseRecordStorage FRecords;
};

// Rewrites the tokens of one formula in place; raises when it can not.
using TFormulaMap = std::function<void(QByteArray& tokens)>;
using TFormulaFault = std::function<void(const QString& message)>;

// Records whose bodies hold formulas (CF rules, DV records): the formulas are
// held in the model's form of sheet and name references once read; a record
// whose formulas could not be taken over is kept as read.
class TFormulaRecords {
public:
    // The places (offset, length) of the formula tokens of a CF or DV body; false when they do not fit.
    static bool FormulaSpans(uint16_t id, const QByteArray& body, std::vector<std::pair<int, int>>& spans);
    // Maps the formulas of the records from index first on; a record whose map raises is kept as read.
    void MapFormulas(int first, const TFormulaMap& map, const TFormulaFault& fault);
    // Maps the formulas of every record that holds them in the model's form.
    void AdjustFormulas(const TFormulaMap& map);
    // The body of record index as it is written: its formulas mapped; false when they can not be.
    bool WrittenBody(int index, const TFormulaMap& map, QByteArray& body, QString& fault) const;
    TBaseRecordStorage& Records() { return FRecords; }
    const TBaseRecordStorage& Records() const { return FRecords; }
    // The record's formulas are in the model's form.
    bool IsHeld(int index) const { return size_t(index) < FHeld.size() && FHeld[size_t(index)]; }
    // Keeps the records read from the file that the model does not hold
    // (keep[i] false: the model took record i over).
    void KeepOnly(const std::vector<bool>& keep);
    // Records built from the model for the next write, with their formulas in
    // the model's form, after the ones kept from the file (replacing those
    // built for an earlier write).
    void SetBuilt(const std::vector<std::pair<uint16_t, QByteArray>>& records);

protected:
    void ClearRecords();
    TBaseRecordStorage FRecords;
    std::vector<bool> FHeld;  // per record: its formulas are in the model's form
    int FKept = -1;           // records kept from the file; -1 until built records are added
};

// An object that reads itself from the record stream (from the record that
// starts it, taking the records that it announces) and writes itself back.
class TXLSStreamObj {
public:
    virtual ~TXLSStreamObj() = default;
    virtual void Read(TXLSStream& stream, uint16_t id, const QByteArray& body) = 0;
    virtual void Write(TXLSStream& stream) const = 0;
};

// The conditional formats of a sheet: each CONDFMT record with the CF rule
// records it announces (and their CONTINUE records), written back as read.
class TConditionalFormats : public TXLSStreamObj, public TFormulaRecords {
public:
    void Read(TXLSStream& stream, uint16_t id, const QByteArray& body) override;
    void Write(TXLSStream& stream) const override;
    // With the formulas in the written file's form; a format whose rules can not be written is left out.
    void Write(TXLSStream& stream, const TFormulaMap& map, const TFormulaFault& fault) const;
    // Number of CONDFMT records.
    int Count() const;
    // CF records found for a CONDFMT that announced another number.
    int Mismatched() const { return FMismatched; }
    // The CF records found after the CONDFMT read last.
    int LastFound() const { return FLastFound; }
    void Clear();

private:
    int FFormats = 0;
    int FMismatched = 0;
    int FLastFound = 0;
};

// The data validations of a sheet: the DVAL header and the DV records.
class TDataValidations : public TXLSStreamObj, public TFormulaRecords {
public:
    // From DVAL: its first 18 bytes and the DV records it announces; a DV
    // found on its own is added to the list.
    void Read(TXLSStream& stream, uint16_t id, const QByteArray& body) override;
    // DVAL with the number of DV records, then the DV records; nothing when there are none.
    void Write(TXLSStream& stream) const override;
    // With the formulas in the written file's form; a validation that can not be written is left out.
    void Write(TXLSStream& stream, const TFormulaMap& map, const TFormulaFault& fault) const;
    int Count() const;
    void Clear();

private:
    QByteArray FHeader;  // the records are the DV records with their CONTINUE records
};

// The drawings, pictures, notes, text boxes, controls and embedded charts of a
// sheet: its MSODRAWING, OBJ, TXO, NOTE and MSODRAWINGSELECTION records with
// their CONTINUE records and the chart substreams nested among them, in file
// order. Written back unchanged, except that the sheet references of chart
// series formulas are held in the model's form (see TXLSReadII).
class TDrawingObjects : public TBaseRecordStorage {};

// The form controls among a sheet's drawing objects (buttons, check boxes,
// option buttons, list and combo boxes, spinners, scroll bars, group boxes):
// each OBJ record's object type and id, and its place in the drawing records.
class TControlObjects {
public:
    struct TControl {
        uint16_t ObjectType = 0;  // the OBJ record's ot
        uint16_t Id = 0;
        int Record = 0;  // index in the sheet's drawing objects
    };
    // An OBJ record added to the drawing objects at index: kept when it is a control.
    bool Add(const QByteArray& objBody, int record);
    int Count() const { return int(FItems.size()); }
    const TControl& GetItems(int index) const { return FItems.at(size_t(index)); }
    void Clear() { FItems.clear(); }
    static bool IsControl(uint16_t objectType);

private:
    std::vector<TControl> FItems;
};

class TSheets;

// A sheet substream of the file: its name and its position among all of them.
class TBasicSheet {
public:
    explicit TBasicSheet(TSheets* owner) : FOwner(owner) {}
    virtual ~TBasicSheet() = default;
    const QString& Name() const { return FName; }
    // A change of case alone is not applied; the name of another sheet (in any case) raises.
    void SetName(const QString& value);
    // The model's name, unique already.
    void AssignName(const QString& value) { FName = value; }
    // The position among all sheets of the file as read; a sheet added since
    // has that of the sheet it went before, or one after all of them.
    int TabIndex = 0;

protected:
    TSheets* FOwner;
    QString FName;
};

class TSheet : public TBasicSheet {
public:
    explicit TSheet(TSheets* owner = nullptr);
    void Clear();
    // Copies the sheet settings and the merged cells of another sheet.
    void Assign(const TBasicSheet& source);

    bool Prepared = false;
    uint8_t Kind = 0;  // 0 worksheet, 1 VB module, 2 macro sheet
    uint8_t TabColor = 64;
    bool RecalcFormulas = true;
    THiddenState Hidden = hsVisible;
    TSheetProtections SheetProtection = TSheetProtections::FromBits(0x7FFF);

    // Settings held in the bodies of the record list's DEFCOLWIDTH, WINDOW2 and WSBOOL.
    int DefaultColWidth();
    void SetDefaultColWidth(int value);
    TSheetOptions Options();
    void SetOptions(const TSheetOptions& value);
    TWorkspaceOptions WorkspaceOptions();
    void SetWorkspaceOptions(const TWorkspaceOptions& value);
    int Zoom();
    void SetZoom(int value);
    int ZoomPreview();
    void SetZoomPreview(int value);
    // The used area as the DIMENSIONS record tells it.
    void TakeDimensions();
    int FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;

    TRecordStorageSheet& Records() { return FRecords; }
    // Raw records the writer puts right after the sheet's cell records.
    TBaseRecordStorage& ExtraRecords() { return FExtraRecords; }
    TDrawingObjects& DrawingObjects() { return FDrawingObjects; }
    TControlObjects& ControlsObjects() { return FControls; }
    TMergedCells& MergedCells() { return FMergedCells; }
    TPane& Pane() { return FPane; }
    TSelectedAreas& SelectedAreas() { return FSelectedAreas; }
    TConditionalFormats& ConditionalFormats() { return FConditionalFormats; }
    TDataValidations& Validations() { return FValidations; }
    // A drawing record read from the file (MSODRAWING, OBJ, TXO, NOTE, ...)
    // to the drawing objects, and an OBJ of a form control to the controls too.
    void DispatchShape(uint16_t id, const QByteArray& body);
    // Tells the drawing objects (the controls' linked cells, the embedded
    // charts' series) that delta sheets were inserted at index (delta < 0: deleted).
    void NotifyControls(int index, int delta);

private:
    uint16_t Word(uint16_t id, int at);
    void SetWord(uint16_t id, int at, uint16_t value);
    TRecordStorageSheet FRecords;
    TBaseRecordStorage FExtraRecords;
    TDrawingObjects FDrawingObjects;
    TControlObjects FControls;
    TMergedCells FMergedCells;
    TPane FPane;
    TSelectedAreas FSelectedAreas;
    TConditionalFormats FConditionalFormats;
    TDataValidations FValidations;
};

// The worksheets of the file in the order of the model's worksheets.
class TSheets {
public:
    int Count() const { return int(FItems.size()); }
    TSheet& GetSheet(int index) const { return *FItems.at(size_t(index)); }
    TSheet& AddSheet(uint8_t kind = 0);
    TSheet& InsertSheet(int index);
    // Without KeepOne, the last sheet may go.
    void DeleteSheet(int index, bool keepOne);
    // A new sheet in place of the one at index, with its position among the file's sheets.
    TSheet& ReplaceSheet(int index);
    void ClearSheets();
    // One empty worksheet.
    void Reset();
    // The first sheet of that name in any case, or none.
    TSheet* FindByName(const QString& name) const;
    // Keeps one sheet per name, in that order, with those names.
    void Resize(const QStringList& names);

private:
    std::vector<std::unique_ptr<TSheet>> FItems;
};
