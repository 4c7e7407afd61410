/*
 * Carries the data mode and class type of an RDF source from the session to the reader. The key
 * table ties both values to their session keys, CreateDataReader makes the reader, and
 * ApplyToReader hands it the file name, mode and class type. In Relational mode a class type that
 * is not empty also sets the item's name.
 */
#include "formats/rdf/URdfSourceOptions.h"

#include "formats/rdf/URdfReader.h"
#include "formats/rdf/URdfTerms.h"
#include "framework/model/USessionValues.h"

namespace {
const QString KeyDataMode = QStringLiteral("RdfDataMode");
const QString KeyClassType = QStringLiteral("RdfClassType");

// The class type counts only in Relational mode.
}  // namespace

// The class type is read through SetClassType and not into the field, so loading a session can
// update the item name too.
const TOptionKeys<TRdfSourceOptions>& TRdfSourceOptions::KeyTable() {
    using T = TRdfSourceOptions;
    static const TOptionKeys<T> keys = {
        TextKey(KeyDataMode, &T::RdfDataMode),
        CustomKey<T>(
            KeyClassType, TKeyForm::Text,
            [](const T& o, TSessionWriter& w, const QString& s) { w.WriteString(s, KeyClassType, o.RdfClassType()); },
            [](T& o, const TSessionReader& r, const QString& s) { o.SetClassType(r.ReadString(s, KeyClassType)); },
            [](const T& a, const T& b) { return a.RdfClassType() == b.RdfClassType(); })
            .ComparedWhen([](const T& o) { return o.IsRelational(); }),
    };
    return keys;
}

bool TRdfSourceOptions::IsRelational() const { return !IsRdfSpoMode(RdfDataMode); }

// The mode must be set beforehand, since it decides whether the name is derived. An empty class
// type leaves the earlier name in place.
void TRdfSourceOptions::SetClassType(const QString& classType) {
    FRdfClassType = classType;
    if (IsRelational() && !classType.isEmpty())
        ItemName = GetRdfLocalName(classType);
}

// The unchecked cast relies on FReader holding what CreateDataReader put there.
TRdfReader* TRdfSourceOptions::RdfReader() const { return static_cast<TRdfReader*>(FReader.get()); }

void TRdfSourceOptions::CreateDataReader() { FReader = std::make_unique<TRdfReader>(); }

TDataReader* TRdfSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    TRdfReader* reader = RdfReader();
    reader->InitFile(GetFileName());
    reader->SetDataMode(RdfDataMode);
    reader->SetClassType(FRdfClassType);
    // Derived again because RdfDataMode is a public field and may have changed since SetClassType
    // ran.
    if (IsRelational() && !FRdfClassType.isEmpty())
        ItemName = GetRdfLocalName(FRdfClassType);
    return reader;
}

QString TRdfSourceOptions::GetSourceText() const {
    // A URL stands alone, without mode or class type. Otherwise file "a.ttl" with class "C" gives
    // "a.ttl DataMode: Relational ClassType: C".
    if (!SourceUrl.isEmpty())
        return SourceUrl;
    QString text = FileName + QStringLiteral(" DataMode: ") + RdfDataMode;
    if (IsRelational())
        text += QStringLiteral(" ClassType: ") + FRdfClassType;
    return text;
}
