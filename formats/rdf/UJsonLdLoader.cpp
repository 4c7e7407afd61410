#include "formats/rdf/UJsonLdLoader.h"

#include <algorithm>

#include "common/src/base/UException.h"
#include "formats/rdf/URdfJsonTree.h"
#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"

namespace {

QString ScalarText(const TRdfJsonValue& value) {
    if (!value.IsScalar())
        throw Exception(QStringLiteral("Not a value"));
    return value.Text;
}

}  // namespace

TJsonLdLoader::TJsonLdLoader(QString fileName) : TRdfLoader(std::move(fileName)) {}

TJsonLdLoader::~TJsonLdLoader() = default;

void TJsonLdLoader::LoadFirstPage() {
    FRoot = std::make_unique<TRdfJsonValue>(ParseRdfJsonFile(FFileName));
    Pass();
}

void TJsonLdLoader::LoadNextPage() {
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
    if (FRoot)
        Walk(*FRoot, QString(), QString(), 0);
}

void TJsonLdLoader::Walk(const TRdfJsonValue& value, const QString& subject, const QString& key, int depth) {
    if (depth > RdfJsonMaxDepth)
        throw Exception(QStringLiteral("JSON-LD nested deeper than %1 in %2").arg(RdfJsonMaxDepth).arg(FFileName));
    if (value.IsArray()) {
        const bool graph = key == QLatin1String("@graph");
        for (const TRdfJsonValue& element : value.Elements) {
            if (graph && element.IsObject()) {
                WalkObject(element, QString(), QString(), depth + 1);  // a graph node: no link to the container
            } else {
                Walk(element, subject, key, depth + 1);
            }
        }
        return;
    }
    if (value.IsObject()) {
        WalkObject(value, subject, key, depth);
        return;
    }
    Store(subject, key, value.Text);
}

void TJsonLdLoader::WalkObject(const TRdfJsonValue& object, const QString& subject, const QString& key, int depth) {
    const bool allObjects = std::all_of(object.Members.begin(), object.Members.end(),
                                        [](const auto& m) { return m.second.IsObject(); });
    if (allObjects) {  // a map of nested nodes (or an empty object)
        for (const auto& [name, member] : object.Members) {
            const QString nested =
                name == QLatin1String("@graph") ? name : key + QLatin1Char('_') + GetRdfLocalName(name);
            Walk(member, subject, nested, depth + 1);
        }
        return;
    }
    FIdAlias.clear();
    FValueAlias.clear();
    FTypeAlias.clear();
    if (const TRdfJsonValue* context = object.Member(QStringLiteral("@context")); context && context->IsObject()) {
        for (const auto& [name, entry] : context->Members) {
            if (!entry.IsScalar())
                continue;
            const QString text = entry.Text;
            FPrefixes->Set(name, text);
            if (text == QLatin1String("@id"))
                FIdAlias = name;
            else if (text == QLatin1String("@value"))
                FValueAlias = name;
            else if (text == QLatin1String("@type"))
                FTypeAlias = name;
        }
    }
    QString id = NodeId(object);
    for (const auto& [name, member] : object.Members)
        if (name != QLatin1String("@context"))
            Walk(member, id, name, depth + 1);
    if (object.Members.size() == 1) {
        const TRdfJsonValue& only = object.Members.first().second;
        if (only.IsArray() && only.Elements.size() == 1 && only.Elements.first().IsObject())
            if (const TRdfJsonValue* inner = only.Elements.first().Member(QStringLiteral("@id")))
                id = ScalarText(*inner);
    }
    if (!subject.isEmpty() && !key.isEmpty())
        Store(subject, key, id);
}

QString TJsonLdLoader::NodeId(const TRdfJsonValue& object) {
    const QString names[] = {QStringLiteral("@id"), QStringLiteral("id"), FIdAlias,
                             QStringLiteral("@value"), QStringLiteral("value"), FValueAlias};
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        if (const TRdfJsonValue* member = object.Member(name))
            return ScalarText(*member);
    }
    return QStringLiteral("_:b") + QString::number(FBlankNodes++);
}

void TJsonLdLoader::Store(const QString& subject, const QString& key, const QString& object) {
    if (key.isEmpty() || key == QLatin1String("@id") || key == QLatin1String("id") || key == QLatin1String("@value") ||
        key == QLatin1String("value") || key == FIdAlias || key == FValueAlias)
        return;
    QString value = object;
    if (key == QLatin1String("@type") || key == QLatin1String("type") || key == FTypeAlias) {
        value = GetRdfClassLocalName(value);
        FClassTypes->Add(value);
    } else if (key.startsWith(QLatin1Char('@'))) {
        return;
    }
    const QString predicate = key.startsWith(QLatin1Char('@')) ? key.mid(1) : key;
    AddTriple(subject, predicate, value, QString(), QString());
    ++FTotalRows;
}
