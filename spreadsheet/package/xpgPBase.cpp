/*
 * Drives the schema-based XML element tree: start tags from the reader become calls that pick the
 * object for each child, and end tags step back to the parent. A stack of parents and the current
 * element carry that state, so pushes and pops must stay balanced. Elements turn attribute texts
 * into ordinals through enumeration tables shared by the whole process, filled under a lock on
 * first lookup. Writing relies on the assigned flags that a prior count leaves on each element.
 */
#include "spreadsheet/package/xpgPBase.h"
#include "spreadsheet/package/xpgPLists.h"
#include "spreadsheet/package/xpgPWriteXML.h"

#include <QHash>

#include <array>
#include <atomic>
#include <mutex>

namespace {

// Serves only as a marker compared by address; its null owner means it has no collector to report
// to.
TXPGBase gIgnore(nullptr);

using TEnumMaps = std::array<QHash<QString, int>, size_t(TSmlEnum::Count_)>;

// Member texts (lower case) to ordinals, one table per enumeration type. Made
// on first use, so it outlives the objects of other files that fill it at
// start-up and free it at exit.
TEnumMaps& EnumMaps() {
    static TEnumMaps maps;
    return maps;
}
std::mutex gEnumMapsLock;
std::atomic<bool> gEnumMapsFilled{false};

}  // namespace

TXPGBase* TXPGBase::Ignore() { return &gIgnore; }

TXPGBase* TXPGBase::HandleElement(TXPGReader& reader) {
    Q_UNUSED(reader);
    return Ignore();
}

void TXPGBase::RegisterEnumNames() {
    // The acquire load pairs with the release store below, so a thread that sees true also sees
    // the filled tables without taking the lock.
    if (gEnumMapsFilled.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> lock(gEnumMapsLock);
    // Another thread may have filled the tables while this one waited for the lock.
    if (gEnumMapsFilled.load(std::memory_order_relaxed))
        return;
    for (int t = 0; t < int(TSmlEnum::Count_); ++t)
        for (int i = 0; i < kSmlEnumDefs[t].Count; ++i)
            EnumMaps()[size_t(t)].insert(QString::fromLatin1(kSmlEnumDefs[t].Members[i]).toLower(), i);
    gEnumMapsFilled.store(true, std::memory_order_release);
}

// Clearing the flag along with the tables is what lets the next lookup fill them again.
void TXPGBase::FreeEnumNames() {
    const std::lock_guard<std::mutex> lock(gEnumMapsLock);
    for (QHash<QString, int>& map : EnumMaps())
        map = QHash<QString, int>();
    gEnumMapsFilled.store(false, std::memory_order_release);
}

// Does not fill the tables, so the result is 0 before the first lookup and after FreeEnumNames.
int TXPGBase::EnumNameCount() {
    const std::lock_guard<std::mutex> lock(gEnumMapsLock);
    int count = 0;
    for (const QHash<QString, int>& map : EnumMaps())
        count += int(map.size());
    return count;
}

int TXPGBase::TryStrToEnum(TSmlEnum type, const QString& text) {
    RegisterEnumNames();
    return EnumMaps()[size_t(type)].value(text.toLower(), -1);
}

// A result of 0 can mean the first member or an unknown text; TryStrToEnum tells them apart.
int TXPGBase::StrToEnum(TSmlEnum type, const QString& text) {
    const int v = TryStrToEnum(type, text);
    return v < 0 ? 0 : v;
}

QString TXPGBase::EnumToStr(TSmlEnum type, int ordinal) {
    const TXPGEnumDef& d = kSmlEnumDefs[int(type)];
    if (ordinal < 0 || ordinal >= d.Count)
        return QString();
    return QString::fromLatin1(d.Members[ordinal]);
}

void TXPGBase::WriteChild(TXpgWriteXML& writer, TXPGBase& child, const QString& name, const QString& text) {
    if (!child.IsAssigned())
        return;
    // Attributes and text go to the writer before the tag call that uses them.
    child.WriteAttributes(writer);
    if (!text.isEmpty())
        writer.Text = text;
    if (child.AssignedFlags & TXPGBase::ElementsAssigned) {
        writer.BeginTag(name);
        child.WriteElements(writer);
        writer.EndTag();
    } else {
        writer.SimpleTag(name);
    }
}

void TXPGBase::UnknownAttribute(const QString& name) {
    // Namespace declarations are no attributes of the element.
    if (name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:")))
        return;
    if (Owner)
        Owner->Errors.Error(0, name, 0);
}

int TXPGBase::SetCounts(int attributes, int children, int text) {
    // Starting from zero drops Present too, so three zero counts leave the element unassigned.
    // Counts of 2 attributes, 0 children and 1 text give flags 2 + 4 = 6 and return 3.
    AssignedFlags = 0;
    if (children > 0)
        AssignedFlags |= TXPGBase::ElementsAssigned;
    if (attributes > 0)
        AssignedFlags |= TXPGBase::AttributesAssigned;
    if (text > 0)
        AssignedFlags |= TXPGBase::TextAssigned;
    return attributes + children + text;
}

void TXPGReader::BeginElement() {
    Parents.push_back(Current);
    TXPGBase* child = Current->HandleElement(*this);
    if (!child || child == TXPGBase::Ignore()) {
        if (!child)
            Errors.Error(1, GetQName(), 0);
        // Undoes the push above before skipping, so the stack is as it was before this child.
        Current = Parents.back();
        Parents.pop_back();
        SkipElement();
        return;
    }
    // An element may return itself to handle a child's content; resetting its flags then would
    // lose what it has already gathered.
    if (child != Current)
        child->AssignedFlags = TXPGBase::Present;
    Current = child;
    if (FAttributes.GetCount() > 0)
        Current->HandleAttributes(FAttributes);
}

void TXPGReader::EndElement() {
    if (Parents.empty())
        return;
    Current = Parents.back();
    Parents.pop_back();
    // Runs on the parent, which is current again, not on the element that just ended.
    Current->AfterElement();
}

TXPGRootAttributes& TXPGRootAttributes::operator=(const TXPGRootAttributes& other) {
    // Without this test, self-assignment would clear the items before copying them.
    if (this != &other) {
        FItems.Clear();
        for (const QString& item : other.FItems.Items())
            FItems.Add(item);
    }
    return *this;
}

// An item is name="value" followed by a blank, as AddNameValue makes it: the
// name ends at the first '=', the value lies between the quotes.
QString TXPGRootAttributes::Name(int i) const {
    const QString item = FItems.GetItems(i);
    return item.left(item.indexOf(QLatin1Char('=')));
}

QString TXPGRootAttributes::ValueAt(int i) const {
    const QString item = FItems.GetItems(i);
    // Skips the '=' and the opening quote; the 2 taken off below is the closing quote and the
    // blank. For a="xy" plus its blank, size 7, from is 3 and the length 7 - 3 - 2 = 2.
    const qsizetype from = item.indexOf(QLatin1Char('=')) + 2;
    return item.mid(from, item.size() - from - 2);
}

int TXPGRootAttributes::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (Name(i) == name)
            return i;
    return -1;
}

void TXPGRootAttributes::Write(TXpgWriteXML& writer) const {
    for (int i = 0; i < Count(); ++i)
        writer.AddRawAttributes(
            TStringXpgList::NameValueText(Name(i), QString::fromUtf8(TXpgWriteXML::EscapeAttribute(ValueAt(i)))));
}

QString TXPGRootAttributes::Value(const QString& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueAt(i);
}

// Replacing in place keeps the attribute's position in the written order.
void TXPGRootAttributes::Set(const QString& name, const QString& value) {
    const int i = IndexOfName(name);
    if (i < 0)
        Add(name, value);
    else
        FItems.SetAsString(i, TStringXpgList::NameValueText(name, value));
}
