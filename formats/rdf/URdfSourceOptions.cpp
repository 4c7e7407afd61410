#include "formats/rdf/URdfSourceOptions.h"

#include "formats/rdf/URdfReader.h"
#include "formats/rdf/URdfTerms.h"
#include "framework/model/USessionValues.h"

namespace {
const QString KeyDataMode = QStringLiteral("RdfDataMode");
const QString KeyClassType = QStringLiteral("RdfClassType");
}  // namespace

void TRdfSourceOptions::SetClassType(const QString& classType) {
    FRdfClassType = classType;
    if (IsRelational() && !classType.isEmpty())
        ItemName = GetRdfLocalName(classType);
}

TRdfReader* TRdfSourceOptions::RdfReader() const { return static_cast<TRdfReader*>(FReader.get()); }

void TRdfSourceOptions::SaveToFile(const QString& fileName, const QString& section) {
    TFileSourceOptions::SaveToFile(fileName, section);
    TSessionWriter writer(fileName);
    writer.WriteString(section, KeyDataMode, RdfDataMode);
    writer.WriteString(section, KeyClassType, FRdfClassType);
}

void TRdfSourceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TFileSourceOptions::LoadFromFile(fileName, section);
    const TSessionReader reader(fileName);
    RdfDataMode = reader.ReadString(section, KeyDataMode);
    SetClassType(reader.ReadString(section, KeyClassType));
}

bool TRdfSourceOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TRdfSourceOptions>(other);
    if (RdfDataMode != o.RdfDataMode)
        return false;
    if (IsRelational() && FRdfClassType != o.FRdfClassType)
        return false;
    return TFileSourceOptions::Equals(other);
}

void TRdfSourceOptions::CreateDataReader() { FReader = std::make_unique<TRdfReader>(); }

TDataReader* TRdfSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    TRdfReader* reader = RdfReader();
    reader->InitFile(GetFileName());
    reader->SetDataMode(RdfDataMode);
    reader->SetClassType(FRdfClassType);
    if (IsRelational() && !FRdfClassType.isEmpty())
        ItemName = GetRdfLocalName(FRdfClassType);
    return reader;
}

QString TRdfSourceOptions::GetSourceText() const {
    if (!SourceUrl.isEmpty())
        return SourceUrl;
    QString text = FileName + QStringLiteral(" DataMode: ") + RdfDataMode;
    if (IsRelational())
        text += QStringLiteral(" ClassType: ") + FRdfClassType;
    return text;
}
