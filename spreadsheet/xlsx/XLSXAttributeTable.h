#pragma once
// Tables that map the attributes of an element to the members of a model
// holder, one table per pair and one row per attribute: the member, the
// element's field and its attribute. Reading, writing and the test for
// defaults walk the same rows (LoadAttributes, StoreAttributes,
// AttributesAtDefault). A row's default is the element's, which the schema
// table states once: an absent attribute means it, and an attribute at it
// goes out only when the file had it. The conversion between member and field
// follows their types.
#include "spreadsheet/model/CellAreas.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/package/xpgPBase.h"
#include "spreadsheet/sml/xpgPSmlBase.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>

namespace XLSXAttributes {

// ---------------------------------------------------------------- conversions

// A count the model holds as int.
inline int Signed(uint32_t v) { return int(std::min<uint32_t>(v, uint32_t(INT32_MAX))); }
inline uint32_t Unsigned(int v) { return uint32_t(std::max(0, v)); }
// A cell or area reference; none for an empty text.
inline TXLSCellArea CellOf(const QString& text) { return text.isEmpty() ? TXLSCellArea() : AreaStrToCellArea(text); }
inline QString TextOf(const TXLSCellArea& a) { return IsCellAreaValid(a) ? CellAreaToRefStr(a) : QString(); }
inline QStringList SqrefText(const TCellAreas& areas) {
    return areas.GetAsText().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The attribute's value into the member.
template <class EV, class MV>
void Load(const EV& from, MV& to) {
    if constexpr (std::is_same_v<EV, uint32_t> && std::is_same_v<MV, int>)
        to = Signed(from);
    else if constexpr (std::is_same_v<EV, uint32_t> && std::is_same_v<MV, uint16_t>)
        to = uint16_t(from & 0xFFFF);
    else if constexpr (std::is_same_v<MV, TXLSCellArea>)
        to = CellOf(from);
    else if constexpr (std::is_same_v<MV, TCellAreas>)
        to.SetAsText(from.join(QLatin1Char(' ')));
    else
        to = from;
}

// The member's value as the attribute holds it.
template <class EV, class MV>
EV Stored(const MV& v) {
    if constexpr (std::is_same_v<EV, uint32_t> && std::is_same_v<MV, int>)
        return Unsigned(v);
    else if constexpr (std::is_same_v<MV, TXLSCellArea>)
        return TextOf(v);
    else if constexpr (std::is_same_v<MV, TCellAreas>)
        return SqrefText(v);
    else
        return EV(v);
}

template <class T>
bool EmptyText(const T& v) {
    if constexpr (std::is_same_v<T, QString>)
        return v.isEmpty();
    else
        return false;
}

// ---------------------------------------------------------------- elements

// A new element of the class: every field at its default.
template <class E>
const E& Blank() {
    static const E blank(nullptr);
    return blank;
}

// The element goes out even when it holds nothing.
template <class E>
void MarkPresent(E& e) {
    e.AssignedFlags |= TXPGBase::Present;
}

// The attribute goes out no more: unmarked, its field back at the default.
template <class E, class V>
void Drop(E& e, int index, V E::*field) {
    e.ClearAttribute(index);
    e.*field = Blank<E>().*field;
}

// ---------------------------------------------------------------- rows

enum class TWrite : uint8_t {
    IfNotDefault,  // when the file had it or it is not at the default
    Always,        // always
    Given,         // always; read only when the file gives it, else the member keeps its own value
};

template <class M, class E, class MV, class EV>
struct TAttr {
    MV M::*Member;
    EV E::*Field;
    int Index;
    TWrite How;

    const EV& Default() const { return Blank<E>().*Field; }
    void Read(const E& e, M& m) const {
        if (How == TWrite::Given && (!e.Has(Index) || EmptyText(e.*Field)))
            return;
        Load(e.*Field, m.*Member);
    }
    void Write(const M& m, E& e) const {
        const EV v = Stored<EV>(m.*Member);
        if (How == TWrite::IfNotDefault) {
            // A count beyond the model's range goes back as read while the model holds what it became.
            if constexpr (std::is_same_v<EV, uint32_t> && std::is_same_v<MV, int>)
                if (e.Has(Index) && Signed(e.*Field) == m.*Member)
                    return;
            if (!e.Has(Index) && v == Default())
                return;
        }
        e.*Field = v;
        e.MarkAttribute(Index);
    }
    bool AtDefault(const M& m) const { return Stored<EV>(m.*Member) == Default(); }
};

// An attribute whose absence the member holds as a value of its own (-1,
// none): read as that value when absent, written only when the member holds
// another. An index whose absence is -1 is absent at any value below 0.
template <class M, class E, class MV, class EV>
struct TOptional {
    MV M::*Member;
    EV E::*Field;
    int Index;
    MV Absent;

    bool IsAbsent(const M& m) const {
        if constexpr (std::is_same_v<MV, TXLSCellArea>)
            return TextOf(m.*Member).isEmpty();
        else if constexpr (std::is_same_v<MV, int>)
            return Absent == -1 ? m.*Member < 0 : m.*Member == Absent;
        else
            return m.*Member == Absent;
    }
    void Read(const E& e, M& m) const {
        if (e.Has(Index))
            Load(e.*Field, m.*Member);
        else
            m.*Member = Absent;
    }
    void Write(const M& m, E& e) const {
        if (IsAbsent(m)) {
            Drop(e, Index, Field);
            return;
        }
        e.*Field = Stored<EV>(m.*Member);
        e.MarkAttribute(Index);
    }
    bool AtDefault(const M& m) const { return IsAbsent(m); }
};

// An attribute whose values outside [Min, Max] are none: a member out of the
// range drops it.
template <class M, class E, class MV, class EV>
struct TBounded : TAttr<M, E, MV, EV> {
    MV Min, Max;
    void Write(const M& m, E& e) const {
        if (m.*this->Member >= Min && m.*this->Member <= Max)
            TAttr<M, E, MV, EV>::Write(m, e);
        else
            Drop(e, this->Index, this->Field);
    }
};

// A text attribute read through the member's setter, which keeps the
// member's value for an empty text.
template <class M, class E, class EV>
struct TSetter : TAttr<M, E, QString, EV> {
    void (M::*Set)(const QString&);
    void Read(const E& e, M& m) const {
        if (e.Has(this->Index))
            (m.*Set)(e.*this->Field);
    }
};

template <class M, class E, class EV>
constexpr TSetter<M, E, EV> Setter(QString M::*member, void (M::*set)(const QString&), EV E::*field, int index,
                                   TWrite how = TWrite::Given) {
    return {{member, field, index, how}, set};
}

template <class M, class E, class MV, class EV>
constexpr TAttr<M, E, MV, EV> Attr(MV M::*member, EV E::*field, int index, TWrite how = TWrite::IfNotDefault) {
    return {member, field, index, how};
}

template <class M, class E, class MV, class EV>
TOptional<M, E, MV, EV> Optional(MV M::*member, EV E::*field, int index, MV absent = MV()) {
    return {member, field, index, absent};
}

template <class M, class E, class MV, class EV>
constexpr TBounded<M, E, MV, EV> Bounded(MV M::*member, EV E::*field, int index, MV min, MV max) {
    return {{member, field, index, TWrite::IfNotDefault}, min, max};
}

// ---------------------------------------------------------------- walks

template <class Table, class E, class M>
void LoadAttributes(const Table& table, const E& e, M& m) {
    std::apply([&](const auto&... row) { (row.Read(e, m), ...); }, table);
}

template <class Table, class M, class E>
void StoreAttributes(const Table& table, const M& m, E& e) {
    std::apply([&](const auto&... row) { (row.Write(m, e), ...); }, table);
}

// Whether every member holds what its absent attribute means.
template <class Table, class M>
bool AttributesAtDefault(const Table& table, const M& m) {
    return std::apply([&](const auto&... row) { return (row.AtDefault(m) && ...); }, table);
}

// Each element of the list into a new item of the model's list.
template <class Table, class EList, class MList>
void LoadList(const Table& table, const EList& from, MList& to) {
    for (int i = 0; i < from.Count(); ++i)
        LoadAttributes(table, *from.GetItems(i), *to.Add());
}

// Each item of the model's list into a new element of the list.
template <class Table, class MList, class EList>
void StoreList(const Table& table, const MList& from, EList& to) {
    for (int i = 0; i < from.Count(); ++i)
        StoreAttributes(table, *from.GetItems(i), *to.Add());
}

}  // namespace XLSXAttributes
