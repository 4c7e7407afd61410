/*
 * Turns a JSON-LD document into rows of the triple table. The text is parsed once into a tree kept
 * in FRoot, and Pass walks that tree afresh for each load. Walk sorts values into arrays, objects
 * and scalars; WalkObject decides whether an object is a map to flatten, a list, a literal or a
 * node, and hands its contents back to Walk. Rows are added in Store alone. The base and the term
 * aliases are shared state, set from an object's context before its members are read.
 */
#include "formats/rdf/UJsonLdLoader.h"

#include <QFile>
#include <algorithm>

#include "common/src/base/UException.h"
#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"
#include "formats/rdf/URdfIri.h"
#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"

namespace {

// The cast is unchecked, so the value must be known to be an object.
const std::vector<TqlJSONObject::TMember>& Members(const TqlJSONValue& object) {
    return static_cast<const TqlJSONObject&>(object).Members();
}

bool IsScalar(const TqlJSONValue& value) { return !value.IsObject() && !value.IsArray(); }

// The first member of that name, or null.
const TqlJSONValue* Member(const TqlJSONValue& object, const QString& name) {
    for (const auto& m : Members(object))
        if (m.Name == name)
            return m.Value;
    return nullptr;
}

// The place of a value in its document as a JSON pointer ("/@graph/0/@id").
QString Pointer(const TqlJSONValue& value) {
    // Climbs to the root and finds each step by comparing addresses, so equal elements, as in [1,
    // 1], are told apart. The root has no owner and gives an empty pointer.
    QStringList steps;
    for (const TqlJSONValue* v = &value; v->Owner(); v = v->Owner()) {
        const TqlJSONValue* owner = v->Owner();
        for (int i = 0; i < owner->ElementCount(); ++i) {
            if (owner->ElementAt(i) != v)
                continue;
            QString step = owner->IsObject() ? TqlJSONValue::GetName(owner, i) : QString::number(i);
            // The tilde is escaped first: "a/b" becomes "a~1b", while the other order would turn
            // the new tilde into "a~01b".
            steps.prepend(
                step.replace(QLatin1Char('~'), QLatin1String("~0")).replace(QLatin1Char('/'), QLatin1String("~1")));
            break;
        }
    }
    return steps.isEmpty() ? QString() : QLatin1Char('/') + steps.join(QLatin1Char('/'));
}

bool IsList(const TqlJSONValue& object) {
    return Member(object, QStringLiteral("@list")) || Member(object, QStringLiteral("@set"));
}

}  // namespace

TJsonLdLoader::TJsonLdLoader(QString fileName) : TRdfLoader(std::move(fileName)) {}

TJsonLdLoader::~TJsonLdLoader() = default;

void TJsonLdLoader::LoadFirstPage() {
    {
        // Opened just to raise an error with the system's reason; the block closes the file before
        // its text is read.
        QFile file(FFileName);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot open file \"") + FFileName + QStringLiteral("\". ") +
                            file.errorString());
    }
    const QString text = LoadTextFromFile(FFileName, &FFirstInvalidUtf8);
    try {
        // Repeated names must survive the parse, since each occurrence can give a statement of its
        // own.
        FRoot = TqlJSONValue::ParseWholeText(text, TqlJSONDuplicates::KeepAll, TqlJSONSource::File);
    } catch (const EqlJSONParseError& e) {
        // File name and message go into one arg call, so a "%4" within the file name is not taken
        // for a placeholder.
        throw Exception(QStringLiteral("JSON-LD syntax error at line %1, column %2 of %3: %4")
                            .arg(e.Line)
                            .arg(e.Column)
                            .arg(FFileName, e.What));
    }
    Pass();
}

void TJsonLdLoader::LoadNextPage() {
    // No further page exists, so this empties the table and fills it again from the kept tree,
    // without reading the file.
    FTable->Clear();
    Pass();
}

void TJsonLdLoader::Restart() { LoadNextPage(); }

void TJsonLdLoader::Pass() {
    // every pass names its blank nodes alike
    FTotalRows = 0;
    FBlankNodes = 0;
    FIdAlias.clear();
    FValueAlias.clear();
    FTypeAlias.clear();
    FBase.clear();
    if (FRoot)
        Walk(*FRoot, QString(), QString(), 0);
}

QString TJsonLdLoader::ScalarText(const TqlJSONValue& value, const char* what) const {
    // The parameter what is just the word the error uses for the role the value plays.
    if (!IsScalar(value))
        throw Exception(QStringLiteral("Not a value: the JSON-LD %1 at \"%2\" of %3 is %4")
                            .arg(QLatin1String(what), Pointer(value), FFileName,
                                 value.IsObject() ? QStringLiteral("an object") : QStringLiteral("an array")));
    return TqlJSONValue::ValueText(&value);
}

void TJsonLdLoader::Unsupported(const TqlJSONValue& value, const QString& keyword) const {
    throw Exception(QStringLiteral("JSON-LD keyword \"%1\" at \"%2\" of %3 cannot be converted")
                        .arg(keyword, Pointer(value), FFileName));
}

void TJsonLdLoader::Walk(const TqlJSONValue& value, const QString& subject, const QString& key, int depth) {
    // Array elements and object members each go one level deeper. Depth 512 is still read and 513
    // raises, which bounds the recursion.
    if (depth > MaxDepth)
        throw Exception(QStringLiteral("JSON-LD nested deeper than %1 at \"%2\" of %3")
                            .arg(MaxDepth)
                            .arg(Pointer(value), FFileName));
    if (value.IsArray()) {
        const bool graph = key == QLatin1String("@graph");
        for (int i = 0; i < value.ElementCount(); ++i) {
            const TqlJSONValue& element = *value.ElementAt(i);
            if (graph && element.IsObject()) {
                WalkObject(element, QString(), QString(), depth + 1);  // a graph node: no link to the container
            } else {
                // Elements keep the array's subject and key: "tag": ["a", "b"] gives two
                // statements of tag, and an empty array gives none.
                Walk(element, subject, key, depth + 1);
            }
        }
        return;
    }
    if (value.IsObject()) {
        WalkObject(value, subject, key, depth);
        return;
    }
    Store(subject, key, TqlJSONValue::ValueText(&value));
}

void TJsonLdLoader::WalkObject(const TqlJSONValue& object, const QString& subject, const QString& key, int depth) {
    const auto& members = Members(object);
    // This is true for an object without members too, so an empty object inside a node takes the
    // flattening branch and stores nothing.
    const bool allObjects =
        std::all_of(members.begin(), members.end(), [](const auto& m) { return m.Value->IsObject(); });
    // A top-level object, and one with a context of its own, is a node: it
    // links to each object member. Inside a node, an object of objects is a
    // map of nested nodes (or empty), flattened into the keys.
    const bool node = subject.isEmpty() || Member(object, QStringLiteral("@context"));
    // Lists and value objects are kept out because their members may also all be objects:
    // {"@list": {...}} would otherwise be refused as an unsupported keyword.
    if (!node && allObjects && !IsList(object) && !Member(object, QStringLiteral("@value"))) {
        for (const auto& m : members) {
            if (m.Name.startsWith(QLatin1Char('@')) && m.Name != QLatin1String("@graph"))
                Unsupported(*m.Value, m.Name);
            // Under the key "address", a member "geo" is walked as "address_geo" with the subject
            // unchanged. "@graph" keeps its bare name, which Store turns away, so no link to the
            // graph's content is stored.
            const QString nested =
                m.Name == QLatin1String("@graph") ? m.Name : key + QLatin1Char('_') + GetRdfLocalName(m.Name);
            Walk(*m.Value, subject, nested, depth + 1);
        }
        return;
    }
    FIdAlias.clear();
    FValueAlias.clear();
    FTypeAlias.clear();
    // A base holds inside the object that sets it.
    struct TRestore {
        // Slot refers to FBase itself and Saved is a copy taken before the context is read, so the
        // outer base returns on every way out, early returns and exceptions included.
        QString& Slot;
        QString Saved;
        ~TRestore() { Slot = std::move(Saved); }
    } restore{FBase, FBase};
    // The context is read ahead of the other members wherever it stands in the object, because
    // identifiers and types depend on it. In an array, a later entry for the same alias or base
    // acts on top of the earlier one.
    if (const TqlJSONValue* context = Member(object, QStringLiteral("@context"))) {
        if (context->IsArray()) {
            for (int i = 0; i < context->ElementCount(); ++i)
                ReadContext(*context->ElementAt(i));
        } else {
            ReadContext(*context);
        }
    }
    if (IsList(object)) {
        WalkList(object, subject, key, depth);
        return;
    }
    // This test must precede the keyword check below, which would refuse "@value" and "@language".
    if (Member(object, QStringLiteral("@value")) || (!FValueAlias.isEmpty() && Member(object, FValueAlias))) {
        StoreValue(object, subject, key);
        return;
    }
    // All names are checked before the first member is walked, so an unsupported keyword raises
    // before this object has stored anything.
    for (const auto& m : members) {
        static const QStringList nodeKeywords = {QStringLiteral("@context"), QStringLiteral("@id"),
                                                 QStringLiteral("@type"), QStringLiteral("@graph"),
                                                 QStringLiteral("@index")};
        if (m.Name.startsWith(QLatin1Char('@')) && !nodeKeywords.contains(m.Name))
            Unsupported(*m.Value, m.Name);
    }
    // The members need the identifier as their subject, so it is settled first. A top-level object
    // with just "@context" and "@graph" uses up _:b0 here, and the first unnamed node in its graph
    // becomes _:b1.
    QString id = NodeId(object);
    for (const auto& m : members)
        if (m.Name != QLatin1String("@context") && m.Name != QLatin1String("@index"))
            Walk(*m.Value, id, m.Name, depth + 1);
    // A wrapper around one named node is linked by that node's name: for "a": {"b": [{"@id":
    // "x"}]} the parent's a points to x, resolved against the base, and not to the wrapper's blank
    // node.
    if (members.size() == 1) {
        const TqlJSONValue& only = *members.front().Value;
        if (only.IsArray() && only.ElementCount() == 1 && only.ElementAt(0)->IsObject())
            if (const TqlJSONValue* inner = Member(*only.ElementAt(0), QStringLiteral("@id")))
                id = NodeIri(ScalarText(*inner));
    }
    // Top-level objects and graph nodes arrive with an empty subject and key, so they get no link.
    if (!subject.isEmpty() && !key.isEmpty())
        Store(subject, key, id);
}

void TJsonLdLoader::ReadContext(const TqlJSONValue& context) {
    // a context by reference (an IRI) names no term here
    if (!context.IsObject())
        return;
    for (const auto& entry : Members(context)) {
        // Terms defined by an object or an array are passed over.
        if (!IsScalar(*entry.Value))
            continue;
        if (entry.Name == QLatin1String("@base")) {
            // A null base clears the inherited one; a relative base is resolved against the one in
            // force.
            FBase = entry.Value->Kind() == TqlJSONKind::Null ? QString()
                                                             : ResolveIri(FBase, TqlJSONValue::ValueText(entry.Value));
            continue;
        }
        const QString text = TqlJSONValue::ValueText(entry.Value);
        FPrefixes->Set(entry.Name, text);
        if (text == QLatin1String("@id"))
            FIdAlias = entry.Name;
        else if (text == QLatin1String("@value"))
            FValueAlias = entry.Name;
        else if (text == QLatin1String("@type"))
            FTypeAlias = entry.Name;
    }
}

QString TJsonLdLoader::NodeId(const TqlJSONValue& object) {
    // The first three name the node by an IRI, relative ones resolved against the base.
    const QString names[] = {QStringLiteral("@id"),    QStringLiteral("id"),    FIdAlias,
                             QStringLiteral("@value"), QStringLiteral("value"), FValueAlias};
    // The order of this list decides, not the order of the members: "@id" wins over "id" even when
    // it comes later.
    for (int i = 0; i < 6; ++i) {
        // An alias that is not set is empty and must not match a member whose name is the empty
        // string.
        if (names[i].isEmpty())
            continue;
        if (const TqlJSONValue* member = Member(object, names[i]))
            return i < 3 ? NodeIri(ScalarText(*member)) : ScalarText(*member);
    }
    // The counter advances only for nodes without a name, so named ones leave no gaps in the
    // numbering.
    return QStringLiteral("_:b") + QString::number(FBlankNodes++);
}

QString TJsonLdLoader::NodeIri(const QString& id) const {
    return id.startsWith(QLatin1String("_:")) ? id : ResolveIri(FBase, id);
}

void TJsonLdLoader::WalkList(const TqlJSONValue& object, const QString& subject, const QString& key, int depth) {
    // the items in order, each a value of the enclosing key, as a Turtle collection is read
    const TqlJSONValue* items = nullptr;
    for (const auto& m : Members(object)) {
        if (m.Name == QLatin1String("@list") || m.Name == QLatin1String("@set")) {
            // A second "@list" or "@set" in the same object raises, as one key cannot take its
            // items from two places.
            if (items)
                Unsupported(*m.Value, m.Name);
            items = m.Value;
        } else if (m.Name != QLatin1String("@index") && m.Name != QLatin1String("@context")) {
            Unsupported(*m.Value, m.Name);
        }
    }
    // The caller has checked IsList, so items is set here. An empty "@set" stores nothing, unlike
    // an empty "@list".
    Walk(*items, subject, key, depth + 1);
    // the empty list is rdf:nil, a statement of its own
    if (items == Member(object, QStringLiteral("@list")) && items->IsArray() && items->ElementCount() == 0)
        Store(subject, key, RdfNil());
}

void TJsonLdLoader::StoreValue(const TqlJSONValue& object, const QString& subject, const QString& key) {
    QString text, language, datatype;
    for (const auto& m : Members(object)) {
        if (m.Name == QLatin1String("@value") || (!FValueAlias.isEmpty() && m.Name == FValueAlias))
            text = ScalarText(*m.Value, "value");
        else if (m.Name == QLatin1String("@language"))
            language = ScalarText(*m.Value, "language");
        else if (m.Name == QLatin1String("@type") || (!FTypeAlias.isEmpty() && m.Name == FTypeAlias))
            datatype = ScalarText(*m.Value, "datatype");
        else if (m.Name != QLatin1String("@index") && m.Name != QLatin1String("@context"))
            Unsupported(*m.Value, m.Name);
    }
    // A literal carries either a language or a datatype, as both would need the same field of the
    // row.
    if (!language.isEmpty() && !datatype.isEmpty())
        Unsupported(*Member(object, QStringLiteral("@language")), QStringLiteral("@language"));
    // A value object at the top level or directly in a graph has no node to belong to; its members
    // have still been checked by now.
    if (subject.isEmpty())
        return;
    Store(subject, key, text, language, datatype);
}

void TJsonLdLoader::Store(const QString& subject, const QString& key, const QString& object, const QString& language,
                          const QString& datatype) {
    // Names of the node itself are no statements. An alias that is not set cannot match, because
    // an empty key is turned away by the first test.
    if (key.isEmpty() || key == QLatin1String("@id") || key == QLatin1String("id") || key == QLatin1String("@value") ||
        key == QLatin1String("value") || key == FIdAlias || key == FValueAlias)
        return;
    QString value = object;
    if (key == QLatin1String("@type") || key == QLatin1String("type") || key == FTypeAlias) {
        // the class by its IRI, a compact one expanded by the context's prefixes
        value = ExpandPrefix(value);
        FClassTypes->Add(value);
    } else if (key.startsWith(QLatin1Char('@'))) {
        return;
    }
    // Only a type key can still begin with '@' here, so "@type" is stored as "type".
    QString predicate = key.startsWith(QLatin1Char('@')) ? key.mid(1) : key;
    // A name "Rome" tagged "en" is stored under "name_en" with "en" in the datatype field.
    if (!language.isEmpty())
        predicate += QLatin1Char('_') + language;
    AddTriple(subject, predicate, value, QString(), language.isEmpty() ? datatype : language);
    // Counted after the early returns, so the total is the number of rows stored.
    ++FTotalRows;
}
