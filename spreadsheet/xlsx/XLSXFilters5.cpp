// The autofilters and sort states of sheets, tables and custom views.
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

// Each row pairs a model member with the element's member and attribute. ReadSortState and
// WriteSortState share the table, so a row added here takes effect in both directions. The tuple
// is static because a reference to it is returned.
const auto& SortStateAttrs() {
    using M = TXc12SortState;
    using E = TCT_SortState;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::ColumnSort,    &E::ColumnSort,    E::aColumnSort),
        Attr(&M::CaseSensitive, &E::CaseSensitive, E::aCaseSensitive),
        Attr(&M::SortMethod,    &E::SortMethod,    E::aSortMethod),
        Attr(&M::Ref,           &E::Ref,           E::aRef, TWrite::Always),
    };
    // clang-format on
    return rows;
}

// DxfId and IconId are Optional with -1, the same mark for a missing id that the colour and icon
// filters use; 0 is a usable index and could not serve.
const auto& SortConditionAttrs() {
    using M = TXc12SortCondition;
    using E = TCT_SortCondition;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Descending,  &E::Descending, E::aDescending),
        Attr(&M::SortBy,      &E::SortBy,     E::aSortBy),
        Attr(&M::Ref,         &E::Ref,        E::aRef, TWrite::Always),
        Attr(&M::CustomList,  &E::CustomList, E::aCustomList),
        Optional(&M::DxfId,   &E::DxfId,      E::aDxfId, -1),
        Attr(&M::IconSet,     &E::IconSet,    E::aIconSet),
        Optional(&M::IconId,  &E::IconId,     E::aIconId, -1),
    };
    // clang-format on
    return rows;
}

// The model side is the filter column itself, which holds the top ten fields directly. FilterVal
// is not in the table because it goes with HasFilterVal, handled beside the calls.
const auto& Top10Attrs() {
    using M = TXc12AutoFilterColumn;
    using E = TCT_Top10;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Top,     &E::Top,     E::aTop),
        Attr(&M::Percent, &E::Percent, E::aPercent),
        Attr(&M::Val,     &E::Val,     E::aVal, TWrite::Always),
    };
    // clang-format on
    return rows;
}

void ReadFilters(const TCT_Filters& e, TXc12AutoFilterColumn& m) {
    // Set even if no value follows: a list with nothing but the blank flag is a filter too, and
    // WriteFilterColumn would otherwise clear the element.
    m.HasFilters = true;
    m.Blank = e.Blank;
    m.CalendarType = e.CalendarType;
    for (int i = 0; i < e.Filter->Count(); ++i)
        m.Filters << e.Filter->GetItems(i)->Val;
    for (int i = 0; i < e.DateGroupItem->Count(); ++i) {
        const TCT_DateGroupItem& d = *e.DateGroupItem->GetItems(i);
        m.DateGroupItems.push_back(
            {int(d.Year), int(d.Month), int(d.Day), int(d.Hour), int(d.Minute), int(d.Second), d.DateTimeGrouping});
    }
}

void WriteFilters(const TXc12AutoFilterColumn& m, TCT_Filters& f) {
    Put(f, TCT_Filters::aBlank, m.Blank, false, &TCT_Filters::SetBlank);
    Put(f, TCT_Filters::aCalendarType, m.CalendarType, uint8_t(0), &TCT_Filters::SetCalendarType);
    // f starts as the copy of the element that was read, so these are the values from the file,
    // not ones written here.
    const int keptCount = f.Filter->Count();
    std::vector<QString> old;
    for (int i = 0; i < keptCount; ++i)
        old.push_back(f.Filter->GetItems(i)->Val);
    // An unchanged list leaves the kept elements untouched. The comparison includes order and
    // duplicates: "A, B" against "B, A" differs, and the list is then rebuilt from the model.
    if (old != std::vector<QString>(m.Filters.begin(), m.Filters.end())) {
        f.Filter->Clear();
        for (const QString& v : m.Filters)
            f.Filter->Add()->SetVal(v);
    }
    // The date groups are rebuilt each time, so the kept ones have to go first or each would
    // appear twice.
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
    // A filter list with no values and everything at its default would otherwise have nothing to
    // show that it is there.
    MarkPresent(f);
}

// The filters other than the value and date lists: top ten, custom, dynamic, colour and icon.
void ReadOtherFilters(const TCT_FilterColumn& e, TXc12AutoFilterColumn& m) {
    if (e.Top10->IsPresent()) {
        m.HasTop10 = true;
        LoadAttributes(Top10Attrs(), *e.Top10, m);
        m.FilterVal = e.Top10->FilterVal;
        // Tells a missing filter value from one of 0, so that the writer does not invent the
        // attribute.
        m.HasFilterVal = e.Top10->Has(TCT_Top10::aFilterVal);
    }
    // An element without conditions is not taken as a filter; HasCustomFilters stays unset and the
    // writer clears the element.
    if (e.CustomFilters->IsPresent() && e.CustomFilters->CustomFilter->Count() > 0) {
        m.HasCustomFilters = true;
        m.And = e.CustomFilters->And;
        // The model takes at most two conditions. Of three in the file the third is not read, and
        // WriteCustomFilters then removes it from the kept copy.
        for (int i = 0; i < std::min(2, e.CustomFilters->CustomFilter->Count()); ++i) {
            const TCT_CustomFilter& f = *e.CustomFilters->CustomFilter->GetItems(i);
            m.CustomFilters.push_back({f.Operator, f.Val});
        }
    }
    if (e.DynamicFilter->IsPresent()) {
        const TCT_DynamicFilter& d = *e.DynamicFilter;
        // The type doubles as the presence mark: WriteOtherFilters takes 255 to mean that there is
        // no dynamic filter.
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
        // Without the attribute the id becomes -1, as 0 would name the first format.
        m.ColorDxfId = e.ColorFilter->Has(TCT_ColorFilter::aDxfId) ? Signed(e.ColorFilter->DxfId) : -1;
        m.CellColor = e.ColorFilter->CellColor;
    }
    if (e.IconFilter->IsPresent()) {
        m.HasIconFilter = true;
        m.IconSet = e.IconFilter->IconSet;
        m.IconId = e.IconFilter->Has(TCT_IconFilter::aIconId) ? Signed(e.IconFilter->IconId) : -1;
    }
}

void WriteCustomFilters(const TXc12AutoFilterColumn& m, TCT_CustomFilters& c) {
    Put(c, TCT_CustomFilters::aAnd, m.And, false, &TCT_CustomFilters::SetAnd);
    // The number of kept conditions, taken before any is added. Positions below it reuse the kept
    // element, with whatever else it holds; from there on new ones are added.
    const int extra = c.CustomFilter->Count();
    for (size_t i = 0; i < m.CustomFilters.size(); ++i) {
        TCT_CustomFilter& x = int(i) < extra ? *c.CustomFilter->GetItems(int(i)) : *c.CustomFilter->Add();
        Put(x, TCT_CustomFilter::aOperator, m.CustomFilters[i].Operator, uint8_t(0), &TCT_CustomFilter::SetOperator);
        Put(x, TCT_CustomFilter::aVal, m.CustomFilters[i].Val, QString(), &TCT_CustomFilter::SetVal);
    }
    // Removes kept conditions beyond the model's, from the end so that the others keep their
    // places. Two kept and one in the model leaves index 0.
    while (c.CustomFilter->Count() > int(m.CustomFilters.size()))
        c.CustomFilter->Delete(c.CustomFilter->Count() - 1);
}

void WriteDynamicFilter(const TXc12AutoFilterColumn& m, TCT_DynamicFilter& d) {
    d.SetType(m.DynamicType);
    // The flag decides, not the number, so a value of 0 is written when it was given.
    if (m.HasDynamicVal)
        d.SetVal(m.DynamicVal);
    if (m.HasDynamicMaxVal)
        d.SetMaxVal(m.DynamicMaxVal);
    Put(d, TCT_DynamicFilter::aValIso, m.DynamicValIso, QString(), &TCT_DynamicFilter::SetValIso);
    Put(d, TCT_DynamicFilter::aMaxValIso, m.DynamicMaxValIso, QString(), &TCT_DynamicFilter::SetMaxValIso);
}

void WriteOtherFilters(const TXc12AutoFilterColumn& m, TCT_FilterColumn& e) {
    if (m.HasTop10) {
        StoreAttributes(Top10Attrs(), m, *e.Top10);
        if (m.HasFilterVal)
            e.Top10->SetFilterVal(m.FilterVal);
    } else {
        // The column started as a copy of the one read, so a filter removed in the model has to be
        // cleared here or it would be written again. The other kinds below do the same.
        e.Top10->Clear();
    }
    if (m.HasCustomFilters)
        WriteCustomFilters(m, *e.CustomFilters);
    else
        e.CustomFilters->Clear();
    if (m.DynamicType != 255)
        WriteDynamicFilter(m, *e.DynamicFilter);
    else
        e.DynamicFilter->Clear();
    if (m.HasColorFilter) {
        TCT_ColorFilter& c = *e.ColorFilter;
        if (m.ColorDxfId >= 0)
            c.SetDxfId(uint32_t(m.ColorDxfId));
        else
            Drop(c, TCT_ColorFilter::aDxfId, &TCT_ColorFilter::DxfId);
        Put(c, TCT_ColorFilter::aCellColor, m.CellColor, true, &TCT_ColorFilter::SetCellColor);
        MarkPresent(c);
    } else {
        e.ColorFilter->Clear();
    }
    if (m.HasIconFilter) {
        e.IconFilter->SetIconSet(m.IconSet);
        if (m.IconId >= 0)
            e.IconFilter->SetIconId(uint32_t(m.IconId));
        else
            Drop(*e.IconFilter, TCT_IconFilter::aIconId, &TCT_IconFilter::IconId);
    } else {
        e.IconFilter->Clear();
    }
}

void ReadFilterColumn(const TCT_FilterColumn& e, TXc12AutoFilterColumn& m) {
    // The whole element is kept, including what the model has no field for; WriteFilterColumn
    // starts from this copy.
    m.Kept = KeepCopy(e);
    m.ColId = Signed(e.ColId);
    m.HiddenButton = e.HiddenButton;
    m.ShowButton = e.ShowButton;
    if (e.Filters->IsPresent())
        ReadFilters(*e.Filters, m);
    ReadOtherFilters(e, m);
}

void WriteFilterColumn(const TXc12AutoFilterColumn& m, TCT_FilterColumn& e) {
    // Must come first: the copy is the base, and the model's values are laid over it. Done later,
    // it would undo them.
    FromKept(m.Kept, e);
    e.SetColId(Unsigned(m.ColId));
    Put(e, TCT_FilterColumn::aHiddenButton, m.HiddenButton, false, &TCT_FilterColumn::SetHiddenButton);
    Put(e, TCT_FilterColumn::aShowButton, m.ShowButton, true, &TCT_FilterColumn::SetShowButton);
    if (m.HasFilters)
        WriteFilters(m, *e.Filters);
    else
        e.Filters->Clear();
    WriteOtherFilters(m, e);
}

}  // namespace

}  // namespace XLSXSheetParts

void TXLSReadXLSX::ReadSortState(const TCT_SortState& e, TXc12SortState& s) {
    using namespace XLSXSheetParts;
    // Clearing first makes the result independent of what s held before, so conditions do not pile
    // up when it is read into again.
    s.Clear();
    s.Present = true;
    s.Kept = KeepCopy(e);
    LoadAttributes(SortStateAttrs(), e, s);
    for (int i = 0; i < e.SortCondition->Count(); ++i) {
        const TCT_SortCondition& c = *e.SortCondition->GetItems(i);
        TXc12SortCondition* m = s.SortConditions.Add();
        m->Kept = KeepCopy(c);
        LoadAttributes(SortConditionAttrs(), c, *m);
    }
}

void TXLSWriteXLSX::WriteSortState(const TXc12SortState& s, TCT_SortState& e) {
    using namespace XLSXSheetParts;
    // Done before the test, so a sort state that is not present leaves an empty element even if e
    // was filled.
    e.Clear();
    if (!s.Present)
        return;
    FromKept(s.Kept, e);
    StoreAttributes(SortStateAttrs(), s, e);
    // The copy brought the conditions as read. They are rebuilt from the model, each from its own
    // Kept, so a deleted one does not return and a moved one takes its extra content along.
    e.SortCondition->Clear();
    for (int i = 0; i < s.SortConditions.Count(); ++i) {
        const TXc12SortCondition& m = *s.SortConditions.GetItems(i);
        TCT_SortCondition& c = *e.SortCondition->Add();
        FromKept(m.Kept, c);
        StoreAttributes(SortConditionAttrs(), m, c);
    }
}

void TXLSReadXLSX::ReadAutoFilter(const TCT_AutoFilter& e, TXc12AutoFilter& a) {
    using namespace XLSXSheetParts;
    a.Clear();
    a.Present = true;
    a.Kept = KeepCopy(e);
    a.Ref = XLSXAttributes::CellOf(e.Ref);
    for (int i = 0; i < e.FilterColumn->Count(); ++i)
        ReadFilterColumn(*e.FilterColumn->GetItems(i), *a.Add());
    // The test is needed because ReadSortState sets Present without looking at the element; an
    // absent one would be taken for an empty sort state.
    if (e.SortState->IsPresent())
        ReadSortState(*e.SortState, a.SortState);
}

void TXLSWriteXLSX::WriteAutoFilter(const TXc12AutoFilter& a, TCT_AutoFilter& e) {
    using namespace XLSXSheetParts;
    e.Clear();
    if (!a.Present)
        return;
    FromKept(a.Kept, e);
    Put(e, TCT_AutoFilter::aRef, XLSXAttributes::TextOf(a.Ref), QString(), &TCT_AutoFilter::SetRef);
    // As with sort conditions, each column carries its own kept copy, so the columns that came
    // with the filter's copy are removed before the model's are added.
    e.FilterColumn->Clear();
    for (int i = 0; i < a.Count(); ++i)
        WriteFilterColumn(*a.GetItems(i), *e.FilterColumn->Add());
    // Called without a test for presence: it clears the nested element first, which also removes a
    // sort state that came with the kept copy but is gone from the model.
    WriteSortState(a.SortState, *e.SortState);
    // Keeps an autofilter that has neither a range nor columns from counting as absent.
    MarkPresent(e);
}
