#include "spreadsheet/xlsx/XLSXSheetParts5.h"

#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSReadXLSXData.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"
#include "spreadsheet/xlsx/XLSXDrawing5.h"
#include "spreadsheet/xlsx/XLSXKeptElement5.h"
#include "spreadsheet/xlsx/XLSXSheetSettings5.h"

#include "common/src/base/UException.h"

#include <QBuffer>

TXc12Color XLSXSheetParts::ColorOf(const TCT_Color& c) {
    TXc12Color r;
    if (c.Auto)
        MakeXc12ColorAuto(r, 0);
    else if (c.Theme >= 0)
        MakeXc12ColorTheme(r, std::min(c.Theme, 255), c.Tint);
    else if (c.Indexed >= 0)
        MakeXc12ColorIndexed(r, c.Indexed & 0xFF);
    else if (c.HasRgb())
        MakeXc12ColorRGB(r, c.Rgb);
    else
        r.Kind = 4;
    r.Tint = c.Tint;
    return r;
}

void XLSXSheetParts::WriteColor(const TXc12Color& color, const TCT_Color* kept, TCT_Color& e) {
    if (kept && kept->IsAssigned() && Xc12ColorEqual(ColorOf(*kept), color)) {
        e.Assign(*kept);
        return;
    }
    e.Clear();
    TXLSWriteXLSX::WriteColor(color, e);
}

namespace {

using XLSXSheetParts::ColorOf;
using XLSXSheetParts::WriteColor;

int OptIndex(const TXPGSmlBase& e, bool has, uint32_t v) {
    Q_UNUSED(e);
    return has ? int(std::min<uint32_t>(v, 0x7FFFFFFF)) : -1;
}

// An index below 0 is absent: its value goes back to the default, 0 for every
// index here, as an attribute is written when marked or not the default.
template <class E, class S>
void PutIndex(E& e, int attr, int value, S setter) {
    if (value >= 0) {
        (e.*setter)(uint32_t(value));
        return;
    }
    (e.*setter)(0);
    e.ClearAttribute(attr);
}

TXLSCellArea AreaOf(const QString& text) { return AreaStrToCellArea(text); }

QString RefOf(const TXLSCellArea& a) { return a.Col1 < 0 ? QString() : CellAreaToRefStr(a); }

void SqrefOf(const QStringList& list, TCellAreas& areas) { areas.SetAsText(list.join(QLatin1Char(' '))); }

QStringList SqrefText(const TCellAreas& areas) { return areas.GetAsText().split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// ---------------------------------------------------------------- sort state and autofilter

void ReadSortState(const TCT_SortState& e, TXc12SortState& s) {
    s.Clear();
    s.Present = true;
    s.Kept = KeepCopy(e);
    s.ColumnSort = e.ColumnSort;
    s.CaseSensitive = e.CaseSensitive;
    s.SortMethod = e.SortMethod;
    s.Ref = AreaOf(e.Ref);
    for (int i = 0; i < e.SortCondition->Count(); ++i) {
        const TCT_SortCondition& c = *e.SortCondition->GetItems(i);
        TXc12SortCondition* m = s.SortConditions.Add();
        m->Kept = KeepCopy(c);
        m->Descending = c.Descending;
        m->SortBy = c.SortBy;
        m->Ref = AreaOf(c.Ref);
        m->CustomList = c.CustomList;
        m->DxfId = OptIndex(c, c.Has(TCT_SortCondition::aDxfId), c.DxfId);
        m->IconSet = c.IconSet;
        m->IconId = OptIndex(c, c.Has(TCT_SortCondition::aIconId), c.IconId);
    }
}

void WriteSortState(const TXc12SortState& s, TCT_SortState& e) {
    e.Clear();
    if (!s.Present)
        return;
    FromKept(s.Kept, e);
    Put(e, TCT_SortState::aColumnSort, s.ColumnSort, false, &TCT_SortState::SetColumnSort);
    Put(e, TCT_SortState::aCaseSensitive, s.CaseSensitive, false, &TCT_SortState::SetCaseSensitive);
    Put(e, TCT_SortState::aSortMethod, s.SortMethod, uint8_t(2), &TCT_SortState::SetSortMethod);
    e.SetRef(RefOf(s.Ref));
    e.SortCondition->Clear();
    for (int i = 0; i < s.SortConditions.Count(); ++i) {
        const TXc12SortCondition& m = *s.SortConditions.GetItems(i);
        TCT_SortCondition& c = *e.SortCondition->Add();
        FromKept(m.Kept, c);
        Put(c, TCT_SortCondition::aDescending, m.Descending, false, &TCT_SortCondition::SetDescending);
        Put(c, TCT_SortCondition::aSortBy, m.SortBy, uint8_t(0), &TCT_SortCondition::SetSortBy);
        c.SetRef(RefOf(m.Ref));
        Put(c, TCT_SortCondition::aCustomList, m.CustomList, QString(), &TCT_SortCondition::SetCustomList);
        PutIndex(c, TCT_SortCondition::aDxfId, m.DxfId, &TCT_SortCondition::SetDxfId);
        Put(c, TCT_SortCondition::aIconSet, m.IconSet, uint8_t(0), &TCT_SortCondition::SetIconSet);
        PutIndex(c, TCT_SortCondition::aIconId, m.IconId, &TCT_SortCondition::SetIconId);
    }
}

void ReadFilterColumn(const TCT_FilterColumn& e, TXc12AutoFilterColumn& m) {
    m.Kept = KeepCopy(e);
    m.ColId = int(std::min<uint32_t>(e.ColId, 0x7FFFFFFF));
    m.HiddenButton = e.HiddenButton;
    m.ShowButton = e.ShowButton;
    if (e.Filters->IsPresent()) {
        m.HasFilters = true;
        m.Blank = e.Filters->Blank;
        m.CalendarType = e.Filters->CalendarType;
        for (int i = 0; i < e.Filters->Filter->Count(); ++i)
            m.Filters << e.Filters->Filter->GetItems(i)->Val;
        for (int i = 0; i < e.Filters->DateGroupItem->Count(); ++i) {
            const TCT_DateGroupItem& d = *e.Filters->DateGroupItem->GetItems(i);
            m.DateGroupItems.push_back(
                {int(d.Year), int(d.Month), int(d.Day), int(d.Hour), int(d.Minute), int(d.Second), d.DateTimeGrouping});
        }
    }
    if (e.Top10->IsPresent()) {
        m.HasTop10 = true;
        m.Top = e.Top10->Top;
        m.Percent = e.Top10->Percent;
        m.Val = e.Top10->Val;
        m.FilterVal = e.Top10->FilterVal;
        m.HasFilterVal = e.Top10->Has(TCT_Top10::aFilterVal);
    }
    if (e.CustomFilters->IsPresent() && e.CustomFilters->CustomFilter->Count() > 0) {
        m.HasCustomFilters = true;
        m.And = e.CustomFilters->And;
        for (int i = 0; i < std::min(2, e.CustomFilters->CustomFilter->Count()); ++i) {
            const TCT_CustomFilter& f = *e.CustomFilters->CustomFilter->GetItems(i);
            m.CustomFilters.push_back({f.Operator, f.Val});
        }
    }
    if (e.DynamicFilter->IsPresent()) {
        const TCT_DynamicFilter& d = *e.DynamicFilter;
        m.DynamicType = d.Type;
        m.DynamicVal = d.Val;
        m.HasDynamicVal = d.Has(TCT_DynamicFilter::aVal);
        m.DynamicMaxVal = d.MaxVal;
        m.HasDynamicMaxVal = d.Has(TCT_DynamicFilter::aMaxVal);
        m.DynamicValIso = d.ValIso;
        m.DynamicMaxValIso = d.MaxValIso;
    }
    if (e.ColorFilter->IsPresent()) {
        m.HasColorFilter = true;
        m.ColorDxfId = OptIndex(*e.ColorFilter, e.ColorFilter->Has(TCT_ColorFilter::aDxfId), e.ColorFilter->DxfId);
        m.CellColor = e.ColorFilter->CellColor;
    }
    if (e.IconFilter->IsPresent()) {
        m.HasIconFilter = true;
        m.IconSet = e.IconFilter->IconSet;
        m.IconId = OptIndex(*e.IconFilter, e.IconFilter->Has(TCT_IconFilter::aIconId), e.IconFilter->IconId);
    }
}

void WriteFilterColumn(const TXc12AutoFilterColumn& m, TCT_FilterColumn& e) {
    FromKept(m.Kept, e);
    e.SetColId(uint32_t(std::max(0, m.ColId)));
    Put(e, TCT_FilterColumn::aHiddenButton, m.HiddenButton, false, &TCT_FilterColumn::SetHiddenButton);
    Put(e, TCT_FilterColumn::aShowButton, m.ShowButton, true, &TCT_FilterColumn::SetShowButton);
    TCT_Filters& f = *e.Filters;
    if (m.HasFilters) {
        Put(f, TCT_Filters::aBlank, m.Blank, false, &TCT_Filters::SetBlank);
        Put(f, TCT_Filters::aCalendarType, m.CalendarType, uint8_t(0), &TCT_Filters::SetCalendarType);
        const int keptCount = f.Filter->Count();
        std::vector<QString> old;
        for (int i = 0; i < keptCount; ++i)
            old.push_back(f.Filter->GetItems(i)->Val);
        if (old != std::vector<QString>(m.Filters.begin(), m.Filters.end())) {
            f.Filter->Clear();
            for (const QString& v : m.Filters)
                f.Filter->Add()->SetVal(v);
        }
        f.DateGroupItem->Clear();
        for (const TXc12DateGroupItem& d : m.DateGroupItems) {
            TCT_DateGroupItem& x = *f.DateGroupItem->Add();
            x.SetYear(uint32_t(d.Year));
            if (d.Month)
                x.SetMonth(uint32_t(d.Month));
            if (d.Day)
                x.SetDay(uint32_t(d.Day));
            if (d.Hour)
                x.SetHour(uint32_t(d.Hour));
            if (d.Minute)
                x.SetMinute(uint32_t(d.Minute));
            if (d.Second)
                x.SetSecond(uint32_t(d.Second));
            x.SetDateTimeGrouping(d.DateTimeGrouping);
        }
        f.AssignedFlags |= xaPresent;
    } else {
        f.Clear();
    }
    if (m.HasTop10) {
        TCT_Top10& t = *e.Top10;
        Put(t, TCT_Top10::aTop, m.Top, true, &TCT_Top10::SetTop);
        Put(t, TCT_Top10::aPercent, m.Percent, false, &TCT_Top10::SetPercent);
        t.SetVal(m.Val);
        if (m.HasFilterVal)
            t.SetFilterVal(m.FilterVal);
    } else {
        e.Top10->Clear();
    }
    if (m.HasCustomFilters) {
        TCT_CustomFilters& c = *e.CustomFilters;
        Put(c, TCT_CustomFilters::aAnd, m.And, false, &TCT_CustomFilters::SetAnd);
        const int extra = c.CustomFilter->Count();
        for (size_t i = 0; i < m.CustomFilters.size(); ++i) {
            TCT_CustomFilter& x = int(i) < extra ? *c.CustomFilter->GetItems(int(i)) : *c.CustomFilter->Add();
            Put(x, TCT_CustomFilter::aOperator, m.CustomFilters[i].Operator, uint8_t(0),
                &TCT_CustomFilter::SetOperator);
            Put(x, TCT_CustomFilter::aVal, m.CustomFilters[i].Val, QString(), &TCT_CustomFilter::SetVal);
        }
        while (c.CustomFilter->Count() > int(m.CustomFilters.size()))
            c.CustomFilter->Delete(c.CustomFilter->Count() - 1);
    } else {
        e.CustomFilters->Clear();
    }
    if (m.DynamicType != 255) {
        TCT_DynamicFilter& d = *e.DynamicFilter;
        d.SetType(m.DynamicType);
        if (m.HasDynamicVal)
            d.SetVal(m.DynamicVal);
        if (m.HasDynamicMaxVal)
            d.SetMaxVal(m.DynamicMaxVal);
        Put(d, TCT_DynamicFilter::aValIso, m.DynamicValIso, QString(), &TCT_DynamicFilter::SetValIso);
        Put(d, TCT_DynamicFilter::aMaxValIso, m.DynamicMaxValIso, QString(), &TCT_DynamicFilter::SetMaxValIso);
    } else {
        e.DynamicFilter->Clear();
    }
    if (m.HasColorFilter) {
        PutIndex(*e.ColorFilter, TCT_ColorFilter::aDxfId, m.ColorDxfId, &TCT_ColorFilter::SetDxfId);
        Put(*e.ColorFilter, TCT_ColorFilter::aCellColor, m.CellColor, true, &TCT_ColorFilter::SetCellColor);
        e.ColorFilter->AssignedFlags |= xaPresent;
    } else {
        e.ColorFilter->Clear();
    }
    if (m.HasIconFilter) {
        e.IconFilter->SetIconSet(m.IconSet);
        PutIndex(*e.IconFilter, TCT_IconFilter::aIconId, m.IconId, &TCT_IconFilter::SetIconId);
    } else {
        e.IconFilter->Clear();
    }
}

void ReadAutoFilter(const TCT_AutoFilter& e, TXc12AutoFilter& a) {
    a.Clear();
    a.Present = true;
    a.Kept = KeepCopy(e);
    a.Ref = AreaOf(e.Ref);
    for (int i = 0; i < e.FilterColumn->Count(); ++i)
        ReadFilterColumn(*e.FilterColumn->GetItems(i), *a.Add());
    if (e.SortState->IsPresent())
        ReadSortState(*e.SortState, a.SortState);
}

void WriteAutoFilter(const TXc12AutoFilter& a, TCT_AutoFilter& e) {
    e.Clear();
    if (!a.Present)
        return;
    FromKept(a.Kept, e);
    Put(e, TCT_AutoFilter::aRef, RefOf(a.Ref), QString(), &TCT_AutoFilter::SetRef);
    e.FilterColumn->Clear();
    for (int i = 0; i < a.Count(); ++i)
        WriteFilterColumn(*a.GetItems(i), *e.FilterColumn->Add());
    WriteSortState(a.SortState, *e.SortState);
    e.AssignedFlags |= xaPresent;
}

// ---------------------------------------------------------------- conditional formats

void ReadCfvos(const TCT_CfvoXpgList& list, TXc12Cfvos& out) {
    for (int i = 0; i < list.Count(); ++i) {
        const TCT_Cfvo& c = *list.GetItems(i);
        TXc12Cfvo* m = out.Add();
        m->Kept = KeepCopy(c);
        m->Type = c.Type;
        m->Val = c.Val;
        m->Gte = c.Gte;
    }
}

void WriteCfvo(const TXc12Cfvo& m, TCT_Cfvo& c) {
    FromKept(m.Kept, c);
    c.SetType(m.Type);
    Put(c, TCT_Cfvo::aVal, m.Val, QString(), &TCT_Cfvo::SetVal);
    Put(c, TCT_Cfvo::aGte, m.Gte, true, &TCT_Cfvo::SetGte);
}

void ReadRule(const TCT_CfRule& e, TXc12CfRule& r) {
    r.Kept = KeepCopy(e);
    r.Type = e.Type;
    r.DxfId = OptIndex(e, e.Has(TCT_CfRule::aDxfId), e.DxfId);
    r.Priority = e.Priority;
    r.StopIfTrue = e.StopIfTrue;
    r.AboveAverage = e.AboveAverage;
    r.Percent = e.Percent;
    r.Bottom = e.Bottom;
    r.Operator = e.Operator;
    r.Text = e.Text;
    r.TimePeriod = e.TimePeriod;
    r.Rank = int(std::min<uint32_t>(e.Rank, 0x7FFFFFFF));
    r.StdDev = e.StdDev;
    r.EqualAverage = e.EqualAverage;
    for (int i = 0; i < std::min<int>(3, int(e.Formula.size())); ++i)
        r.SerFormulas(i, e.Formula[i]);
    if (e.ColorScale->IsPresent()) {
        r.ColorScale.Present = true;
        ReadCfvos(*e.ColorScale->Cfvo, r.ColorScale.Cfvos);
        for (int i = 0; i < e.ColorScale->Color->Count(); ++i)
            r.ColorScale.Colors.Add(ColorOf(*e.ColorScale->Color->GetItems(i)));
    }
    if (e.DataBar->IsPresent()) {
        const TCT_DataBar& d = *e.DataBar;
        r.DataBar.Present = true;
        r.DataBar.MinLength = int(d.MinLength);
        r.DataBar.MaxLength = int(d.MaxLength);
        r.DataBar.ShowValue = d.ShowValue;
        for (int i = 0; i < std::min(2, d.Cfvo->Count()); ++i) {
            const TCT_Cfvo& c = *d.Cfvo->GetItems(i);
            r.DataBar.Cfvo[i].Kept = KeepCopy(c);
            r.DataBar.Cfvo[i].Type = c.Type;
            r.DataBar.Cfvo[i].Val = c.Val;
            r.DataBar.Cfvo[i].Gte = c.Gte;
        }
        if (d.Color->IsAssigned())
            r.DataBar.Color = ColorOf(*d.Color);
    }
    if (e.IconSet->IsPresent()) {
        const TCT_IconSet& s = *e.IconSet;
        r.IconSet.Present = true;
        r.IconSet.IconSet = s.IconSet;
        r.IconSet.ShowValue = s.ShowValue;
        r.IconSet.Percent = s.Percent;
        r.IconSet.Reverse = s.Reverse;
        ReadCfvos(*s.Cfvo, r.IconSet.Cfvos);
    }
}

void WriteRule(const TXc12CfRule& r, TCT_CfRule& e) {
    FromKept(r.Kept, e);
    if (r.Type != 255)
        e.SetType(r.Type);
    PutIndex(e, TCT_CfRule::aDxfId, r.DxfId, &TCT_CfRule::SetDxfId);
    e.SetPriority(r.Priority);
    Put(e, TCT_CfRule::aStopIfTrue, r.StopIfTrue, false, &TCT_CfRule::SetStopIfTrue);
    Put(e, TCT_CfRule::aAboveAverage, r.AboveAverage, true, &TCT_CfRule::SetAboveAverage);
    Put(e, TCT_CfRule::aPercent, r.Percent, false, &TCT_CfRule::SetPercent);
    Put(e, TCT_CfRule::aBottom, r.Bottom, false, &TCT_CfRule::SetBottom);
    if (r.Operator != 255)
        e.SetOperator(r.Operator);
    Put(e, TCT_CfRule::aText, r.Text, QString(), &TCT_CfRule::SetText);
    if (r.TimePeriod != 255)
        e.SetTimePeriod(r.TimePeriod);
    Put(e, TCT_CfRule::aRank, uint32_t(std::max(0, r.Rank)), uint32_t(0), &TCT_CfRule::SetRank);
    Put(e, TCT_CfRule::aStdDev, int32_t(r.StdDev), int32_t(0), &TCT_CfRule::SetStdDev);
    Put(e, TCT_CfRule::aEqualAverage, r.EqualAverage, false, &TCT_CfRule::SetEqualAverage);
    e.Formula.clear();
    for (int i = 0; i < r.FormulaCount(); ++i)
        e.Formula << r.GetFormulas(i);

    TCT_ColorScale& cs = *e.ColorScale;
    if (r.ColorScale.Present) {
        std::vector<std::unique_ptr<TCT_Color>> old;
        for (int i = 0; i < cs.Color->Count(); ++i) {
            old.push_back(std::make_unique<TCT_Color>(cs.Color->GetItems(i)->Owner));
            old.back()->Assign(*cs.Color->GetItems(i));
        }
        cs.Clear();
        for (int i = 0; i < r.ColorScale.Cfvos.Count(); ++i)
            WriteCfvo(*r.ColorScale.Cfvos.GetItems(i), *cs.Cfvo->Add());
        for (int i = 0; i < r.ColorScale.Colors.Count(); ++i)
            WriteColor(r.ColorScale.Colors.GetItems(i), size_t(i) < old.size() ? old[size_t(i)].get() : nullptr,
                       *cs.Color->Add());
        cs.AssignedFlags |= xaPresent;
    } else {
        cs.Clear();
    }
    TCT_DataBar& db = *e.DataBar;
    if (r.DataBar.Present) {
        const TXc12DataBar& m = r.DataBar;
        Put(db, TCT_DataBar::aMinLength, uint32_t(m.MinLength), uint32_t(10), &TCT_DataBar::SetMinLength);
        Put(db, TCT_DataBar::aMaxLength, uint32_t(m.MaxLength), uint32_t(90), &TCT_DataBar::SetMaxLength);
        Put(db, TCT_DataBar::aShowValue, m.ShowValue, true, &TCT_DataBar::SetShowValue);
        db.Cfvo->Clear();
        for (const TXc12Cfvo& c : m.Cfvo)
            WriteCfvo(c, *db.Cfvo->Add());
        TCT_Color old(db.Color->Owner);
        old.Assign(*db.Color);
        if (m.Color.Kind != 4)
            WriteColor(m.Color, &old, *db.Color);
        else
            db.Color->Clear();
        db.AssignedFlags |= xaPresent;
    } else {
        db.Clear();
    }
    TCT_IconSet& is = *e.IconSet;
    if (r.IconSet.Present) {
        const TXc12IconSet& m = r.IconSet;
        Put(is, TCT_IconSet::aIconSet, m.IconSet, uint8_t(3), &TCT_IconSet::SetIconSet);
        Put(is, TCT_IconSet::aShowValue, m.ShowValue, true, &TCT_IconSet::SetShowValue);
        Put(is, TCT_IconSet::aPercent, m.Percent, true, &TCT_IconSet::SetPercent);
        Put(is, TCT_IconSet::aReverse, m.Reverse, false, &TCT_IconSet::SetReverse);
        is.Cfvo->Clear();
        for (int i = 0; i < m.Cfvos.Count(); ++i)
            WriteCfvo(*m.Cfvos.GetItems(i), *is.Cfvo->Add());
        is.AssignedFlags |= xaPresent;
    } else {
        is.Clear();
    }
}

// ---------------------------------------------------------------- data validations

void ReadValidations(const TCT_DataValidations& e, TXc12DataValidations& list) {
    list.Clear();
    list.Kept = KeepCopy(e);
    list.DisablePrompts = e.DisablePrompts;
    list.XWindow = OptIndex(e, e.Has(TCT_DataValidations::aXWindow), e.XWindow);
    list.YWindow = OptIndex(e, e.Has(TCT_DataValidations::aYWindow), e.YWindow);
    for (int i = 0; i < e.DataValidation->Count(); ++i) {
        const TCT_DataValidation& d = *e.DataValidation->GetItems(i);
        TXc12DataValidation* v = list.Add();
        v->Kept = KeepCopy(d);
        v->Type = d.Type;
        v->ErrorStyle = d.ErrorStyle;
        v->ImeMode = d.ImeMode;
        v->Operator = d.Operator;
        v->AllowBlank = d.AllowBlank;
        v->ShowDropDown = d.ShowDropDown;
        v->ShowInputMessage = d.ShowInputMessage;
        v->ShowErrorMessage = d.ShowErrorMessage;
        v->ErrorTitle = d.ErrorTitle;
        v->Error = d.Error;
        v->PromptTitle = d.PromptTitle;
        v->Prompt = d.Prompt;
        SqrefOf(d.Sqref, v->Sqref);
        v->Formula1 = d.Formula1;
        v->HasFormula1 = d.Formula1Present;
        v->Formula2 = d.Formula2;
        v->HasFormula2 = d.Formula2Present;
    }
}

void WriteValidations(const TXc12DataValidations& list, TCT_DataValidations& e) {
    e.Clear();
    if (list.Count() == 0)
        return;
    FromKept(list.Kept, e);
    Put(e, TCT_DataValidations::aDisablePrompts, list.DisablePrompts, false, &TCT_DataValidations::SetDisablePrompts);
    PutIndex(e, TCT_DataValidations::aXWindow, list.XWindow, &TCT_DataValidations::SetXWindow);
    PutIndex(e, TCT_DataValidations::aYWindow, list.YWindow, &TCT_DataValidations::SetYWindow);
    e.SetCount(uint32_t(list.Count()));
    e.DataValidation->Clear();
    for (int i = 0; i < list.Count(); ++i) {
        const TXc12DataValidation& v = *list.GetItems(i);
        TCT_DataValidation& d = *e.DataValidation->Add();
        FromKept(v.Kept, d);
        Put(d, TCT_DataValidation::aType, v.Type, uint8_t(0), &TCT_DataValidation::SetType);
        Put(d, TCT_DataValidation::aErrorStyle, v.ErrorStyle, uint8_t(0), &TCT_DataValidation::SetErrorStyle);
        Put(d, TCT_DataValidation::aImeMode, v.ImeMode, uint8_t(0), &TCT_DataValidation::SetImeMode);
        Put(d, TCT_DataValidation::aOperator, v.Operator, uint8_t(0), &TCT_DataValidation::SetOperator);
        Put(d, TCT_DataValidation::aAllowBlank, v.AllowBlank, false, &TCT_DataValidation::SetAllowBlank);
        Put(d, TCT_DataValidation::aShowDropDown, v.ShowDropDown, false, &TCT_DataValidation::SetShowDropDown);
        Put(d, TCT_DataValidation::aShowInputMessage, v.ShowInputMessage, false,
            &TCT_DataValidation::SetShowInputMessage);
        Put(d, TCT_DataValidation::aShowErrorMessage, v.ShowErrorMessage, false,
            &TCT_DataValidation::SetShowErrorMessage);
        Put(d, TCT_DataValidation::aErrorTitle, v.ErrorTitle, QString(), &TCT_DataValidation::SetErrorTitle);
        Put(d, TCT_DataValidation::aError, v.Error, QString(), &TCT_DataValidation::SetError);
        Put(d, TCT_DataValidation::aPromptTitle, v.PromptTitle, QString(), &TCT_DataValidation::SetPromptTitle);
        Put(d, TCT_DataValidation::aPrompt, v.Prompt, QString(), &TCT_DataValidation::SetPrompt);
        d.SetSqref(SqrefText(v.Sqref));
        d.Formula1 = v.Formula1;
        d.Formula1Present = v.HasFormula1;
        d.Formula2 = v.Formula2;
        d.Formula2Present = v.HasFormula2;
    }
}

// A table part as read: its root's namespace declarations and the kept part
// (its name and its own relationships).
class TXLSXKeptTable : public TXc12KeptContent {
public:
    TXLSXKeptTable() : Doc(std::make_unique<TXPGDocXLSX>()) {}
    std::unique_ptr<TXPGDocXLSX> Doc;
    TXLSKeptPart* Part = nullptr;
};

bool IsTableRel(const TXLSKeptRel& r) { return !r.External && r.Part && r.Type.endsWith(QLatin1String("/table")); }

TXc12TableFormula FormulaOf(const TCT_TableFormula& e) {
    TXc12TableFormula f;
    f.Present = e.IsPresent();
    f.Array = e.Array;
    f.Text = e.Content;
    return f;
}

void WriteFormula(const TXc12TableFormula& f, TCT_TableFormula& e) {
    if (!f.Present) {
        e.Clear();
        return;
    }
    Put(e, TCT_TableFormula::aArray, f.Array, false, &TCT_TableFormula::SetArray);
    e.Content = f.Text;
    e.AssignedFlags |= xaPresent;
}

// ---------------------------------------------------------------- comments

// A comment as read: its element and the text and runs it was read with, so
// that an unchanged text goes back as it was.
class TXLSXKeptComment : public TXc12KeptContent {
public:
    TXLSXKeptComment() : Doc(std::make_unique<TXPGDocXLSX>()), E(std::make_unique<TCT_Comment>(Doc.get())) {}
    std::unique_ptr<TXPGDocXLSX> Doc;
    std::unique_ptr<TCT_Comment> E;
    QString Text;
    std::vector<TXc12FontRun> Runs;
    int Col = 0, Row = 0;
    QString Author;
};

// The comments part and the VML drawing as read. The VML keeps its other
// shapes; the note shapes went to their comments.
class TXLSXKeptComments : public TXc12KeptContent {
public:
    TXLSXKeptComments() : Doc(std::make_unique<TXPGDocXLSX>()) {}
    std::unique_ptr<TXPGDocXLSX> Doc;
    TXLSKeptPart* Part = nullptr;
    TXLSKeptPart* Vml = nullptr;
    TXpgSimpleDOM VmlDom;
    // The comments' cells and shapes as matched, in comment order: an
    // unchanged set leaves the VML part as read.
    struct TShape {
        const TXc12Comment* Comment;
        int Col, Row;
        const TXpgDOMNode* Shape;
    };
    std::vector<TShape> Shapes;
    QStringList Authors;
    int Count = 0;

    // Whether the comments hold what was read: the part then goes back as it
    // was (its producer's order of run properties, which the element classes
    // write in their own order, included).
    bool Unchanged(const TXc12Comments& comments) const;
};

bool TXLSXKeptComments::Unchanged(const TXc12Comments& comments) const {
    if (comments.Count() != Count || comments.Authors.Count() != Authors.size())
        return false;
    for (int i = 0; i < comments.Authors.Count(); ++i)
        if (comments.Authors.GetItems(i)->Name != Authors[i])
            return false;
    for (int i = 0; i < comments.Count(); ++i) {
        const TXc12Comment& c = *comments.GetItems(i);
        auto* k = dynamic_cast<const TXLSXKeptComment*>(c.Kept.get());
        if (!k || k->Text != c.Text || k->Col != c.Col || k->Row != c.Row || !c.Author || c.Author->Name != k->Author ||
            c.Guid != k->E->Guid || c.ShapeId != (k->E->Has(TCT_Comment::aShapeId) ? int(k->E->ShapeId) : -1))
            return false;
        if (k->Runs.size() != c.Runs.size())
            return false;
        for (size_t r = 0; r < c.Runs.size(); ++r)
            if (k->Runs[r].Index != c.Runs[r].Index || k->Runs[r].Font != c.Runs[r].Font)
                return false;
    }
    return true;
}

bool IsRelOfType(const TXLSKeptRel& r, const char* type) {
    return !r.External && r.Part && r.Type.endsWith(QLatin1String(type));
}

TXLSXReadFont RunFontOf(const TCT_RPrElt& f) {
    TXLSXReadFont r;
    auto present = [](const auto& e) { return e && e->IsPresent(); };
    if (present(f.RFont))
        r.Name = f.RFont->Val;
    if (present(f.Charset))
        r.Charset = f.Charset->Val;
    if (present(f.Family))
        r.Family = f.Family->Val;
    const std::unique_ptr<TCT_BooleanProperty>* bits[] = {&f.B,      &f.I,        &f.Strike, &f.Outline,
                                                          &f.Shadow, &f.Condense, &f.Extend};
    for (int i = 0; i < 7; ++i)
        if (present(*bits[i]) && (*bits[i])->Val)
            r.Style |= uint8_t(1u << i);
    if (present(f.U))
        r.Underline = f.U->Val >= 4 ? 0 : f.U->Val + 1;
    if (present(f.VertAlign))
        r.VertAlign = f.VertAlign->Val;
    if (present(f.Scheme))
        r.Scheme = f.Scheme->Val;
    if (present(f.Sz))
        r.Size = f.Sz->Val;
    if (present(f.Color)) {
        r.Color.Present = true;
        r.Color.Auto = f.Color->Auto;
        r.Color.Indexed = f.Color->Indexed;
        r.Color.Rgb = f.Color->Rgb;
        r.Color.Theme = f.Color->Theme;
        r.Color.Tint = f.Color->Tint;
    }
    return r;
}

// Names are matched without their prefix: producers bind their own prefixes.
QStringView LocalName(const QString& name) {
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? QStringView(name) : QStringView(name).mid(colon + 1);
}

const TXpgDOMNode* Child(const TXpgDOMNode* node, QStringView local) {
    for (int i = 0; node && i < node->GetCount(); ++i)
        if (LocalName(node->GetItems(i)->Name) == local)
            return node->GetItems(i);
    return nullptr;
}

const TXpgDOMNode* ClientData(const TXpgDOMNode* shape, QStringView local) {
    return Child(Child(shape, u"ClientData"), local);
}

int IntText(const TXpgDOMNode* node) {
    bool ok = false;
    const int v = node ? node->Text.trimmed().toInt(&ok) : -1;
    return ok ? v : -1;
}

// The note shapes of the VML drawing move to the comments of their cells.
void MatchShapes(TXLSXKeptComments& kept, TXc12Comments& comments) {
    TXpgDOMNode* root = kept.VmlDom.Root()->GetCount() > 0 ? kept.VmlDom.Root()->GetItems(0) : nullptr;
    if (!root)
        return;
    int i = 0;
    while (i < root->GetCount()) {
        TXpgDOMNode* n = root->GetItems(i);
        if (LocalName(n->Name) != u"shape") {
            ++i;
            continue;
        }
        const int col = IntText(ClientData(n, u"Column"));
        const int row = IntText(ClientData(n, u"Row"));
        TXc12Comment* c = col >= 0 && row >= 0 ? comments.Find(col, row) : nullptr;
        if (!c || c->Shape) {
            ++i;
            continue;
        }
        const QString fill = n->Attributes.GetValue(QStringLiteral("fillcolor")).trimmed();
        if (!fill.isEmpty()) {
            bool ok = false;
            const uint v = fill.startsWith(u'#') ? fill.mid(1).toUInt(&ok, 16) : fill.toUInt(&ok);
            c->Color = ok ? v : 0xFFFFE1;
        }
        c->SetDefaultAnchor();
        if (const TXpgDOMNode* a = ClientData(n, u"Anchor")) {
            const QStringList parts = a->Text.split(u',');
            for (int k = 0; k < 8 && k < parts.size(); ++k) {
                bool ok = false;
                const int v = parts[k].trimmed().toInt(&ok);
                if (ok)
                    c->Anchor[k] = v;
            }
        }
        c->Shape = root->Extract(i);
        c->Shape->Parent = nullptr;
        kept.Shapes.push_back({c, col, row, c->Shape.get()});
    }
}

// A plain note shape for a comment that has none.
std::unique_ptr<TXpgDOMNode> DefaultShape(const TXc12Comment& c, int id) {
    auto s = std::make_unique<TXpgDOMNode>();
    s->Name = QStringLiteral("v:shape");
    // Declared here: a drawing may bind other prefixes at its root.
    s->AddAttribute(QStringLiteral("xmlns:v"), QStringLiteral("urn:schemas-microsoft-com:vml"));
    s->AddAttribute(QStringLiteral("xmlns:x"), QStringLiteral("urn:schemas-microsoft-com:office:excel"));
    s->AddAttribute(QStringLiteral("id"), QStringLiteral("_x0000_s%1").arg(id));
    s->AddAttribute(QStringLiteral("type"), QStringLiteral("#_x0000_t202"));
    s->AddAttribute(QStringLiteral("style"), QStringLiteral("position:absolute;visibility:hidden"));
    s->AddAttribute(QStringLiteral("fillcolor"),
                    QStringLiteral("#%1").arg(c.Color & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    s->AddChild(QStringLiteral("v:fill"))->AddAttribute(QStringLiteral("color2"), QStringLiteral("#ffffe1"));
    TXpgDOMNode* box = s->AddChild(QStringLiteral("v:textbox"));
    box->AddAttribute(QStringLiteral("style"), QStringLiteral("mso-direction-alt:auto"));
    TXpgDOMNode* data = s->AddChild(QStringLiteral("x:ClientData"));
    data->AddAttribute(QStringLiteral("ObjectType"), QStringLiteral("Note"));
    data->AddChild(QStringLiteral("x:MoveWithCells"));
    data->AddChild(QStringLiteral("x:SizeWithCells"));
    QStringList anchor;
    for (int v : c.Anchor)
        anchor << QString::number(v);
    data->AddChild(QStringLiteral("x:Anchor"))->Text = anchor.join(QStringLiteral(", "));
    data->AddChild(QStringLiteral("x:AutoFill"))->Text = QStringLiteral("False");
    data->AddChild(QStringLiteral("x:Row"))->Text = QString::number(c.Row);
    data->AddChild(QStringLiteral("x:Column"))->Text = QString::number(c.Col);
    return s;
}

void SetClientData(TXpgDOMNode& shape, QStringView local, const QString& text) {
    if (auto* n = const_cast<TXpgDOMNode*>(ClientData(&shape, local)))
        n->Text = text;
}

bool SameRuns(const std::vector<TXc12FontRun>& a, const std::vector<TXc12FontRun>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Index != b[i].Index || a[i].Font != b[i].Font)
            return false;
    return true;
}

}  // namespace

void XLSXSheetParts::ReadTable(const TCT_Table& e, TXc12Table& t) {
    t.Id = int(std::min<uint32_t>(e.Id, 0x7FFFFFFF));
    t.Name = e.Name;
    t.DisplayName = e.DisplayName;
    t.Comment = e.Comment;
    t.Ref = AreaOf(e.Ref);
    t.TableType = e.TableType;
    t.HeaderRowCount = int(std::min<uint32_t>(e.HeaderRowCount, 0x7FFFFFFF));
    t.InsertRow = e.InsertRow;
    t.InsertRowShift = e.InsertRowShift;
    t.TotalsRowCount = int(std::min<uint32_t>(e.TotalsRowCount, 0x7FFFFFFF));
    t.TotalsRowShown = e.TotalsRowShown;
    t.Published = e.Published;
    t.HeaderRowDxfId = OptIndex(e, e.Has(TCT_Table::aHeaderRowDxfId), e.HeaderRowDxfId);
    t.DataDxfId = OptIndex(e, e.Has(TCT_Table::aDataDxfId), e.DataDxfId);
    t.TotalsRowDxfId = OptIndex(e, e.Has(TCT_Table::aTotalsRowDxfId), e.TotalsRowDxfId);
    t.HeaderRowBorderDxfId = OptIndex(e, e.Has(TCT_Table::aHeaderRowBorderDxfId), e.HeaderRowBorderDxfId);
    t.TableBorderDxfId = OptIndex(e, e.Has(TCT_Table::aTableBorderDxfId), e.TableBorderDxfId);
    t.TotalsRowBorderDxfId = OptIndex(e, e.Has(TCT_Table::aTotalsRowBorderDxfId), e.TotalsRowBorderDxfId);
    t.HeaderRowCellStyle = e.HeaderRowCellStyle;
    t.DataCellStyle = e.DataCellStyle;
    t.TotalsRowCellStyle = e.TotalsRowCellStyle;
    t.ConnectionId = OptIndex(e, e.Has(TCT_Table::aConnectionId), e.ConnectionId);
    if (e.AutoFilter->IsPresent())
        ReadAutoFilter(*e.AutoFilter, t.AutoFilter);
    if (e.SortState->IsPresent())
        ReadSortState(*e.SortState, t.SortState);
    for (int i = 0; i < e.TableColumns->TableColumn->Count(); ++i) {
        const TCT_TableColumn& c = *e.TableColumns->TableColumn->GetItems(i);
        TXc12TableColumn* m = t.Columns.Add();
        m->Kept = KeepCopy(c);
        m->Id = int(std::min<uint32_t>(c.Id, 0x7FFFFFFF));
        m->UniqueName = c.UniqueName;
        m->Name = c.Name;
        m->TotalsRowFunction = c.TotalsRowFunction;
        m->TotalsRowLabel = c.TotalsRowLabel;
        m->QueryTableFieldId = OptIndex(c, c.Has(TCT_TableColumn::aQueryTableFieldId), c.QueryTableFieldId);
        m->HeaderRowDxfId = OptIndex(c, c.Has(TCT_TableColumn::aHeaderRowDxfId), c.HeaderRowDxfId);
        m->DataDxfId = OptIndex(c, c.Has(TCT_TableColumn::aDataDxfId), c.DataDxfId);
        m->TotalsRowDxfId = OptIndex(c, c.Has(TCT_TableColumn::aTotalsRowDxfId), c.TotalsRowDxfId);
        m->HeaderRowCellStyle = c.HeaderRowCellStyle;
        m->DataCellStyle = c.DataCellStyle;
        m->TotalsRowCellStyle = c.TotalsRowCellStyle;
        m->CalculatedColumnFormula = FormulaOf(*c.CalculatedColumnFormula);
        m->TotalsRowFormula = FormulaOf(*c.TotalsRowFormula);
        if (c.XmlColumnPr->IsPresent()) {
            m->XmlColumnPr.Present = true;
            m->XmlColumnPr.MapId = int(std::min<uint32_t>(c.XmlColumnPr->MapId, 0x7FFFFFFF));
            m->XmlColumnPr.XPath = c.XmlColumnPr->Xpath;
            m->XmlColumnPr.Denormalized = c.XmlColumnPr->Denormalized;
            m->XmlColumnPr.XmlDataType = c.XmlColumnPr->XmlDataType;
        }
    }
    if (e.TableStyleInfo->IsPresent()) {
        const TCT_TableStyleInfo& s = *e.TableStyleInfo;
        t.StyleInfo.Present = true;
        t.StyleInfo.Name = s.Name;
        t.StyleInfo.ShowFirstColumn = s.ShowFirstColumn;
        t.StyleInfo.ShowLastColumn = s.ShowLastColumn;
        t.StyleInfo.ShowRowStripes = s.ShowRowStripes;
        t.StyleInfo.ShowColumnStripes = s.ShowColumnStripes;
    }
}

void XLSXSheetParts::WriteTable(const TXc12Table& t, TCT_Table& e) {
    e.SetId(uint32_t(std::max(0, t.Id)));
    Put(e, TCT_Table::aName, t.Name, QString(), &TCT_Table::SetName);
    e.SetDisplayName(t.DisplayName);
    Put(e, TCT_Table::aComment, t.Comment, QString(), &TCT_Table::SetComment);
    e.SetRef(RefOf(t.Ref));
    Put(e, TCT_Table::aTableType, t.TableType, uint8_t(0), &TCT_Table::SetTableType);
    Put(e, TCT_Table::aHeaderRowCount, uint32_t(std::max(0, t.HeaderRowCount)), uint32_t(1),
        &TCT_Table::SetHeaderRowCount);
    Put(e, TCT_Table::aInsertRow, t.InsertRow, false, &TCT_Table::SetInsertRow);
    Put(e, TCT_Table::aInsertRowShift, t.InsertRowShift, false, &TCT_Table::SetInsertRowShift);
    Put(e, TCT_Table::aTotalsRowCount, uint32_t(std::max(0, t.TotalsRowCount)), uint32_t(0),
        &TCT_Table::SetTotalsRowCount);
    Put(e, TCT_Table::aTotalsRowShown, t.TotalsRowShown, true, &TCT_Table::SetTotalsRowShown);
    Put(e, TCT_Table::aPublished, t.Published, false, &TCT_Table::SetPublished);
    PutIndex(e, TCT_Table::aHeaderRowDxfId, t.HeaderRowDxfId, &TCT_Table::SetHeaderRowDxfId);
    PutIndex(e, TCT_Table::aDataDxfId, t.DataDxfId, &TCT_Table::SetDataDxfId);
    PutIndex(e, TCT_Table::aTotalsRowDxfId, t.TotalsRowDxfId, &TCT_Table::SetTotalsRowDxfId);
    PutIndex(e, TCT_Table::aHeaderRowBorderDxfId, t.HeaderRowBorderDxfId, &TCT_Table::SetHeaderRowBorderDxfId);
    PutIndex(e, TCT_Table::aTableBorderDxfId, t.TableBorderDxfId, &TCT_Table::SetTableBorderDxfId);
    PutIndex(e, TCT_Table::aTotalsRowBorderDxfId, t.TotalsRowBorderDxfId, &TCT_Table::SetTotalsRowBorderDxfId);
    Put(e, TCT_Table::aHeaderRowCellStyle, t.HeaderRowCellStyle, QString(), &TCT_Table::SetHeaderRowCellStyle);
    Put(e, TCT_Table::aDataCellStyle, t.DataCellStyle, QString(), &TCT_Table::SetDataCellStyle);
    Put(e, TCT_Table::aTotalsRowCellStyle, t.TotalsRowCellStyle, QString(), &TCT_Table::SetTotalsRowCellStyle);
    PutIndex(e, TCT_Table::aConnectionId, t.ConnectionId, &TCT_Table::SetConnectionId);
    WriteAutoFilter(t.AutoFilter, *e.AutoFilter);
    WriteSortState(t.SortState, *e.SortState);
    TCT_TableColumns& cols = *e.TableColumns;
    cols.TableColumn->Clear();
    cols.SetCount(uint32_t(t.Columns.Count()));
    for (int i = 0; i < t.Columns.Count(); ++i) {
        const TXc12TableColumn& m = *t.Columns.GetItems(i);
        TCT_TableColumn& c = *cols.TableColumn->Add();
        FromKept(m.Kept, c);
        c.SetId(uint32_t(std::max(0, m.Id)));
        Put(c, TCT_TableColumn::aUniqueName, m.UniqueName, QString(), &TCT_TableColumn::SetUniqueName);
        c.SetName(m.Name);
        Put(c, TCT_TableColumn::aTotalsRowFunction, m.TotalsRowFunction, uint8_t(0),
            &TCT_TableColumn::SetTotalsRowFunction);
        Put(c, TCT_TableColumn::aTotalsRowLabel, m.TotalsRowLabel, QString(), &TCT_TableColumn::SetTotalsRowLabel);
        PutIndex(c, TCT_TableColumn::aQueryTableFieldId, m.QueryTableFieldId, &TCT_TableColumn::SetQueryTableFieldId);
        PutIndex(c, TCT_TableColumn::aHeaderRowDxfId, m.HeaderRowDxfId, &TCT_TableColumn::SetHeaderRowDxfId);
        PutIndex(c, TCT_TableColumn::aDataDxfId, m.DataDxfId, &TCT_TableColumn::SetDataDxfId);
        PutIndex(c, TCT_TableColumn::aTotalsRowDxfId, m.TotalsRowDxfId, &TCT_TableColumn::SetTotalsRowDxfId);
        Put(c, TCT_TableColumn::aHeaderRowCellStyle, m.HeaderRowCellStyle, QString(),
            &TCT_TableColumn::SetHeaderRowCellStyle);
        Put(c, TCT_TableColumn::aDataCellStyle, m.DataCellStyle, QString(), &TCT_TableColumn::SetDataCellStyle);
        Put(c, TCT_TableColumn::aTotalsRowCellStyle, m.TotalsRowCellStyle, QString(),
            &TCT_TableColumn::SetTotalsRowCellStyle);
        WriteFormula(m.CalculatedColumnFormula, *c.CalculatedColumnFormula);
        WriteFormula(m.TotalsRowFormula, *c.TotalsRowFormula);
        if (m.XmlColumnPr.Present) {
            TCT_XmlColumnPr& x = *c.XmlColumnPr;
            x.SetMapId(uint32_t(std::max(0, m.XmlColumnPr.MapId)));
            x.SetXpath(m.XmlColumnPr.XPath);
            Put(x, TCT_XmlColumnPr::aDenormalized, m.XmlColumnPr.Denormalized, false,
                &TCT_XmlColumnPr::SetDenormalized);
            x.SetXmlDataType(m.XmlColumnPr.XmlDataType);
        } else {
            c.XmlColumnPr->Clear();
        }
    }
    TCT_TableStyleInfo& s = *e.TableStyleInfo;
    if (t.StyleInfo.Present) {
        Put(s, TCT_TableStyleInfo::aName, t.StyleInfo.Name, QString(), &TCT_TableStyleInfo::SetName);
        Put(s, TCT_TableStyleInfo::aShowFirstColumn, t.StyleInfo.ShowFirstColumn, false,
            &TCT_TableStyleInfo::SetShowFirstColumn);
        Put(s, TCT_TableStyleInfo::aShowLastColumn, t.StyleInfo.ShowLastColumn, false,
            &TCT_TableStyleInfo::SetShowLastColumn);
        Put(s, TCT_TableStyleInfo::aShowRowStripes, t.StyleInfo.ShowRowStripes, false,
            &TCT_TableStyleInfo::SetShowRowStripes);
        Put(s, TCT_TableStyleInfo::aShowColumnStripes, t.StyleInfo.ShowColumnStripes, false,
            &TCT_TableStyleInfo::SetShowColumnStripes);
        s.AssignedFlags |= xaPresent;
    } else {
        s.Clear();
    }
}

void XLSXSheetParts::ReadTables(std::vector<TXLSKeptRel>& rels, TXc12DataWorksheet& sheet) {
    for (const TXLSKeptRel& r : rels) {
        if (!IsTableRel(r))
            continue;
        auto kept = std::make_shared<TXLSXKeptTable>();
        kept->Part = r.Part;
        QByteArray data = r.Part->Data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        try {
            kept->Doc->LoadFromStream(buffer);
        } catch (const Exception& e) {
            throw Exception(
                QStringLiteral("Can not read the table part \"%1\": %2").arg(r.Part->PartName, e.Message()));
        }
        if (kept->Doc->Root()->Read != TSmlPart::Table)
            throw Exception(QStringLiteral("The part \"%1\" holds no table").arg(r.Part->PartName));
        TXc12Table* t = sheet.Tables().Add();
        ReadTable(*kept->Doc->GetTable(), *t);
        t->RelId = r.Id;
        t->Kept = kept;
    }
}

void XLSXSheetParts::ReadComments(std::vector<TXLSKeptRel>& rels, const QString& vmlRelId, TXc12DataWorksheet& sheet,
                                  const std::function<TXc12Font*(const TXLSXReadFont&)>& fontOf) {
    const TXLSKeptRel* commentsRel = nullptr;
    const TXLSKeptRel* vmlRel = nullptr;
    for (const TXLSKeptRel& r : rels) {
        if (!commentsRel && IsRelOfType(r, "/comments"))
            commentsRel = &r;
        if (!vmlRelId.isEmpty() && r.Id == vmlRelId && IsRelOfType(r, "/vmlDrawing"))
            vmlRel = &r;
    }
    if (!commentsRel)
        return;
    TXc12Comments& comments = sheet.Comments();
    auto kept = std::make_shared<TXLSXKeptComments>();
    kept->Part = commentsRel->Part;
    const QString part = commentsRel->Part->PartName;
    QStringList authors;
    std::vector<int> authorIds;
    TXPGDocXLSX& doc = *kept->Doc;
    doc.GetComments()->Authors->OnRead = [&](const QString& a) { authors << a; };
    doc.GetComments()->CommentList->OnReadComment = [&](TCT_Comment& e) {
        TXc12Comment* c = comments.Add();
        if (!RefStrToColRow(e.Ref, c->Col, c->Row) || c->Col < 0 || c->Row < 0)
            throw Exception(QStringLiteral("The comment at \"%1\" names no cell").arg(e.Ref.left(40)));
        auto k = std::make_shared<TXLSXKeptComment>();
        k->E->Assign(e);
        c->Guid = e.Guid;
        c->ShapeId = e.Has(TCT_Comment::aShapeId) ? int(std::min<uint32_t>(e.ShapeId, 0x7FFFFFFF)) : -1;
        authorIds.push_back(int(std::min<uint32_t>(e.AuthorId, 0x7FFFFFFF)));
        const TCT_Rst& t = *e.Text;
        if (t.R && t.R->Count() > 0) {
            for (int i = 0; i < t.R->Count(); ++i) {
                const TCT_RElt& run = *t.R->GetItems(i);
                if (run.RPr && run.RPr->IsPresent())
                    c->Runs.push_back({int32_t(c->Text.size()), fontOf(RunFontOf(*run.RPr))});
                if (run.T)
                    c->Text += run.T->Content;
            }
        } else if (t.T) {
            c->Text = t.T->Content;
        }
        k->Text = c->Text;
        k->Runs = c->Runs;
        k->Col = c->Col;
        k->Row = c->Row;
        c->Kept = k;
    };
    QByteArray data = commentsRel->Part->Data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    try {
        doc.LoadFromStream(buffer);
        if (doc.Root()->Read != TSmlPart::Comments)
            throw Exception(QStringLiteral("no comments"));
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not read the comments part \"%1\": %2").arg(part, e.Message()));
    }
    doc.GetComments()->Authors->OnRead = nullptr;
    doc.GetComments()->CommentList->OnReadComment = nullptr;
    for (const QString& a : authors)
        comments.Authors.Add()->Name = a;
    for (int i = 0; i < comments.Count(); ++i) {
        TXc12Comment* c = comments.GetItems(i);
        c->AuthorId = authorIds[size_t(i)];
        if (c->AuthorId >= comments.Authors.Count())
            throw Exception(
                QStringLiteral("The comment at %1 of the part \"%2\" names author %3, but the part has %4 authors")
                    .arg(ColRowToRefStr(c->Col, c->Row), part)
                    .arg(c->AuthorId)
                    .arg(comments.Authors.Count()));
        c->Author = comments.Authors.GetItems(c->AuthorId);
        static_cast<TXLSXKeptComment*>(c->Kept.get())->Author = c->Author->Name;
    }
    kept->Authors = authors;
    kept->Count = comments.Count();
    if (vmlRel) {
        kept->Vml = vmlRel->Part;
        try {
            kept->VmlDom.LoadFromBytes(vmlRel->Part->Data);
        } catch (const Exception& e) {
            throw Exception(
                QStringLiteral("Can not read the drawing part \"%1\": %2").arg(vmlRel->Part->PartName, e.Message()));
        }
        MatchShapes(*kept, comments);
    }
    comments.Kept = kept;
}

namespace {

const char* const MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The comments part from the comments: what the read kept of each comment and
// of the part root, the rest from the model.
QByteArray CommentsPartData(const TXc12Comments& comments, const TXLSXKeptComments* kept) {
    TXPGDocXLSX doc;
    TCT_Comments& root = *doc.GetComments();
    if (kept) {
        doc.Root()->Attributes = kept->Doc->Root()->Attributes;
        root.Authors->Assign(*kept->Doc->GetComments()->Authors);
        root.ExtLst->Assign(*kept->Doc->GetComments()->ExtLst);
    } else {
        doc.DeclarePrefix(QStringLiteral("xmlns"), QLatin1String(MainNs));
    }
    int author = 0, index = 0;
    root.Authors->OnWrite = [&](QString* name, bool& more) {
        more = author < comments.Authors.Count();
        if (more && name)
            *name = comments.Authors.GetItems(author++)->Name;
    };
    root.CommentList->OnWriteComment = [&](TCT_Comment* e, bool& more) {
        more = index < comments.Count();
        if (!more || !e)
            return;
        const TXc12Comment& c = *comments.GetItems(index++);
        auto* k = dynamic_cast<TXLSXKeptComment*>(c.Kept.get());
        if (k)
            e->Assign(*k->E);
        e->SetRef(ColRowToRefStr(c.Col, c.Row));
        int id = 0;
        for (int a = 0; a < comments.Authors.Count(); ++a)
            if (comments.Authors.GetItems(a) == c.Author)
                id = a;
        e->SetAuthorId(uint32_t(id));
        if (!c.Guid.isEmpty())
            e->SetGuid(c.Guid);
        if (c.ShapeId >= 0)
            e->SetShapeId(uint32_t(c.ShapeId));
        if (!k || k->Text != c.Text || !SameRuns(k->Runs, c.Runs)) {
            e->Text->Clear();
            TXLSWriteXLSX::WriteRichText(c.Text, c.Runs.data(), int(c.Runs.size()), *e->Text);
        }
    };
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    doc.SaveToStream(buffer, TSmlPart::Comments);
    return data;
}

// The VML drawing: its document element as kept (or a new one), then one note shape per comment.
QByteArray VmlPartData(const TXc12Comments& comments, const TXpgDOMNode* keptRoot, int sheetNumber) {
    TXpgSimpleDOM dom;
    TXpgDOMNode* root = nullptr;
    if (keptRoot) {
        root = dom.Root()->Add(keptRoot->Clone());
    } else {
        root = dom.Root()->AddChild(QStringLiteral("xml"));
        root->AddAttribute(QStringLiteral("xmlns:v"), QStringLiteral("urn:schemas-microsoft-com:vml"));
        root->AddAttribute(QStringLiteral("xmlns:o"), QStringLiteral("urn:schemas-microsoft-com:office:office"));
        root->AddAttribute(QStringLiteral("xmlns:x"), QStringLiteral("urn:schemas-microsoft-com:office:excel"));
        TXpgDOMNode* layout = root->AddChild(QStringLiteral("o:shapelayout"));
        layout->AddAttribute(QStringLiteral("v:ext"), QStringLiteral("edit"));
        TXpgDOMNode* idmap = layout->AddChild(QStringLiteral("o:idmap"));
        idmap->AddAttribute(QStringLiteral("v:ext"), QStringLiteral("edit"));
        idmap->AddAttribute(QStringLiteral("data"), QString::number(sheetNumber));
        TXpgDOMNode* type = root->AddChild(QStringLiteral("v:shapetype"));
        type->AddAttribute(QStringLiteral("id"), QStringLiteral("_x0000_t202"));
        type->AddAttribute(QStringLiteral("coordsize"), QStringLiteral("21600,21600"));
        type->AddAttribute(QStringLiteral("o:spt"), QStringLiteral("202"));
        type->AddAttribute(QStringLiteral("path"), QStringLiteral("m,l,21600r21600,l21600,xe"));
        type->AddChild(QStringLiteral("v:stroke"))->AddAttribute(QStringLiteral("joinstyle"), QStringLiteral("miter"));
        TXpgDOMNode* path = type->AddChild(QStringLiteral("v:path"));
        path->AddAttribute(QStringLiteral("gradientshapeok"), QStringLiteral("t"));
        path->AddAttribute(QStringLiteral("o:connecttype"), QStringLiteral("rect"));
    }
    for (int i = 0; i < comments.Count(); ++i) {
        const TXc12Comment& c = *comments.GetItems(i);
        std::unique_ptr<TXpgDOMNode> shape = c.Shape ? c.Shape->Clone() : DefaultShape(c, sheetNumber * 1024 + 1 + i);
        SetClientData(*shape, u"Row", QString::number(c.Row));
        SetClientData(*shape, u"Column", QString::number(c.Col));
        root->Add(std::move(shape));
    }
    return dom.SaveToBytes();
}

QString FreeRelId(const std::vector<TXLSKeptRel>& rels) {
    for (int n = int(rels.size()) + 1;; ++n) {
        const QString id = QStringLiteral("rId%1").arg(n);
        if (std::none_of(rels.begin(), rels.end(), [&](const TXLSKeptRel& r) { return r.Id == id; }))
            return id;
    }
}

// A part made from the model, related from the sheet under a free id.
TXLSKeptRel AddMadePart(std::vector<TXLSKeptRel>& out, std::vector<std::unique_ptr<TXLSKeptPart>>& made,
                        const QString& name, const QString& contentType, const char* relType, QByteArray data) {
    auto part = std::make_unique<TXLSKeptPart>();
    part->PartName = name;
    part->ContentType = contentType;
    part->Data = std::move(data);
    TXLSKeptRel rel;
    rel.Id = FreeRelId(out);
    rel.Type = QLatin1String(RelNs) + QLatin1Char('/') + QLatin1String(relType);
    rel.Part = part.get();
    made.push_back(std::move(part));
    out.push_back(rel);
    return rel;
}

}  // namespace

QString TXLSXNewPartNames::Take(const QString& stem, const QString& extension) {
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n) + extension;
        if (!Used.contains(name) && !(Kept && Kept->Contains(name))) {
            Used.insert(name);
            return name;
        }
    }
}

std::vector<TXLSKeptRel> XLSXSheetParts::WriteComments(TXc12DataWorksheet& sheet, const std::vector<TXLSKeptRel>& rels,
                                                       std::vector<std::unique_ptr<TXLSKeptPart>>& made,
                                                       TXLSXNewPartNames& names) {
    TXc12Comments& comments = sheet.Comments();
    auto* kept = dynamic_cast<TXLSXKeptComments*>(comments.Kept.get());
    std::vector<TXLSKeptRel> out;
    bool written = false;
    for (const TXLSKeptRel& r : rels) {
        if (kept && kept->Part && r.Part == kept->Part && IsRelOfType(r, "/comments")) {
            if (comments.Count() == 0)
                continue;
            written = true;
            if (kept->Unchanged(comments)) {
                out.push_back(r);
                continue;
            }
            auto part = std::make_unique<TXLSKeptPart>(*r.Part);
            part->Data = CommentsPartData(comments, kept);
            TXLSKeptRel rel = r;
            rel.Part = part.get();
            made.push_back(std::move(part));
            out.push_back(rel);
            continue;
        }
        if (kept && kept->Vml && r.Part == kept->Vml) {
            bool same = int(kept->Shapes.size()) == comments.Count();
            for (int i = 0; same && i < comments.Count(); ++i) {
                const TXc12Comment& c = *comments.GetItems(i);
                const auto& s = kept->Shapes[size_t(i)];
                same = s.Comment == &c && s.Shape == c.Shape.get() && s.Col == c.Col && s.Row == c.Row;
            }
            if (same || kept->VmlDom.Root()->GetCount() == 0) {
                out.push_back(r);
                continue;
            }
            // The shapes the VML kept, then one note shape per comment.
            auto part = std::make_unique<TXLSKeptPart>(*r.Part);
            part->Data = VmlPartData(comments, kept->VmlDom.Root()->GetItems(0), sheet.Index + 1);
            TXLSKeptRel rel = r;
            rel.Part = part.get();
            made.push_back(std::move(part));
            out.push_back(rel);
            continue;
        }
        out.push_back(r);
    }
    // Comments the read did not bring (a sheet without a comments part): new
    // parts for the comments and their note shapes.
    if (!written && comments.Count() > 0) {
        AddMadePart(out, made, names.Take(QStringLiteral("xl/comments/comment"), QStringLiteral(".xml")),
                    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"),
                    "comments", CommentsPartData(comments, nullptr));
        const bool keptVml = kept && kept->Vml;
        if (!keptVml) {
            const TXLSKeptRel vml = AddMadePart(
                out, made, names.Take(QStringLiteral("xl/drawings/commentsDrawing"), QStringLiteral(".vml")),
                QStringLiteral("application/vnd.openxmlformats-officedocument.vmlDrawing"), "vmlDrawing",
                VmlPartData(comments, nullptr, sheet.Index + 1));
            names.VmlRelId = vml.Id;
        }
    }
    return out;
}

std::vector<TXLSKeptRel> XLSXSheetParts::WriteTables(TXc12DataWorksheet& sheet, const std::vector<TXLSKeptRel>& rels,
                                                     std::vector<std::unique_ptr<TXLSKeptPart>>& made,
                                                     TXLSXNewPartNames& names) {
    std::vector<TXLSKeptRel> out;
    TXc12Tables& tables = sheet.Tables();
    std::vector<bool> written(size_t(tables.Count()), false);
    auto partData = [](const TXc12Table& t, const TXLSXKeptTable* kept) {
        TXPGDocXLSX doc;
        if (kept) {
            doc.Root()->Attributes = kept->Doc->Root()->Attributes;
            doc.GetTable()->Assign(*kept->Doc->GetTable());
        } else {
            doc.DeclarePrefix(QStringLiteral("xmlns"), QLatin1String(MainNs));
        }
        XLSXSheetParts::WriteTable(t, *doc.GetTable());
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        doc.SaveToStream(buffer, TSmlPart::Table);
        return data;
    };
    for (const TXLSKeptRel& r : rels) {
        if (!IsTableRel(r)) {
            out.push_back(r);
            continue;
        }
        for (int i = 0; i < tables.Count(); ++i) {
            const TXc12Table& t = *tables.GetItems(i);
            auto* kept = dynamic_cast<TXLSXKeptTable*>(t.Kept.get());
            if (written[size_t(i)] || t.RelId != r.Id || !kept || kept->Part != r.Part)
                continue;
            auto part = std::make_unique<TXLSKeptPart>(*r.Part);
            part->Data = partData(t, kept);
            TXLSKeptRel rel = r;
            rel.Part = part.get();
            made.push_back(std::move(part));
            out.push_back(rel);
            written[size_t(i)] = true;
            break;
        }
    }
    // Tables the read did not bring: a new part each.
    for (int i = 0; i < tables.Count(); ++i) {
        if (written[size_t(i)])
            continue;
        TXc12Table& t = *tables.GetItems(i);
        auto* kept = dynamic_cast<TXLSXKeptTable*>(t.Kept.get());
        const TXLSKeptRel rel =
            AddMadePart(out, made, names.Take(QStringLiteral("xl/tables/table"), QStringLiteral(".xml")),
                        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml"),
                        "table", partData(t, kept));
        if (!kept) {
            auto k = std::make_shared<TXLSXKeptTable>();
            k->Doc->DeclarePrefix(QStringLiteral("xmlns"), QLatin1String(MainNs));
            t.Kept = k;
        } else {
            kept->Part = nullptr;
        }
        t.RelId = rel.Id;
    }
    return out;
}

void XLSXSheetParts::ReadFilter(const TCT_AutoFilter& e, TXc12AutoFilter& filter) { ReadAutoFilter(e, filter); }

void XLSXSheetParts::WriteFilter(const TXc12AutoFilter& filter, TCT_AutoFilter& e) { WriteAutoFilter(filter, e); }

void XLSXSheetParts::Read(TCT_Worksheet& ws, TXc12DataWorksheet& sheet) {
    if (ws.AutoFilter->IsPresent())
        ReadAutoFilter(*ws.AutoFilter, sheet.AutoFilter());
    if (ws.SortState->IsPresent())
        ReadSortState(*ws.SortState, sheet.SortState());
    TXc12ConditionalFormattings& cfs = sheet.ConditionalFormats();
    for (int i = 0; i < ws.ConditionalFormatting->Count(); ++i) {
        const TCT_ConditionalFormatting& e = *ws.ConditionalFormatting->GetItems(i);
        TXc12ConditionalFormatting* cf = cfs.Add();
        cf->Kept = KeepCopy(e);
        cf->Pivot = e.Pivot;
        SqrefOf(e.Sqref, cf->Sqref);
        for (int j = 0; j < e.CfRule->Count(); ++j)
            ReadRule(*e.CfRule->GetItems(j), *cf->CfRules.Add());
    }
    if (ws.DataValidations->IsPresent())
        ReadValidations(*ws.DataValidations, sheet.DataValidations());
    ws.AutoFilter->Clear();
    ws.SortState->Clear();
    ws.ConditionalFormatting->Clear();
    ws.DataValidations->Clear();
}

void XLSXSheetParts::Write(TXc12DataWorksheet& sheet, TCT_Worksheet& ws, const TXLSXNewPartNames& names) {
    WriteAutoFilter(sheet.AutoFilter(), *ws.AutoFilter);
    WriteSortState(sheet.SortState(), *ws.SortState);
    ws.ConditionalFormatting->Clear();
    TXc12ConditionalFormattings& cfs = sheet.ConditionalFormats();
    for (int i = 0; i < cfs.Count(); ++i) {
        const TXc12ConditionalFormatting& cf = *cfs.GetItems(i);
        TCT_ConditionalFormatting& e = *ws.ConditionalFormatting->Add();
        FromKept(cf.Kept, e);
        Put(e, TCT_ConditionalFormatting::aPivot, cf.Pivot, false, &TCT_ConditionalFormatting::SetPivot);
        e.SetSqref(SqrefText(cf.Sqref));
        e.CfRule->Clear();
        for (int j = 0; j < cf.CfRules.Count(); ++j)
            WriteRule(*cf.CfRules.GetItems(j), *e.CfRule->Add());
    }
    WriteValidations(sheet.DataValidations(), *ws.DataValidations);
    // The table parts the sheet's tables are written into.
    TCT_TableParts& parts = *ws.TableParts;
    // The count goes out as the sheet was read with it (a new sheet has none).
    const bool counted = parts.Has(TCT_TableParts::aCount);
    parts.TablePart->Clear();
    int written = 0;
    for (int i = 0; i < sheet.Tables().Count(); ++i) {
        const TXc12Table& t = *sheet.Tables().GetItems(i);
        if (t.RelId.isEmpty() || !dynamic_cast<TXLSXKeptTable*>(t.Kept.get()))
            continue;
        parts.TablePart->Add()->SetR_id(t.RelId);
        ++written;
    }
    if (written == 0)
        parts.Clear();
    if (!names.VmlRelId.isEmpty())
        ws.LegacyDrawing->SetR_id(names.VmlRelId);
    else if (counted)
        parts.SetCount(uint32_t(written));
}

void TXLSReadXLSX::ReadSheetParts(TXc12DataWorksheet& sheet) {
    auto* kept = dynamic_cast<TXLSXKeptSheet*>(sheet.Kept.get());
    if (kept && kept->Doc && kept->Doc->GetWorksheet()) {
        XLSXSheetParts::Read(*kept->Doc->GetWorksheet(), sheet);
        XLSXSheetSettings::Read(*kept->Doc->GetWorksheet(), sheet);
        XLSXSheetParts::ReadTables(kept->Rels, sheet);
        XLSXSheetParts::ReadPivotTables(kept->Rels, kept->Parts, sheet);
        XLSXSheetParts::ReadComments(kept->Rels, kept->Doc->GetWorksheet()->LegacyDrawing->R_id, sheet,
                                     [this](const TXLSXReadFont& f) { return RunFont(f); });
        XLSXDrawing::Read(kept->Rels, kept->Doc->GetWorksheet()->Drawing->R_id, kept->Parts, sheet,
                          [this](const QString& text) { Warn(xrwPackage, text); });
    }
}

void TXLSReadXLSX::ReadSheetRootDrawing(TXc12DataWorksheet& sheet) {
    auto* kept = dynamic_cast<TXLSXKeptSheet*>(sheet.Kept.get());
    if (!kept || !kept->Doc)
        return;
    QString relId;
    if (kept->Doc->Root()->Read == TSmlPart::Chartsheet)
        relId = kept->Doc->GetChartsheet()->Drawing->R_id;
    else if (kept->Doc->Root()->Read == TSmlPart::Dialogsheet)
        relId = kept->Doc->GetDialogsheet()->Drawing->R_id;
    XLSXDrawing::Read(kept->Rels, relId, kept->Parts, sheet, [this](const QString& text) { Warn(xrwPackage, text); });
}
