/*
 * Holds JSON as a tree in which objects and arrays own their children through raw pointers and
 * each child points back to its owner. Values are handed in as unique_ptr, released into the
 * container's list and given their owner. A value that is deleted while it has an owner calls back
 * to be taken off the list, so containers clear the owner before they delete a child. Objects look
 * members up by hash and name, arrays by index or by a name that reads as one. Copying, merging
 * and writing walk the tree from the container down.
 */
#include "common/src/json/qlJSON.h"

#include <QSet>
#include <charconv>

#include "common/src/json/qlJSONWriter.h"
#include "common/src/json/qlUtils.h"
#include "common/src/json/qlXXHash.h"

namespace {
QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
}  // namespace

QString JSONKindName(TqlJSONKind kind) {
    // Indexed by the number of the kind without a range check, so the names must stay in the order
    // of TqlJSONKind.
    static const char* const names[] = {"Undefined", "Null", "Object", "Array", "String", "Number", "Boolean"};
    return QLatin1String(names[int(kind)]);
}

// ---- TqlJSONValue

TqlJSONValue::~TqlJSONValue() {
    if (FOwner) {
        // Takes a value that is deleted directly off its owner's list, which would otherwise keep
        // a dangling pointer.
        TqlJSONValue* owner = FOwner;
        FOwner = nullptr;
        owner->RemoveChild(this);
    }
}

// Leaves the child without an owner but alive, so the caller must free it or hand it to another
// container. A null child or one without an owner is left as it is.
void TqlJSONValue::Detach(TqlJSONValue* child) {
    if (child && child->FOwner) {
        TqlJSONValue* owner = child->FOwner;
        child->FOwner = nullptr;
        owner->RemoveChild(child);
    }
}

void TqlJSONValue::RemoveChild(TqlJSONValue*) {
    JSONAssertionFailure("common/src/json/qlJSON", "RemoveChild of a value without children");
}
QString TqlJSONValue::NameAt(int) const { return {}; }
TqlJSONValue* TqlJSONValue::ElementAt(int) const { return nullptr; }
TqlJSONValue* TqlJSONValue::ItemByName(const QString&) const { return nullptr; }
// The hash is ignored by default; TqlJSONObject overrides this to use it.
TqlJSONValue* TqlJSONValue::ItemByHashedName(uint32_t, const QString& name) const { return ItemByName(name); }

void TqlJSONValue::SetItemByHashedName(uint32_t, const QString& name, std::unique_ptr<TqlJSONValue> value) {
    SetItemByName(name, std::move(value));
}

int TqlJSONValue::ElementCount() const { return 0; }
bool TqlJSONValue::IsImmediate() const { return false; }
bool TqlJSONValue::IsFalsy() const { return false; }

// These static forms accept a null value, so lookups can be chained: GetItem(GetItem(v, "a"), "b")
// is null when "a" is missing.
TqlJSONValue* TqlJSONValue::GetElement(const TqlJSONValue* v, int index) { return v ? v->ElementAt(index) : nullptr; }
TqlJSONValue* TqlJSONValue::GetItem(const TqlJSONValue* v, const QString& name) {
    return v ? v->ItemByName(name) : nullptr;
}
QString TqlJSONValue::GetName(const TqlJSONValue* v, int index) { return v ? v->NameAt(index) : QString(); }
int TqlJSONValue::SafeElementCount(const TqlJSONValue* v) { return v ? v->ElementCount() : 0; }
std::unique_ptr<TqlJSONValue> TqlJSONValue::SafeDeepCopy(const TqlJSONValue* v) { return v ? v->DeepCopy() : nullptr; }

// Integer types and Bool pick an element by position, in an object as well; every other type is
// turned into text and looked up as a name.
TqlJSONValue* TqlJSONValue::GetValue(const TqlJSONValue* v, const QVariant& index) {
    if (!v)
        return nullptr;
    switch (index.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: {
        bool ok = false;
        const qlonglong n = index.toLongLong(&ok);
        // Converted as 64 bits and checked before the cast, so a negative or too large number
        // gives null instead of wrapping to another index. A Bool counts as 0 or 1.
        return (ok && n >= 0 && n <= INT_MAX) ? v->ElementAt(int(n)) : nullptr;
    }
    default: return v->ItemByName(index.toString());
    }
}

QString TqlJSONValue::ValueText(const TqlJSONValue* v) {
    if (!v)
        return QStringLiteral("undefined");
    switch (v->Kind()) {
    case TqlJSONKind::Null: return QStringLiteral("null");
    case TqlJSONKind::String:
    case TqlJSONKind::Number: return static_cast<const TqlJSONImmediate*>(v)->Text();
    case TqlJSONKind::Boolean:
        return static_cast<const TqlJSONImmediate*>(v)->BoolValue() ? QStringLiteral("true") : QStringLiteral("false");
    // Objects and arrays end up here too, so their content never shows in this text; ToString
    // writes them out.
    default: return QStringLiteral("undefined");
    }
}

QString TqlJSONValue::ToString(const TqlJSONValue* v) {
    // A null pointer gives an empty string, not "null".
    if (!v)
        return {};
    TqlJSONWriter writer;
    v->WriteJson(writer);
    return writer.ToString();
}

// ---- TqlJSONObject

TqlJSONObject::~TqlJSONObject() {
    // The list is emptied first and each owner cleared before the delete, so no child's destructor
    // calls back into an object that is being destroyed.
    std::vector<TMember> members;
    members.swap(FMembers);
    for (TMember& m : members) {
        SetOwner(m.Value, nullptr);
        delete m.Value;
    }
}

// The index must be valid. Without destroy the value lives on with no owner, and the caller has to
// take it over.
void TqlJSONObject::RemoveAt(int index, bool destroy) {
    TqlJSONValue* v = FMembers[size_t(index)].Value;
    FMembers.erase(FMembers.begin() + index);
    SetOwner(v, nullptr);
    if (destroy)
        delete v;
}

void TqlJSONObject::RemoveChild(TqlJSONValue* child) {
    for (size_t i = 0; i < FMembers.size(); ++i)
        if (FMembers[i].Value == child) {
            RemoveAt(int(i), false);
            return;
        }
}

QString TqlJSONObject::NameAt(int index) const {
    return (index >= 0 && size_t(index) < FMembers.size()) ? FMembers[size_t(index)].Name : QString();
}

TqlJSONValue* TqlJSONObject::ElementAt(int index) const {
    return (index >= 0 && size_t(index) < FMembers.size()) ? FMembers[size_t(index)].Value : nullptr;
}

// A null value is ignored. The name is not checked against the members present, so it is up to the
// caller to look first or to run RemoveRepeatedNames later.
void TqlJSONObject::AddMember(QString name, uint32_t hash, std::unique_ptr<TqlJSONValue> value) {
    if (!value)
        return;
    if (value->Owner())
        JSONAssertionFailure("common/src/json/qlJSON", "new member already has an owner");
    TqlJSONValue* v = value.release();
    SetOwner(v, this);
    FMembers.push_back(TMember{std::move(name), hash, v});
}

// Within range this replaces the value at that position, or removes the member when the value is
// null. Any other index adds a member named after the number: index 5 in an object of two members
// adds "5".
void TqlJSONObject::SetElementAt(int index, std::unique_ptr<TqlJSONValue> value) {
    if (index >= 0 && size_t(index) < FMembers.size()) {
        if (!value) {
            RemoveAt(index, true);
            return;
        }
        TqlJSONValue* v = value.release();
        Detach(v);
        // Detach may have taken v out of this same object and shortened FMembers, so the index is
        // tested again before it is used.
        if (size_t(index) >= FMembers.size()) {
            const QString name = QString::number(index);
            AddMember(name, TextHash(name), std::unique_ptr<TqlJSONValue>(v));
            return;
        }
        // Only the value changes; the member keeps its name, hash and place. The old value is
        // freed after its owner is cleared, or its destructor would take action on this list.
        TMember& m = FMembers[size_t(index)];
        TqlJSONValue* old = m.Value;
        m.Value = v;
        SetOwner(v, this);
        SetOwner(old, nullptr);
        delete old;
        return;
    }
    if (!value)
        return;
    const QString name = QString::number(index);
    AddMember(name, TextHash(name), std::move(value));
}

TqlJSONValue* TqlJSONObject::ItemByName(const QString& name) const { return ItemByHashedName(TextHash(name), name); }

// The hash is compared first because it is cheap, and the name settles collisions. A hash not made
// by TextHash from the same name finds nothing. With repeated names the first member is the one
// returned.
TqlJSONValue* TqlJSONObject::ItemByHashedName(uint32_t hash, const QString& name) const {
    for (const TMember& m : FMembers)
        if (m.Hash == hash && m.Name == name)
            return m.Value;
    return nullptr;
}

void TqlJSONObject::SetItemByName(const QString& name, std::unique_ptr<TqlJSONValue> value) {
    SetItemByHashedName(TextHash(name), name, std::move(value));
}

// A null value removes the member if it exists and does nothing if it does not.
void TqlJSONObject::SetItemByHashedName(uint32_t hash, const QString& name, std::unique_ptr<TqlJSONValue> value) {
    for (size_t i = 0; i < FMembers.size(); ++i)
        if (FMembers[i].Hash == hash && FMembers[i].Name == name) {
            SetElementAt(int(i), std::move(value));
            return;
        }
    AddMember(name, hash, std::move(value));
}

std::unique_ptr<TqlJSONValue> TqlJSONObject::DeepCopy() const {
    auto copy = std::make_unique<TqlJSONObject>();
    copy->FMembers.reserve(FMembers.size());
    // The stored hashes are passed on, so no name is hashed again, and order and repeated names
    // are kept.
    for (const TMember& m : FMembers)
        copy->AddMember(m.Name, m.Hash, m.Value->DeepCopy());
    return copy;
}

// The other object wins: {"a":1,"b":2} merged with {"b":3,"c":4} becomes {"a":1,"b":3,"c":4}.
// Values are copied, so the other object stays whole. A null pointer throws just as a value of
// another kind does.
void TqlJSONObject::MergeFrom(const TqlJSONValue* other) {
    const auto* o = dynamic_cast<const TqlJSONObject*>(other);
    if (!o)
        throw EqlJSONException(QStringLiteral("Can only extend Object with Object"));
    for (const TMember& m : o->FMembers)
        SetItemByHashedName(m.Hash, m.Name, m.Value->DeepCopy());
}

void TqlJSONObject::WriteJson(TqlJSONWriter& writer) const {
    writer.BeginObject();
    for (const TMember& m : FMembers) {
        writer.WriteName(m.Name);
        m.Value->WriteJson(writer);
    }
    writer.EndObject();
}

// Keeps the last member of each name, at its own place: {"a":1,"b":2,"a":3} becomes {"b":2,"a":3}.
void TqlJSONObject::RemoveRepeatedNames() {
    if (FMembers.size() < 2)
        return;
    // For a small object comparing pairs, at most 496 of them for 32 members, avoids building the
    // set when no name repeats. This only detects a repeat; the removal is done below.
    if (FMembers.size() <= 32) {
        bool repeated = false;
        for (size_t i = 0; i < FMembers.size() && !repeated; ++i)
            for (size_t j = i + 1; j < FMembers.size(); ++j)
                if (FMembers[i].Hash == FMembers[j].Hash && FMembers[i].Name == FMembers[j].Name) {
                    repeated = true;
                    break;
                }
        if (!repeated)
            return;
    }
    QSet<QString> seen;
    std::vector<bool> keep(FMembers.size(), true);
    bool any = false;
    // Goes backwards so that the last member of a name is met first and the earlier ones are
    // marked for removal.
    for (size_t i = FMembers.size(); i-- > 0;) {
        const QString& name = FMembers[i].Name;
        if (seen.contains(name)) {
            keep[i] = false;
            any = true;
        } else {
            seen.insert(name);
        }
    }
    if (!any)
        return;
    std::vector<TMember> kept;
    kept.reserve(seen.size());
    for (size_t i = 0; i < FMembers.size(); ++i) {
        if (keep[i]) {
            kept.push_back(std::move(FMembers[i]));
        } else {
            // With the owner still set, the destructor would call RemoveChild and erase from
            // FMembers while this loop walks it.
            SetOwner(FMembers[i].Value, nullptr);
            delete FMembers[i].Value;
        }
    }
    FMembers.swap(kept);
}

// ---- TqlJSONArray

TqlJSONArray::~TqlJSONArray() {
    std::vector<TqlJSONValue*> elements;
    elements.swap(FElements);
    for (TqlJSONValue* v : elements) {
        SetOwner(v, nullptr);
        delete v;
    }
}

void TqlJSONArray::RemoveChild(TqlJSONValue* child) {
    for (size_t i = 0; i < FElements.size(); ++i)
        if (FElements[i] == child) {
            // The elements after it move down by one, so indexes held by a caller no longer fit.
            FElements.erase(FElements.begin() + qsizetype(i));
            SetOwner(child, nullptr);
            return;
        }
}

QString TqlJSONArray::NameAt(int index) const {
    return (index >= 0 && size_t(index) < FElements.size()) ? FastIntToStr(index) : QString();
}

TqlJSONValue* TqlJSONArray::ElementAt(int index) const {
    return (index >= 0 && size_t(index) < FElements.size()) ? FElements[size_t(index)] : nullptr;
}

void TqlJSONArray::Add(std::unique_ptr<TqlJSONValue> value) {
    if (!value)
        return;
    if (value->Owner())
        JSONAssertionFailure("common/src/json/qlJSON", "new element already has an owner");
    TqlJSONValue* v = value.release();
    SetOwner(v, this);
    FElements.push_back(v);
}

// Sets, removes or appends, depending on the index and on whether the value is null; a negative
// index throws.
void TqlJSONArray::SetElementAt(int index, std::unique_ptr<TqlJSONValue> value) {
    if (index < 0)
        throw EqlJSONException(QStringLiteral("Invalid array index \"%1\"").arg(index));
    if (value) {
        TqlJSONValue* v = value.release();
        // Done before the range test below, because the value may come from this same array and
        // shorten it.
        Detach(v);
        value.reset(v);
    }
    if (size_t(index) < FElements.size()) {
        TqlJSONValue* old = FElements[size_t(index)];
        if (value) {
            TqlJSONValue* v = value.release();
            SetOwner(v, this);
            FElements[size_t(index)] = v;
        } else if (size_t(index) + 1 == FElements.size()) {
            // Only a null at the last position shortens the array: for [1,2,3], a null at index 2
            // leaves [1,2].
            FElements.pop_back();
        } else {
            // In the middle a placeholder takes the slot, so the elements after it keep their
            // indexes.
            auto undefined = std::make_unique<TqlJSONImmediate>();
            SetOwner(undefined.get(), this);
            FElements[size_t(index)] = undefined.release();
        }
        SetOwner(old, nullptr);
        delete old;
        return;
    }
    if (!value)
        return;
    // Fills the gap with placeholders so that the value lands at its index: setting index 3 of a
    // one-element array adds two of them first.
    while (FElements.size() < size_t(index))
        Add(std::make_unique<TqlJSONImmediate>());
    Add(std::move(value));
}

// A name that TextToIndex turns into a negative number gives null here, whereas SetItemByName
// throws for it.
TqlJSONValue* TqlJSONArray::ItemByName(const QString& name) const { return ElementAt(TextToIndex(name)); }

void TqlJSONArray::SetItemByName(const QString& name, std::unique_ptr<TqlJSONValue> value) {
    const int index = TextToIndex(name);
    if (index < 0)
        throw EqlJSONException(QStringLiteral("Invalid array member ") + Quoted(name));
    SetElementAt(index, std::move(value));
}

std::unique_ptr<TqlJSONValue> TqlJSONArray::DeepCopy() const {
    auto copy = std::make_unique<TqlJSONArray>();
    copy->FElements.reserve(FElements.size());
    for (const TqlJSONValue* v : FElements)
        copy->Add(v->DeepCopy());
    return copy;
}

void TqlJSONArray::MergeFrom(const TqlJSONValue*) {
    throw EqlJSONException(QStringLiteral("Cannot extend arrays (yet)"));
}

void TqlJSONArray::WriteJson(TqlJSONWriter& writer) const {
    writer.BeginArray();
    for (const TqlJSONValue* v : FElements)
        v->WriteJson(writer);
    writer.EndArray();
}

// ---- TqlJSONImmediate

std::unique_ptr<TqlJSONImmediate> TqlJSONImmediate::MakeBoolean(bool value) {
    // The truth value is held in FBool alone and the text stays empty, so code that needs a
    // Boolean must not read Text().
    auto v = std::make_unique<TqlJSONImmediate>(TqlJSONKind::Boolean, QString());
    v->FBool = value;
    return v;
}

void TqlJSONImmediate::SetElementAt(int index, std::unique_ptr<TqlJSONValue>) {
    throw EqlJSONException(QStringLiteral("Can't set element \"%1\" of immediate value").arg(index));
}

void TqlJSONImmediate::SetItemByName(const QString& name, std::unique_ptr<TqlJSONValue>) {
    if (FKind == TqlJSONKind::Undefined)
        throw EqlJSONException(QStringLiteral("Can't set member ") + Quoted(name) + QStringLiteral(" of Undefined"));
    throw EqlJSONException(QStringLiteral("Can't set member ") + Quoted(name) + QStringLiteral(" of immediate value"));
}

std::unique_ptr<TqlJSONValue> TqlJSONImmediate::DeepCopy() const {
    auto copy = std::make_unique<TqlJSONImmediate>(FKind, FText);
    // Set separately because the constructor takes only the kind and the text.
    copy->FBool = FBool;
    return copy;
}

void TqlJSONImmediate::MergeFrom(const TqlJSONValue*) {
    throw EqlJSONException(QStringLiteral("Cannot extend immediate values"));
}

// A number is falsy when its text reads as a number equal to zero.
bool TqlJSONImmediate::IsFalsy() const {
    switch (FKind) {
    case TqlJSONKind::Undefined:
    case TqlJSONKind::Null: return true;
    case TqlJSONKind::String: return FText.isEmpty();
    case TqlJSONKind::Boolean: return !FBool;
    case TqlJSONKind::Number: {
        const QByteArray latin = FText.toLatin1();
        // Starts at 1 so that a failed conversion cannot pass for zero. The whole text has to be
        // read: "0.0" and "-0" are falsy, while "0x" stops at the x and is not.
        double d = 1;
        const auto r = std::from_chars(latin.constData(), latin.constData() + latin.size(), d);
        return r.ec == std::errc() && r.ptr == latin.constData() + latin.size() && d == 0;
    }
    default: return false;
    }
}

void TqlJSONImmediate::WriteJson(TqlJSONWriter& writer) const {
    switch (FKind) {
    case TqlJSONKind::String: writer.WriteString(FText); break;
    case TqlJSONKind::Number: writer.WriteNumber(FText); break;
    case TqlJSONKind::Boolean: writer.WriteBoolean(FBool); break;
    // Undefined has no form in JSON and is written as null, which also keeps the places of the
    // elements after it in an array.
    default: writer.WriteNull(); break;
    }
}
