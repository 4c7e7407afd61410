/*
 * Moves a worksheet's settings and small record lists between the parsed worksheet element and the
 * sheet model, in both directions. The attribute tables pair a model member with an element member
 * and its attribute index, and one table serves both LoadAttributes and StoreAttributes, so
 * reading and writing cover the same attributes. Several holders also keep a copy of their
 * element; a writer lays that copy down first and stores the model's values over it, so the model
 * wins and what it cannot hold survives. Read fills the holders and clears the elements only at
 * the end, and Write rebuilds those elements from the holders. Values that need a conversion or a
 * condition stay out of the tables and are handled in the functions that use them.
 */
#include "spreadsheet/xlsx/XLSXSheetSettings5.h"

#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXAttributeTable.h"
#include "spreadsheet/xlsx/XLSXKeptElement5.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/sml/SmlDocument.h"

#include <cmath>
#include <tuple>

namespace XLSXSheetSettings {

using namespace XLSXAttributes;

namespace {

// The tab colour is apart.
const auto& SheetPrAttrs() {
    using M = TXc12SheetPr;
    using E = TCT_SheetPr;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::SyncHorizontal,                    &E::SyncHorizontal,                    E::aSyncHorizontal),
        Attr(&M::SyncVertical,                      &E::SyncVertical,                      E::aSyncVertical),
        Attr(&M::SyncRef,                           &E::SyncRef,                           E::aSyncRef),
        Attr(&M::TransitionEvaluation,              &E::TransitionEvaluation,              E::aTransitionEvaluation),
        Attr(&M::TransitionEntry,                   &E::TransitionEntry,                   E::aTransitionEntry),
        Attr(&M::Published,                         &E::Published,                         E::aPublished),
        Attr(&M::CodeName,                          &E::CodeName,                          E::aCodeName),
        Attr(&M::FilterMode,                        &E::FilterMode,                        E::aFilterMode),
        Attr(&M::EnableFormatConditionsCalculation, &E::EnableFormatConditionsCalculation,
             E::aEnableFormatConditionsCalculation),
    };
    // clang-format on
    return rows;
}

// The outline element is a child of the sheet properties, so ReadSheetPr and WriteSheetPr use this
// table and the copy kept for the parent covers it. Like the other tables it is a function static:
// built on the first call, then returned by reference without being rebuilt.
const auto& OutlinePrAttrs() {
    using M = TXc12OutlinePr;
    using E = TCT_OutlinePr;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::ApplyStyles,        &E::ApplyStyles,        E::aApplyStyles),
        Attr(&M::SummaryBelow,       &E::SummaryBelow,       E::aSummaryBelow),
        Attr(&M::SummaryRight,       &E::SummaryRight,       E::aSummaryRight),
        Attr(&M::ShowOutlineSymbols, &E::ShowOutlineSymbols, E::aShowOutlineSymbols),
    };
    // clang-format on
    return rows;
}

// Also a child of the sheet properties and handled with them. The spelling differs between the two
// sides: Setup in the model type, SetUp in the element type.
const auto& PageSetUpPrAttrs() {
    using M = TXc12PageSetupPr;
    using E = TCT_PageSetUpPr;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::AutoPageBreaks, &E::AutoPageBreaks, E::aAutoPageBreaks),
        Attr(&M::FitToPage,      &E::FitToPage,      E::aFitToPage),
    };
    // clang-format on
    return rows;
}

// The default row height is apart: the model holds it in twentieths of a point.
const auto& SheetFormatPrAttrs() {
    using M = TXc12SheetFormatPr;
    using E = TCT_SheetFormatPr;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::BaseColWidth,    &E::BaseColWidth,    E::aBaseColWidth),
        Attr(&M::DefaultColWidth, &E::DefaultColWidth, E::aDefaultColWidth),
        Attr(&M::CustomHeight,    &E::CustomHeight,    E::aCustomHeight),
        Attr(&M::ZeroHeight,      &E::ZeroHeight,      E::aZeroHeight),
        Attr(&M::ThickTop,        &E::ThickTop,        E::aThickTop),
        Attr(&M::ThickBottom,     &E::ThickBottom,     E::aThickBottom),
        Attr(&M::OutlineLevelRow, &E::OutlineLevelRow, E::aOutlineLevelRow),
        Attr(&M::OutlineLevelCol, &E::OutlineLevelCol, E::aOutlineLevelCol),
    };
    // clang-format on
    return rows;
}

const auto& SheetCalcPrAttrs() {
    using M = TXc12SheetCalcPr;
    using E = TCT_SheetCalcPr;
    // A single row is still wrapped in a tuple, because LoadAttributes and StoreAttributes are
    // given a table of rows everywhere else.
    static const auto rows = std::tuple{Attr(&M::FullCalcOnLoad, &E::FullCalcOnLoad, E::aFullCalcOnLoad)};
    return rows;
}

// The password can be held in two forms: the short 16-bit Password, or the algorithm name, hash,
// salt and spin count together. These rows are Optional so that a sheet using one form, or
// neither, need not carry the other. SpinCount gets -1 as its value for none, since 0 could be a
// real count.
const auto& SheetProtectionAttrs() {
    using M = TXc12SheetProtection;
    using E = TCT_SheetProtection;
    // clang-format off
    static const auto rows = std::tuple{
        Optional(&M::Password,          &E::Password,            E::aPassword, uint16_t(0)),
        Optional(&M::AlgorithmName,     &E::AlgorithmName,       E::aAlgorithmName),
        Optional(&M::HashValue,         &E::HashValue,           E::aHashValue),
        Optional(&M::SaltValue,         &E::SaltValue,           E::aSaltValue),
        Optional(&M::SpinCount,         &E::SpinCount,           E::aSpinCount, -1),
        Attr(&M::Sheet,                 &E::Sheet,               E::aSheet),
        Attr(&M::Objects,               &E::Objects,             E::aObjects),
        Attr(&M::Scenarios,             &E::Scenarios,           E::aScenarios),
        Attr(&M::FormatCells,           &E::FormatCells,         E::aFormatCells),
        Attr(&M::FormatColumns,         &E::FormatColumns,       E::aFormatColumns),
        Attr(&M::FormatRows,            &E::FormatRows,          E::aFormatRows),
        Attr(&M::InsertColumns,         &E::InsertColumns,       E::aInsertColumns),
        Attr(&M::InsertRows,            &E::InsertRows,          E::aInsertRows),
        Attr(&M::InsertHyperlinks,      &E::InsertHyperlinks,    E::aInsertHyperlinks),
        Attr(&M::DeleteColumns,         &E::DeleteColumns,       E::aDeleteColumns),
        Attr(&M::DeleteRows,            &E::DeleteRows,          E::aDeleteRows),
        Attr(&M::SelectLockedCells,     &E::SelectLockedCells,   E::aSelectLockedCells),
        Attr(&M::Sort,                  &E::Sort,                E::aSort),
        Attr(&M::AutoFilter,            &E::AutoFilter,          E::aAutoFilter),
        Attr(&M::PivotTables,           &E::PivotTables,         E::aPivotTables),
        Attr(&M::SelectUnlockedCells,   &E::SelectUnlockedCells, E::aSelectUnlockedCells),
    };
    // clang-format on
    return rows;
}

// The file format requires a name and a cell range on each protected range, hence TWrite::Always
// on those two rows. The password is optional, with 0 standing for none.
const auto& ProtectedRangeAttrs() {
    using M = TXc12ProtectedRange;
    using E = TCT_ProtectedRange;
    // clang-format off
    static const auto rows = std::tuple{
        Optional(&M::Password,        &E::Password,           E::aPassword, uint16_t(0)),
        Attr(&M::Sqref,               &E::Sqref,              E::aSqref, TWrite::Always),
        Attr(&M::Name,                &E::Name,               E::aName, TWrite::Always),
        Attr(&M::SecurityDescriptor,  &E::SecurityDescriptor, E::aSecurityDescriptor),
    };
    // clang-format on
    return rows;
}

// Current and Show are scenario indexes, where 0 is a real value, so -1 is the value for none.
const auto& ScenariosAttrs() {
    using M = TXc12Scenarios;
    using E = TCT_Scenarios;
    // clang-format off
    static const auto rows = std::tuple{
        Optional(&M::Current, &E::Current, E::aCurrent, -1),
        Optional(&M::Show,    &E::Show,    E::aShow, -1),
        Attr(&M::Sqref,       &E::Sqref,   E::aSqref),
    };
    // clang-format on
    return rows;
}

// The count of input cells is apart.
const auto& ScenarioAttrs() {
    using M = TXc12Scenario;
    using E = TCT_Scenario;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Name,    &E::Name,    E::aName, TWrite::Always),
        Attr(&M::Locked,  &E::Locked,  E::aLocked),
        Attr(&M::Hidden,  &E::Hidden,  E::aHidden),
        Attr(&M::User,    &E::User,    E::aUser),
        Attr(&M::Comment, &E::Comment, E::aComment),
    };
    // clang-format on
    return rows;
}

// The reference is apart: it places the input cell.
const auto& InputCellAttrs() {
    using M = TXc12InputCell;
    using E = TCT_InputCells;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Deleted,       &E::Deleted,  E::aDeleted),
        Attr(&M::Undone,        &E::Undone,   E::aUndone),
        Attr(&M::Val,           &E::Val,      E::aVal, TWrite::Always),
        Optional(&M::NumFmtId,  &E::NumFmtId, E::aNumFmtId, -1),
    };
    // clang-format on
    return rows;
}

// Only the element's own attributes are here. Its source references form a list, which
// ReadConsolidate and WriteConsolidate handle through DataRefAttrs.
const auto& ConsolidateAttrs() {
    using M = TXc12DataConsolidate;
    using E = TCT_DataConsolidate;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Function,    &E::Function,    E::aFunction),
        Attr(&M::StartLabels, &E::StartLabels, E::aStartLabels),
        Attr(&M::LeftLabels,  &E::LeftLabels,  E::aLeftLabels),
        Attr(&M::TopLabels,   &E::TopLabels,   E::aTopLabels),
        Attr(&M::Link,        &E::Link,        E::aLink),
    };
    // clang-format on
    return rows;
}

// None of these rows is marked TWrite::Always, because a source may be given by range, by name or
// through a relationship. A reference can therefore end up with no attribute set, which is why
// WriteConsolidate marks each one present.
const auto& DataRefAttrs() {
    using M = TXc12DataRef;
    using E = TCT_DataRef;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Ref,   &E::Ref,   E::aRef),
        Attr(&M::Name,  &E::Name,  E::aName),
        Attr(&M::Sheet, &E::Sheet, E::aSheet),
        Attr(&M::RelId, &E::R_id,  E::aR_id),
    };
    // clang-format on
    return rows;
}

// FontId is required by the file format and goes out even when it is 0. The other two may be left
// out.
const auto& PhoneticPrAttrs() {
    using M = TXc12PhoneticPr;
    using E = TCT_PhoneticPrWs;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::FontId,    &E::FontId,    E::aFontId, TWrite::Always),
        Attr(&M::Type,      &E::Type,      E::aType),
        Attr(&M::Alignment, &E::Alignment, E::aAlignment),
    };
    // clang-format on
    return rows;
}

// Both attributes are required: the name identifies the property, and the relationship id leads to
// the part holding its value.
const auto& CustomPropertyAttrs() {
    using M = TXc12CustomProperty;
    using E = TCT_CustomProperty;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Name,  &E::Name, E::aName, TWrite::Always),
        Attr(&M::RelId, &E::R_id, E::aR_id, TWrite::Always),
    };
    // clang-format on
    return rows;
}

// One record covers a range and the kinds of error ignored in it. The range is required by the
// file format, while the flags go out under the normal rule.
const auto& IgnoredErrorAttrs() {
    using M = TXc12IgnoredError;
    using E = TCT_IgnoredError;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Sqref,              &E::Sqref,              E::aSqref, TWrite::Always),
        Attr(&M::EvalError,          &E::EvalError,          E::aEvalError),
        Attr(&M::TwoDigitTextYear,   &E::TwoDigitTextYear,   E::aTwoDigitTextYear),
        Attr(&M::NumberStoredAsText, &E::NumberStoredAsText, E::aNumberStoredAsText),
        Attr(&M::Formula,            &E::Formula,            E::aFormula),
        Attr(&M::FormulaRange,       &E::FormulaRange,       E::aFormulaRange),
        Attr(&M::UnlockedFormula,    &E::UnlockedFormula,    E::aUnlockedFormula),
        Attr(&M::EmptyCellReference, &E::EmptyCellReference, E::aEmptyCellReference),
        Attr(&M::ListDataValidation, &E::ListDataValidation, E::aListDataValidation),
        Attr(&M::CalculatedColumn,   &E::CalculatedColumn,   E::aCalculatedColumn),
    };
    // clang-format on
    return rows;
}

// The tag's key and value pairs are not in this table; they form a list of their own, moved with
// SmartTagPrAttrs.
const auto& SmartTagAttrs() {
    using M = TXc12CellSmartTag;
    using E = TCT_CellSmartTag;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Type,     &E::Type,     E::aType, TWrite::Always),
        Attr(&M::Deleted,  &E::Deleted,  E::aDeleted),
        Attr(&M::XmlBased, &E::XmlBased, E::aXmlBased),
    };
    // clang-format on
    return rows;
}

// Key and Val are both marked TWrite::Always, so a property whose value is empty still goes out as
// a full pair.
const auto& SmartTagPrAttrs() {
    using M = TXc12CellSmartTagPr;
    using E = TCT_CellSmartTagPr;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Key, &E::Key, E::aKey, TWrite::Always),
        Attr(&M::Val, &E::Val, E::aVal, TWrite::Always),
    };
    // clang-format on
    return rows;
}

// RelId is not forced out here, because a linked object can name its source in Link instead of
// through a relationship. ShapeId is required, as it ties the object to its drawing shape.
// OleUpdate uses 255 as its value for none, which leaves 0 free as a real setting.
const auto& OleObjectAttrs() {
    using M = TXc12OleObject;
    using E = TCT_OleObject;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::ProgId,         &E::ProgId,    E::aProgId),
        Attr(&M::DvAspect,       &E::DvAspect,  E::aDvAspect),
        Attr(&M::Link,           &E::Link,      E::aLink),
        Optional(&M::OleUpdate,  &E::OleUpdate, E::aOleUpdate, uint8_t(255)),
        Attr(&M::AutoLoad,       &E::AutoLoad,  E::aAutoLoad),
        Attr(&M::ShapeId,        &E::ShapeId,   E::aShapeId, TWrite::Always),
        Attr(&M::RelId,          &E::R_id,      E::aR_id),
    };
    // clang-format on
    return rows;
}

// Unlike an OLE object, a control needs its relationship id as well as its shape id, since its
// properties are in a part of their own. Only the name may be missing.
const auto& ControlAttrs() {
    using M = TXc12Control;
    using E = TCT_Control;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::ShapeId, &E::ShapeId, E::aShapeId, TWrite::Always),
        Attr(&M::RelId,   &E::R_id,    E::aR_id, TWrite::Always),
        Attr(&M::Name,    &E::Name,    E::aName),
    };
    // clang-format on
    return rows;
}

// The source reference is apart: it goes out with a source type that needs one.
const auto& WebPublishItemAttrs() {
    using M = TXc12WebPublishItem;
    using E = TCT_WebPublishItem;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Id,              &E::Id,              E::aId, TWrite::Always),
        Attr(&M::DivId,           &E::DivId,           E::aDivId, TWrite::Always),
        Attr(&M::SourceType,      &E::SourceType,      E::aSourceType, TWrite::Always),
        Attr(&M::SourceObject,    &E::SourceObject,    E::aSourceObject),
        Attr(&M::DestinationFile, &E::DestinationFile, E::aDestinationFile, TWrite::Always),
        Attr(&M::Title,           &E::Title,           E::aTitle),
        Attr(&M::AutoRepublish,   &E::AutoRepublish,   E::aAutoRepublish),
    };
    // clang-format on
    return rows;
}

// ---------------------------------------------------------------- sheet properties and format

void ReadSheetPr(const TCT_SheetPr& e, TXc12SheetPr& p) {
    // The copy has to be a real one: Read clears the worksheet's own element once all holders are
    // filled, and WriteSheetPr needs the copy after that.
    p.Kept = KeepCopy(e);
    LoadAttributes(SheetPrAttrs(), e, p);
    // Without a tab colour element the model keeps the colour it already had, which WriteSheetPr
    // tests to decide whether to write one.
    if (e.TabColor->IsPresent())
        p.TabColor = XLSXSheetParts::ColorOf(*e.TabColor);
    // The two child elements are loaded without a presence test, so for an absent child the model
    // takes whatever values the empty element object reports.
    LoadAttributes(OutlinePrAttrs(), *e.OutlinePr, p.OutlinePr);
    LoadAttributes(PageSetUpPrAttrs(), *e.PageSetUpPr, p.PageSetupPr);
}

// Written when read or when any value differs from its default.
void WriteSheetPr(const TXc12SheetPr& p, TCT_SheetPr& e) {
    // Null when the sheet properties were not read from a file, so the uses below test it first.
    const TCT_SheetPr* kept = KeptElement<TCT_SheetPr>(p.Kept);
    // The order matters: clear what the element held, put back the kept copy, then store the
    // model's values over it. Storing before FromKept would let old values replace changed ones.
    e.Clear();
    FromKept(p.Kept, e);
    StoreAttributes(SheetPrAttrs(), p, e);
    const bool keptTab = kept && kept->TabColor->IsPresent();
    // Kind 4 drops the tab colour even if one was read. Otherwise a colour goes out if one was
    // read, or if the model's Kind or Value is not 0. For example, Kind 0 with Value 0 and no
    // colour read counts as none, while Kind 0 with Value 5 is written. The clear in the other
    // branch also removes a colour that the kept copy may have put back.
    if (p.TabColor.Kind != 4 && (keptTab || p.TabColor.Kind != 0 || p.TabColor.Value != 0))
        XLSXSheetParts::WriteColor(p.TabColor, keptTab ? kept->TabColor.get() : nullptr, *e.TabColor);
    else
        e.TabColor->Clear();
    StoreAttributes(OutlinePrAttrs(), p.OutlinePr, *e.OutlinePr);
    StoreAttributes(PageSetUpPrAttrs(), p.PageSetupPr, *e.PageSetUpPr);
}

// Converts the default row height from points to whole twentieths of a point and replaces numbers
// the model cannot use. A default column width that is infinite or not a number becomes 0.
void ReadSheetFormatPr(const TCT_SheetFormatPr& e, TXc12SheetFormatPr& f) {
    f.Kept = KeepCopy(e);
    LoadAttributes(SheetFormatPrAttrs(), e, f);
    if (!std::isfinite(f.DefaultColWidth))
        f.DefaultColWidth = 0;
    // 12.75 points gives 255 and 15 points gives 300. Results that are zero, negative or not
    // finite become 0, meaning no height given. Larger ones are capped at 8191, so 500 points
    // (10000) is stored as 8191; capping before the cast also keeps a huge number from overflowing
    // int.
    const double h = std::nearbyint(e.DefaultRowHeight * 20);
    f.DefaultRowHeight = std::isfinite(h) && h > 0 ? int(std::min(h, 8191.0)) : 0;
}

void WriteSheetFormatPr(const TXc12SheetFormatPr& f, TCT_SheetFormatPr& e) {
    e.Clear();
    FromKept(f.Kept, e);
    StoreAttributes(SheetFormatPrAttrs(), f, e);
    // The file format requires this attribute, so it is set in every case, even for a sheet read
    // without the element. A stored 255 goes out as 12.75, and a stored 0 as 15 points.
    e.SetDefaultRowHeight(f.DefaultRowHeight > 0 ? f.DefaultRowHeight / 20.0 : 15.0);
}

// ---------------------------------------------------------------- protection and scenarios

void ReadProtection(const TCT_Worksheet& ws, TXc12DataWorksheet& sheet) {
    // An absent element leaves the model's protection without a kept copy, and WriteProtection
    // relies on that to tell a read element from none.
    if (ws.SheetProtection->IsPresent()) {
        sheet.SheetProtection().Kept = KeepCopy(*ws.SheetProtection);
        LoadAttributes(SheetProtectionAttrs(), *ws.SheetProtection, sheet.SheetProtection());
    }
    // Ranges are added to those the sheet already has, with no clearing first, so the sheet should
    // come here with an empty list. Each range keeps its own copy of its element.
    for (int i = 0; i < ws.ProtectedRanges->ProtectedRange->Count(); ++i) {
        const TCT_ProtectedRange& e = *ws.ProtectedRanges->ProtectedRange->GetItems(i);
        TXc12ProtectedRange* r = sheet.ProtectedRanges().Add();
        r->Kept = KeepCopy(e);
        LoadAttributes(ProtectedRangeAttrs(), e, *r);
    }
}

void WriteProtection(TXc12DataWorksheet& sheet, TCT_Worksheet& ws) {
    const TXc12SheetProtection& p = sheet.SheetProtection();
    ws.SheetProtection->Clear();
    // The element goes out if it was read, even with protection switched off, so its stored
    // options are not lost. Without a kept copy it goes out only when Sheet is on.
    if (p.Kept || p.Sheet) {
        FromKept(p.Kept, *ws.SheetProtection);
        StoreAttributes(SheetProtectionAttrs(), p, *ws.SheetProtection);
        // Needed because StoreAttributes may find nothing to write when the values equal their
        // defaults; the element itself must still go out.
        MarkPresent(*ws.SheetProtection);
    }
    ws.ProtectedRanges->Clear();
    // The list is rebuilt from the model in model order, so removed ranges vanish and new ones,
    // which have no kept copy, are written from their values alone.
    for (int i = 0; i < sheet.ProtectedRanges().Count(); ++i) {
        const TXc12ProtectedRange& r = *sheet.ProtectedRanges().GetItems(i);
        TCT_ProtectedRange& e = *ws.ProtectedRanges->ProtectedRange->Add();
        FromKept(r.Kept, e);
        StoreAttributes(ProtectedRangeAttrs(), r, e);
    }
}

// Scenarios have no kept copy, so only what the tables and the input cell references cover is
// carried over. Scenarios are added to those already in the holder.
void ReadScenarios(const TCT_Scenarios& e, TXc12Scenarios& s) {
    LoadAttributes(ScenariosAttrs(), e, s);
    for (int i = 0; i < e.Scenario->Count(); ++i) {
        const TCT_Scenario& x = *e.Scenario->GetItems(i);
        TXc12Scenario* m = s.Add();
        LoadAttributes(ScenarioAttrs(), x, *m);
        for (int j = 0; j < x.InputCells->Count(); ++j) {
            const TCT_InputCells& c = *x.InputCells->GetItems(j);
            // AddFromText gives null when it adds no cell for the reference; that input is then
            // skipped and the rest of the scenario is still read.
            if (TXc12InputCell* cell = m->InputCells.AddFromText(c.R))
                LoadAttributes(InputCellAttrs(), c, *cell);
        }
    }
}

void WriteScenarios(const TXc12Scenarios& s, TCT_Scenarios& e) {
    e.Clear();
    // With no scenarios left the element stays cleared, and the Current and Show values are not
    // written, as they would point at nothing.
    if (s.Count() == 0)
        return;
    StoreAttributes(ScenariosAttrs(), s, e);
    for (int i = 0; i < s.Count(); ++i) {
        const TXc12Scenario& m = *s.GetItems(i);
        TCT_Scenario& x = *e.Scenario->Add();
        StoreAttributes(ScenarioAttrs(), m, x);
        // The count comes from the model and not from the file. If one of three inputs was skipped
        // on reading, 2 goes out here, matching the two cells written below.
        x.SetCount(uint32_t(m.InputCells.Count()));
        for (int j = 0; j < m.InputCells.Count(); ++j) {
            const TXc12InputCell& c = *m.InputCells.GetItems(j);
            TCT_InputCells& ic = *x.InputCells->Add();
            // The reference is built from the cell's column and row, so an input moved in the
            // model goes out at its new place.
            ic.SetR(ColRowToRefStr(c.Col, c.Row));
            StoreAttributes(InputCellAttrs(), c, ic);
        }
    }
}

// ---------------------------------------------------------------- consolidation and the smaller lists

void ReadConsolidate(const TCT_DataConsolidate& e, TXc12DataConsolidate& d) {
    // Clearing first makes this a replacement: references from an earlier read do not remain in
    // the list.
    d.Clear();
    // Present records that the element existed, which the values alone cannot show when they are
    // all defaults. WriteConsolidate writes nothing without it.
    d.Present = true;
    d.Kept = KeepCopy(e);
    LoadAttributes(ConsolidateAttrs(), e, d);
    LoadList(DataRefAttrs(), *e.DataRefs->DataRef, d.DataRefs);
}

void WriteConsolidate(const TXc12DataConsolidate& d, TCT_DataConsolidate& e) {
    e.Clear();
    if (!d.Present)
        return;
    FromKept(d.Kept, e);
    StoreAttributes(ConsolidateAttrs(), d, e);
    // The kept copy may have put its own references back. They are cleared here so that the
    // model's list replaces them and does not follow them as duplicates.
    e.DataRefs->Clear();
    if (d.DataRefs.Count() > 0) {
        e.DataRefs->SetCount(uint32_t(d.DataRefs.Count()));
        for (int i = 0; i < d.DataRefs.Count(); ++i) {
            TCT_DataRef& r = *e.DataRefs->DataRef->Add();
            StoreAttributes(DataRefAttrs(), *d.DataRefs.GetItems(i), r);
            // A reference with no attributes set must still go out, or the number of entries would
            // fall short of the count set above.
            MarkPresent(r);
        }
    }
    // Keeps an element whose attributes all have default values and which has no references, as
    // long as the model says it is present.
    MarkPresent(e);
}

}  // namespace

}  // namespace XLSXSheetSettings

// Works through three levels: cells, the tags on each cell, and the properties of each tag. It
// sits between two blocks of the namespace because it is a member of the reader class, yet needs
// the attribute tables, which are visible only within this source file.
void TXLSReadXLSX::ReadSmartTags(const TCT_SmartTags& e, TXc12SmartTags& tags) {
    using namespace XLSXSheetSettings;
    for (int i = 0; i < e.CellSmartTags->Count(); ++i) {
        const TCT_CellSmartTags& x = *e.CellSmartTags->GetItems(i);
        TXc12CellSmartTags* cell = tags.Add();
        // The cell entry is added before its reference is parsed and stays in the list whatever
        // the text holds, unlike a scenario's input cell, which can be skipped.
        cell->Ref.SetAsText(x.R);
        for (int j = 0; j < x.CellSmartTag->Count(); ++j) {
            const TCT_CellSmartTag& t = *x.CellSmartTag->GetItems(j);
            TXc12CellSmartTag* tag = cell->Add();
            LoadAttributes(SmartTagAttrs(), t, *tag);
            LoadList(SmartTagPrAttrs(), *t.CellSmartTagPr, tag->Properties);
        }
    }
}

// Mirrors ReadSmartTags level by level. There is no kept copy, so the element is rebuilt from the
// model alone, and an empty tag list leaves it cleared.
void TXLSWriteXLSX::WriteSmartTags(TXc12SmartTags& tags, TCT_SmartTags& e) {
    using namespace XLSXSheetSettings;
    e.Clear();
    for (int i = 0; i < tags.Count(); ++i) {
        const TXc12CellSmartTags& cell = *tags.GetItems(i);
        TCT_CellSmartTags& x = *e.CellSmartTags->Add();
        x.SetR(cell.Ref.GetAsText());
        for (int j = 0; j < cell.Count(); ++j) {
            const TXc12CellSmartTag& tag = *cell.GetItems(j);
            TCT_CellSmartTag& t = *x.CellSmartTag->Add();
            StoreAttributes(SmartTagAttrs(), tag, t);
            StoreList(SmartTagPrAttrs(), tag.Properties, *t.CellSmartTagPr);
        }
    }
}

namespace XLSXSheetSettings {

namespace {

void ReadWebPublishItems(const TCT_WebPublishItems& e, TXc12WebPublishItems& items) {
    for (int i = 0; i < e.WebPublishItem->Count(); ++i) {
        const TCT_WebPublishItem& x = *e.WebPublishItem->GetItems(i);
        TXc12WebPublishItem* w = items.Add();
        LoadAttributes(WebPublishItemAttrs(), x, *w);
        // The source reference is set from text here because it is a parsed range in the model and
        // not a plain attribute value.
        w->SourceRef.SetAsText(x.SourceRef);
    }
}

void WriteWebPublishItems(const TXc12WebPublishItems& items, TCT_WebPublishItems& e) {
    e.Clear();
    // Returning before SetCount keeps a sheet without items from getting an element with a count
    // of 0.
    if (items.Count() == 0)
        return;
    e.SetCount(uint32_t(items.Count()));
    for (int i = 0; i < items.Count(); ++i) {
        const TXc12WebPublishItem& w = *items.GetItems(i);
        TCT_WebPublishItem& x = *e.WebPublishItem->Add();
        StoreAttributes(WebPublishItemAttrs(), w, x);
        // A source type other than 0 gets the attribute even when the reference is empty; type 0
        // gets it only when there is text. So type 0 with an empty reference omits it, while type
        // 2 with an empty reference writes it empty.
        if (w.SourceType != 0 || !w.SourceRef.GetAsText().isEmpty())
            x.SetSourceRef(w.SourceRef.GetAsText());
    }
}

void ReadIgnoredErrors(const TCT_IgnoredErrors& e, TXc12IgnoredErrors& errors) {
    // ReadLists calls this without a presence test, so the test is made here. It keeps Kept unset
    // on sheets that had no such element.
    if (!e.IsPresent())
        return;
    errors.Kept = KeepCopy(e);
    LoadList(IgnoredErrorAttrs(), *e.IgnoredError, errors);
}

void WriteIgnoredErrors(const TXc12IgnoredErrors& errors, TCT_IgnoredErrors& e) {
    e.Clear();
    // Once the last record is removed the whole element goes, along with whatever else its kept
    // copy held.
    if (errors.Count() == 0)
        return;
    FromKept(errors.Kept, e);
    // Clears the records that came back with the kept copy, so only the model's present list is
    // written.
    e.IgnoredError->Clear();
    StoreList(IgnoredErrorAttrs(), errors, *e.IgnoredError);
}

// The elements below the sheet data that hold lists of small records.
void ReadLists(const TCT_Worksheet& ws, TXc12DataWorksheet& sheet) {
    // Most of these lists need no presence test: an absent element has no items, so its loop or
    // LoadList adds nothing.
    LoadList(CustomPropertyAttrs(), *ws.CustomProperties->CustomPr, sheet.CustomProperties());
    for (int i = 0; i < ws.CellWatches->CellWatch->Count(); ++i)
        sheet.CellWatches().AddFromText(ws.CellWatches->CellWatch->GetItems(i)->R);
    ReadIgnoredErrors(*ws.IgnoredErrors, sheet.IgnoredErrors());
    TXLSReadXLSX::ReadSmartTags(*ws.SmartTags, sheet.SmartTags());
    LoadList(OleObjectAttrs(), *ws.OleObjects->OleObject, sheet.OleObjects());
    LoadList(ControlAttrs(), *ws.Controls->Control, sheet.Controls());
    ReadWebPublishItems(*ws.WebPublishItems, sheet.WebPublishItems());
}

void WriteLists(TXc12DataWorksheet& sheet, TCT_Worksheet& ws) {
    // Each parent element is cleared before its list is filled, so repeated writes into the same
    // worksheet element do not pile up items.
    ws.CustomProperties->Clear();
    StoreList(CustomPropertyAttrs(), sheet.CustomProperties(), *ws.CustomProperties->CustomPr);
    ws.CellWatches->Clear();
    for (int i = 0; i < sheet.CellWatches().Count(); ++i)
        ws.CellWatches->CellWatch->Add()->SetR(sheet.CellWatches().GetItems(i)->GetAsText());
    WriteIgnoredErrors(sheet.IgnoredErrors(), *ws.IgnoredErrors);
    TXLSWriteXLSX::WriteSmartTags(sheet.SmartTags(), *ws.SmartTags);
    ws.OleObjects->Clear();
    StoreList(OleObjectAttrs(), sheet.OleObjects(), *ws.OleObjects->OleObject);
    ws.Controls->Clear();
    StoreList(ControlAttrs(), sheet.Controls(), *ws.Controls->Control);
    WriteWebPublishItems(sheet.WebPublishItems(), *ws.WebPublishItems);
}

// The print settings of the sheet: options, margins, page setup, header and footer, breaks.
void ReadPrintSettings(const TCT_Worksheet& ws, TXc12DataWorksheet& sheet) {
    // An absent element is skipped, which leaves the sheet's own default settings in place.
    if (ws.PrintOptions->IsPresent())
        TXLSReadXLSX::ReadPrintOptions(*ws.PrintOptions, sheet.PrintOptions());
    if (ws.PageMargins->IsPresent())
        TXLSReadXLSX::ReadPageMargins(*ws.PageMargins, sheet.PageMargins());
    if (ws.PageSetup->IsPresent())
        TXLSReadXLSX::ReadPageSetup(*ws.PageSetup, sheet.PageSetup());
    if (ws.HeaderFooter->IsPresent())
        TXLSReadXLSX::ReadHeaderFooter(*ws.HeaderFooter, sheet.HeaderFooter());
    // Breaks are lists, so they are passed on without a test.
    TXLSReadXLSX::ReadPageBreaks(*ws.RowBreaks, sheet.RowBreaks());
    TXLSReadXLSX::ReadPageBreaks(*ws.ColBreaks, sheet.ColBreaks());
}

// The read argument is true for a sheet that came from a file; it keeps settings the file did not
// give from being added on saving. The default paper size is the one the workbook fills in, needed
// to recognise that value.
void WritePrintSettings(TXc12DataWorksheet& sheet, TCT_Worksheet& ws, bool read, int defaultPaperSize) {
    TXLSWriteXLSX::WritePrintOptions(sheet.PrintOptions(), *ws.PrintOptions);
    // Cleared here because the call that writes the margins may be skipped, and old margins must
    // not remain then.
    ws.PageMargins->Clear();
    // A new sheet always has its margins; a read one as it was read.
    if (!read || sheet.PageMargins().Kept)
        TXLSWriteXLSX::WritePageMargins(sheet.PageMargins(), *ws.PageMargins);
    const TXc12PageSetup& p = sheet.PageSetup();
    const TCT_PageSetup* kept = KeptElement<TCT_PageSetup>(p.Kept);
    // The paper size the workbook interface fills in for a sheet that gave none is not written back.
    int paper = p.PaperSize;
    // Say the default is 9. A read sheet holding 9 whose file gave no paper size passes 0 on; if
    // the file did give 9, or the model now holds 1, that value is passed unchanged. For a new
    // sheet the default itself is passed.
    if (read && paper == defaultPaperSize && !(kept && kept->Has(TCT_PageSetup::aPaperSize)))
        paper = 0;
    TXLSWriteXLSX::WritePageSetup(p, paper, *ws.PageSetup);
    TXLSWriteXLSX::WriteHeaderFooter(sheet.HeaderFooter(), *ws.HeaderFooter);
    TXLSWriteXLSX::WritePageBreaks(sheet.RowBreaks(), *ws.RowBreaks);
    TXLSWriteXLSX::WritePageBreaks(sheet.ColBreaks(), *ws.ColBreaks);
}

// The worksheet's elements that the sheet's holders take over.
void ClearTakenElements(TCT_Worksheet& ws) {
    // The list must match what Read takes over. An element added to Read but not here would stay
    // in the worksheet element as a second copy of data the model owns. The pointers are only
    // borrowed; the worksheet element still owns them.
    for (TXPGBase* e : std::initializer_list<TXPGBase*>{
             ws.SheetPr.get(),          ws.SheetViews.get(),      ws.SheetFormatPr.get(),  ws.SheetCalcPr.get(),
             ws.SheetProtection.get(),  ws.ProtectedRanges.get(), ws.Scenarios.get(),      ws.DataConsolidate.get(),
             ws.CustomSheetViews.get(), ws.PhoneticPr.get(),      ws.PrintOptions.get(),   ws.PageMargins.get(),
             ws.PageSetup.get(),        ws.HeaderFooter.get(),    ws.RowBreaks.get(),      ws.ColBreaks.get(),
             ws.CustomProperties.get(), ws.CellWatches.get(),     ws.IgnoredErrors.get(),  ws.SmartTags.get(),
             ws.OleObjects.get(),       ws.Controls.get(),        ws.WebPublishItems.get()})
        e->Clear();
}

}  // namespace

}  // namespace XLSXSheetSettings

// Fills the sheet's holders from the worksheet element and then empties the elements taken, so ws
// is changed by the call. Holders whose element is absent mostly keep their defaults. The clearing
// must stay last, since each reader above it works on the live elements.
void XLSXSheetSettings::Read(TCT_Worksheet& ws, TXc12DataWorksheet& sheet) {
    if (ws.SheetPr->IsPresent())
        ReadSheetPr(*ws.SheetPr, sheet.SheetPr());
    if (ws.SheetViews->IsPresent())
        TXLSReadXLSX::ReadSheetViews(*ws.SheetViews, sheet.SheetViews());
    if (ws.SheetFormatPr->IsPresent())
        ReadSheetFormatPr(*ws.SheetFormatPr, sheet.SheetFormatPr());
    if (ws.SheetCalcPr->IsPresent())
        LoadAttributes(SheetCalcPrAttrs(), *ws.SheetCalcPr, sheet.SheetCalcPr());
    ReadProtection(ws, sheet);
    if (ws.Scenarios->IsPresent())
        ReadScenarios(*ws.Scenarios, sheet.Scenarios());
    if (ws.DataConsolidate->IsPresent())
        ReadConsolidate(*ws.DataConsolidate, sheet.DataConsolidate());
    TXLSReadXLSX::ReadCustomSheetViews(*ws.CustomSheetViews, sheet.CustomSheetViews());
    if (ws.PhoneticPr->IsPresent()) {
        // Set by hand because the attributes alone cannot tell an element with default values from
        // no element; Write tests this flag.
        sheet.PhoneticPr().Present = true;
        LoadAttributes(PhoneticPrAttrs(), *ws.PhoneticPr, sheet.PhoneticPr());
    }
    ReadPrintSettings(ws, sheet);
    ReadLists(ws, sheet);
    ClearTakenElements(ws);
}

// Rebuilds in ws the elements that Read emptied, taking their content from the sheet's holders.
// The read flag and the default paper size affect only the sheet views and print settings;
// everything else depends on the holders, including their kept copies.
void XLSXSheetSettings::Write(const TXc12DataWorksheet& constSheet, TCT_Worksheet& ws, bool read,
                              int defaultPaperSize) {
    // The holders' accessors are not const.
    auto& sheet = const_cast<TXc12DataWorksheet&>(constSheet);
    WriteSheetPr(sheet.SheetPr(), *ws.SheetPr);
    TXLSWriteXLSX::WriteSheetViews(sheet.SheetViews(), read, *ws.SheetViews);
    WriteSheetFormatPr(sheet.SheetFormatPr(), *ws.SheetFormatPr);
    // There is no kept copy for this element, so it is cleared and its single attribute stored
    // straight from the model.
    ws.SheetCalcPr->Clear();
    StoreAttributes(SheetCalcPrAttrs(), sheet.SheetCalcPr(), *ws.SheetCalcPr);
    WriteProtection(sheet, ws);
    WriteScenarios(sheet.Scenarios(), *ws.Scenarios);
    WriteConsolidate(sheet.DataConsolidate(), *ws.DataConsolidate);
    TXLSWriteXLSX::WriteCustomSheetViews(sheet.CustomSheetViews(), *ws.CustomSheetViews);
    // Cleared before the test, so a sheet whose Present flag is off leaves no old phonetic
    // settings behind.
    ws.PhoneticPr->Clear();
    if (sheet.PhoneticPr().Present)
        StoreAttributes(PhoneticPrAttrs(), sheet.PhoneticPr(), *ws.PhoneticPr);
    WritePrintSettings(sheet, ws, read, defaultPaperSize);
    WriteLists(sheet, ws);
}
