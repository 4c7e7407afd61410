// The conditional formats and data validations of a sheet.
#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXAttributeTable.h"
#include "spreadsheet/xlsx/XLSXKeptElement5.h"
#include "spreadsheet/xlsx/XLSXSheetPartsItems5.h"

#include <algorithm>
#include <tuple>

namespace XLSXSheetParts {

using namespace XLSXAttributes;

namespace {

// Also used for the thresholds of colour scales, data bars and icon sets, which all go through
// ReadCfvo and WriteCfvo.
const auto& CfvoAttrs() {
    using M = TXc12Cfvo;
    using E = TCT_Cfvo;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Type, &E::Type, E::aType, TWrite::Always),
        Attr(&M::Val,  &E::Val,  E::aVal),
        Attr(&M::Gte,  &E::Gte,  E::aGte),
    };
    // clang-format on
    return rows;
}

// The formulas, colour scale, data bar and icon set are apart.
const auto& RuleAttrs() {
    using M = TXc12CfRule;
    using E = TCT_CfRule;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Type,          &E::Type,         E::aType),
        Optional(&M::DxfId,     &E::DxfId,        E::aDxfId, -1),
        Attr(&M::Priority,      &E::Priority,     E::aPriority, TWrite::Always),
        Attr(&M::StopIfTrue,    &E::StopIfTrue,   E::aStopIfTrue),
        Attr(&M::AboveAverage,  &E::AboveAverage, E::aAboveAverage),
        Attr(&M::Percent,       &E::Percent,      E::aPercent),
        Attr(&M::Bottom,        &E::Bottom,       E::aBottom),
        Attr(&M::Operator,      &E::Operator,     E::aOperator),
        Attr(&M::Text,          &E::Text,         E::aText),
        Attr(&M::TimePeriod,    &E::TimePeriod,   E::aTimePeriod),
        Attr(&M::Rank,          &E::Rank,         E::aRank),
        Attr(&M::StdDev,        &E::StdDev,       E::aStdDev),
        Attr(&M::EqualAverage,  &E::EqualAverage, E::aEqualAverage),
    };
    // clang-format on
    return rows;
}

const auto& DataBarAttrs() {
    using M = TXc12DataBar;
    using E = TCT_DataBar;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::MinLength, &E::MinLength, E::aMinLength),
        Attr(&M::MaxLength, &E::MaxLength, E::aMaxLength),
        Attr(&M::ShowValue, &E::ShowValue, E::aShowValue),
    };
    // clang-format on
    return rows;
}

const auto& IconSetAttrs() {
    using M = TXc12IconSet;
    using E = TCT_IconSet;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::IconSet,   &E::IconSet,   E::aIconSet),
        Attr(&M::ShowValue, &E::ShowValue, E::aShowValue),
        Attr(&M::Percent,   &E::Percent,   E::aPercent),
        Attr(&M::Reverse,   &E::Reverse,   E::aReverse),
    };
    // clang-format on
    return rows;
}

const auto& ValidationsAttrs() {
    using M = TXc12DataValidations;
    using E = TCT_DataValidations;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::DisablePrompts, &E::DisablePrompts, E::aDisablePrompts),
        Optional(&M::XWindow,    &E::XWindow,        E::aXWindow, -1),
        Optional(&M::YWindow,    &E::YWindow,        E::aYWindow, -1),
    };
    // clang-format on
    return rows;
}

// The formulas are child elements, apart.
const auto& ValidationAttrs() {
    using M = TXc12DataValidation;
    using E = TCT_DataValidation;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Type,             &E::Type,             E::aType),
        Attr(&M::ErrorStyle,       &E::ErrorStyle,       E::aErrorStyle),
        Attr(&M::ImeMode,          &E::ImeMode,          E::aImeMode),
        Attr(&M::Operator,         &E::Operator,         E::aOperator),
        Attr(&M::AllowBlank,       &E::AllowBlank,       E::aAllowBlank),
        Attr(&M::ShowDropDown,     &E::ShowDropDown,     E::aShowDropDown),
        Attr(&M::ShowInputMessage, &E::ShowInputMessage, E::aShowInputMessage),
        Attr(&M::ShowErrorMessage, &E::ShowErrorMessage, E::aShowErrorMessage),
        Attr(&M::ErrorTitle,       &E::ErrorTitle,       E::aErrorTitle),
        Attr(&M::Error,            &E::Error,            E::aError),
        Attr(&M::PromptTitle,      &E::PromptTitle,      E::aPromptTitle),
        Attr(&M::Prompt,           &E::Prompt,           E::aPrompt),
        Attr(&M::Sqref,            &E::Sqref,            E::aSqref, TWrite::Always),
    };
    // clang-format on
    return rows;
}

// Appends, so out has to be empty; it is for a rule ReadConditionalFormatting has just added.
void ReadCfvos(const TCT_CfvoXpgList& list, TXc12Cfvos& out) {
    for (int i = 0; i < list.Count(); ++i)
        TXLSReadXLSX::ReadCfvo(*list.GetItems(i), *out.Add());
}

// A scale, bar or icon set the rule lacks is skipped, so its Present keeps the value of a new
// rule; WriteRule later goes by that mark.
void ReadScales(const TCT_CfRule& e, TXc12CfRule& r) {
    if (e.ColorScale->IsPresent()) {
        r.ColorScale.Present = true;
        ReadCfvos(*e.ColorScale->Cfvo, r.ColorScale.Cfvos);
        TXLSReadXLSX::ReadColorList(*e.ColorScale->Color, r.ColorScale.Colors);
    }
    if (e.DataBar->IsPresent()) {
        const TCT_DataBar& d = *e.DataBar;
        r.DataBar.Present = true;
        LoadAttributes(DataBarAttrs(), d, r.DataBar);
        // At most two are taken: with three in the file i runs over 0 and 1, with one the second
        // entry keeps its initial value.
        for (int i = 0; i < std::min(2, d.Cfvo->Count()); ++i)
            TXLSReadXLSX::ReadCfvo(*d.Cfvo->GetItems(i), r.DataBar.Cfvo[i]);
        // Without a colour in the file the model's own starting colour stays.
        if (d.Color->IsAssigned())
            r.DataBar.Color = ColorOf(*d.Color);
    }
    if (e.IconSet->IsPresent()) {
        r.IconSet.Present = true;
        LoadAttributes(IconSetAttrs(), *e.IconSet, r.IconSet);
        ReadCfvos(*e.IconSet->Cfvo, r.IconSet.Cfvos);
    }
}

void ReadRule(const TCT_CfRule& e, TXc12CfRule& r) {
    // Taken from the whole rule, so its scale, bar and icon set are in the copy too and WriteRule
    // can start from them.
    r.Kept = KeepCopy(e);
    LoadAttributes(RuleAttrs(), e, r);
    // The first three formulas are taken; the format gives a rule no more.
    for (int i = 0; i < std::min<int>(3, int(e.Formula.size())); ++i)
        r.SerFormulas(i, e.Formula[i]);
    ReadScales(e, r);
}

// The colours as read stay while the model holds them.
void WriteColorScale(const TXc12ColorScale& m, TCT_ColorScale& cs) {
    // On entry cs holds the scale as read, put there by FromKept in WriteRule. Its colours are
    // copied out because Clear empties the list they are in.
    std::vector<std::unique_ptr<TCT_Color>> old;
    for (int i = 0; i < cs.Color->Count(); ++i) {
        old.push_back(std::make_unique<TCT_Color>(cs.Color->GetItems(i)->Owner));
        old.back()->Assign(*cs.Color->GetItems(i));
    }
    cs.Clear();
    for (int i = 0; i < m.Cfvos.Count(); ++i)
        TXLSWriteXLSX::WriteCfvo(*m.Cfvos.GetItems(i), *cs.Cfvo->Add());
    TXLSWriteXLSX::WriteColorList(m.Colors, old, *cs.Color);
    MarkPresent(cs);
}

// Unlike the colour scale, db is not cleared as a whole, so what the copy holds beyond the table,
// the thresholds and the colour stays.
void WriteDataBar(const TXc12DataBar& m, TCT_DataBar& db) {
    StoreAttributes(DataBarAttrs(), m, db);
    // The copy's thresholds would otherwise stand before the model's: two and two would make four.
    db.Cfvo->Clear();
    for (const TXc12Cfvo& c : m.Cfvo)
        TXLSWriteXLSX::WriteCfvo(c, *db.Cfvo->Add());
    // A copy of its own, since db.Color is both the source of what was read and the target of
    // WriteColor.
    TCT_Color old(db.Color->Owner);
    old.Assign(*db.Color);
    // For kind 4 the colour that came with the copy is taken out and none is written.
    if (m.Color.Kind != 4)
        WriteColor(m.Color, &old, *db.Color);
    else
        db.Color->Clear();
    MarkPresent(db);
}

// Starts from the copy, then lets the model overwrite it part by part. e has to be a new element,
// as nothing here clears its attributes when there is no copy.
void WriteRule(const TXc12CfRule& r, TCT_CfRule& e) {
    FromKept(r.Kept, e);
    StoreAttributes(RuleAttrs(), r, e);
    // The copy brought the formulas as read; the model's would be added after them.
    e.Formula.clear();
    for (int i = 0; i < r.FormulaCount(); ++i)
        e.Formula << r.GetFormulas(i);
    // The Clear in each else branch matters for a rule that lost its scale, bar or icon set after
    // reading: the copy would bring it back.
    if (r.ColorScale.Present)
        WriteColorScale(r.ColorScale, *e.ColorScale);
    else
        e.ColorScale->Clear();
    if (r.DataBar.Present)
        WriteDataBar(r.DataBar, *e.DataBar);
    else
        e.DataBar->Clear();
    TCT_IconSet& is = *e.IconSet;
    if (r.IconSet.Present) {
        StoreAttributes(IconSetAttrs(), r.IconSet, is);
        is.Cfvo->Clear();
        for (int i = 0; i < r.IconSet.Cfvos.Count(); ++i)
            TXLSWriteXLSX::WriteCfvo(*r.IconSet.Cfvos.GetItems(i), *is.Cfvo->Add());
        MarkPresent(is);
    } else {
        is.Clear();
    }
}

}  // namespace

void ReadConditionalFormats(const TCT_Worksheet& ws, TXc12ConditionalFormattings& cfs) {
    for (int i = 0; i < ws.ConditionalFormatting->Count(); ++i)
        TXLSReadXLSX::ReadConditionalFormatting(*ws.ConditionalFormatting->GetItems(i), *cfs.Add());
}

void WriteConditionalFormats(const TXc12ConditionalFormattings& cfs, TCT_Worksheet& ws) {
    // Makes a repeated write give the same list instead of a doubled one.
    ws.ConditionalFormatting->Clear();
    for (int i = 0; i < cfs.Count(); ++i)
        TXLSWriteXLSX::WriteConditionalFormatting(*cfs.GetItems(i), *ws.ConditionalFormatting->Add());
}

// Keeps copies on two levels, one of the list and one of each validation, so that validations can
// be removed or added without losing what was read with the others.
void ReadValidations(const TCT_DataValidations& e, TXc12DataValidations& list) {
    list.Clear();
    list.Kept = KeepCopy(e);
    LoadAttributes(ValidationsAttrs(), e, list);
    for (int i = 0; i < e.DataValidation->Count(); ++i) {
        const TCT_DataValidation& d = *e.DataValidation->GetItems(i);
        TXc12DataValidation* v = list.Add();
        v->Kept = KeepCopy(d);
        LoadAttributes(ValidationAttrs(), d, *v);
        v->Formula1 = d.Formula1;
        // Held apart from the text, so that an empty formula element is not taken for a missing
        // one.
        v->HasFormula1 = d.Formula1Present;
        v->Formula2 = d.Formula2;
        v->HasFormula2 = d.Formula2Present;
    }
}

void WriteValidations(const TXc12DataValidations& list, TCT_DataValidations& e) {
    e.Clear();
    // A list emptied after reading gives no element, even though its copy is still there.
    if (list.Count() == 0)
        return;
    FromKept(list.Kept, e);
    StoreAttributes(ValidationsAttrs(), list, e);
    // The copy holds the count as read: with three read and one removed it has to become 2.
    e.SetCount(uint32_t(list.Count()));
    // The validations in the copy go, and each one left in the model brings its own copy back
    // below.
    e.DataValidation->Clear();
    for (int i = 0; i < list.Count(); ++i) {
        const TXc12DataValidation& v = *list.GetItems(i);
        TCT_DataValidation& d = *e.DataValidation->Add();
        FromKept(v.Kept, d);
        StoreAttributes(ValidationAttrs(), v, d);
        d.Formula1 = v.Formula1;
        d.Formula1Present = v.HasFormula1;
        d.Formula2 = v.Formula2;
        d.Formula2Present = v.HasFormula2;
    }
}

}  // namespace XLSXSheetParts

void TXLSReadXLSX::ReadConditionalFormatting(const TCT_ConditionalFormatting& e, TXc12ConditionalFormatting& cf) {
    using namespace XLSXSheetParts;
    cf.Kept = KeepCopy(e);
    cf.Pivot = e.Pivot;
    Load(e.Sqref, cf.Sqref);
    for (int j = 0; j < e.CfRule->Count(); ++j)
        ReadRule(*e.CfRule->GetItems(j), *cf.CfRules.Add());
}

// e is taken as new: it is not cleared here, and without a copy what it held would remain.
void TXLSWriteXLSX::WriteConditionalFormatting(const TXc12ConditionalFormatting& cf, TCT_ConditionalFormatting& e) {
    using namespace XLSXSheetParts;
    FromKept(cf.Kept, e);
    // Put writes a false only if the attribute was read: pivot="0" goes out again, a new format
    // with false gets none.
    Put(e, TCT_ConditionalFormatting::aPivot, cf.Pivot, false, &TCT_ConditionalFormatting::SetPivot);
    e.SetSqref(SqrefText(cf.Sqref));
    // Rules come from the model alone; each finds what was read with it in its own copy, also
    // after a change of order.
    e.CfRule->Clear();
    for (int j = 0; j < cf.CfRules.Count(); ++j)
        WriteRule(*cf.CfRules.GetItems(j), *e.CfRule->Add());
}

void TXLSReadXLSX::ReadCfvo(const TCT_Cfvo& c, TXc12Cfvo& m) {
    using namespace XLSXSheetParts;
    m.Kept = KeepCopy(c);
    LoadAttributes(CfvoAttrs(), c, m);
}

// The copy supplies what the table does not cover, and the model's values go over it.
void TXLSWriteXLSX::WriteCfvo(const TXc12Cfvo& m, TCT_Cfvo& c) {
    using namespace XLSXSheetParts;
    FromKept(m.Kept, c);
    StoreAttributes(CfvoAttrs(), m, c);
}

void TXLSReadXLSX::ReadColorList(const TCT_ColorXpgList& e, TXc12Colors& colors) {
    using namespace XLSXSheetParts;
    for (int i = 0; i < e.Count(); ++i)
        colors.Add(ColorOf(*e.GetItems(i)));
}

// The colours as read (old) stay while the model holds them.
void TXLSWriteXLSX::WriteColorList(const TXc12Colors& colors, const std::vector<std::unique_ptr<TCT_Color>>& old,
                                   TCT_ColorXpgList& e) {
    using namespace XLSXSheetParts;
    // A colour past the end of old gets a null pointer: with three colours and two old ones, index
    // 2 has nothing to keep. The match is by index, so removing the first colour shifts the pairs.
    for (int i = 0; i < colors.Count(); ++i)
        XLSXSheetParts::WriteColor(colors.GetItems(i), size_t(i) < old.size() ? old[size_t(i)].get() : nullptr,
                                   *e.Add());
}
