#include "formats/rdf/URdfXmlLoader.h"

#include <algorithm>
#include <cmath>

#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"
#include "formats/rdf/URdfXmlTree.h"

TRdfXmlLoader::TRdfXmlLoader(QString fileName) : TRdfLoader(std::move(fileName)) {}

TRdfXmlLoader::~TRdfXmlLoader() = default;

void TRdfXmlLoader::LoadFirstPage() {
    FResourceCount = 0;
    FTripleCount = 0;
    FTotalRows = 0;
    FRoot = ParseRdfXmlFile(FFileName);
    if (!FRoot)
        return;
    RegisterNamespaces();
    ProcessPage(FLoadWhole ? -1 : PageResources);
    const auto children = qint64(FRoot->Children.size());
    if (FResourceCount > 0)
        FTotalRows = qint64(std::nearbyint(double(children) / double(FResourceCount) * double(FTripleCount)));
}

bool TRdfXmlLoader::HasMore() { return FRoot && FResourceCount < qint64(FRoot->Children.size()); }

void TRdfXmlLoader::LoadNextPage() {
    FTable->Clear();
    if (FRoot)
        ProcessPage(PageResources);
}

void TRdfXmlLoader::Restart() {
    FResourceCount = 0;
    FTripleCount = 0;
    LoadNextPage();
}

void TRdfXmlLoader::RegisterNamespaces() {
    for (const auto& [name, value] : FRoot->Attributes) {
        QString prefix = name;
        if (prefix.startsWith(QLatin1String("xmlns:")))
            prefix.remove(0, 6);
        FPrefixes->Set(prefix, value);
    }
}

void TRdfXmlLoader::ProcessPage(int limit) {
    const int count = int(FRoot->Children.size());
    for (int done = 0; FResourceCount < count && (limit < 0 || done < limit); ++done)
        ProcessResource(*FRoot->Children[FResourceCount++]);
}

void TRdfXmlLoader::ProcessResource(const TRdfXmlElement& resource) {
    if (resource.Attributes.isEmpty())
        return;
    const QString* about = resource.Attribute(QStringLiteral("rdf:about"));
    if (!about)
        about = resource.Attribute(QStringLiteral("rdf:ID"));
    const QString subject = about ? *about : resource.Attributes.first().second;
    QList<QPair<QString, QString>> properties;
    for (const auto& child : resource.Children) {
        QString value = child->Text.trimmed().isEmpty() ? QString() : child->Text;
        if (value.isEmpty() && !child->Attributes.isEmpty())
            value = child->Attributes.first().second;
        auto it = std::find_if(properties.begin(), properties.end(),
                               [&](const auto& p) { return p.first == child->Name; });
        if (it == properties.end()) {
            if (!value.isEmpty())
                properties.append({child->Name, value});
        } else {
            it->second += QLatin1Char(',') + value;
        }
    }
    for (const auto& [name, value] : properties) {
        if (name == QLatin1String("rdf:type"))
            FClassTypes->Add(value);
        AddTriple(subject, ExpandPrefix(name), value, QString(), QString());
        ++FTripleCount;
    }
}
