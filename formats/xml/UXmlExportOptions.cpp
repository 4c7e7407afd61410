/*
 * Holds the element names and field style of an XML export and passes them to its writer. KeyTable
 * ties each setting to a text key. CreateWriter has to run before ApplyToWriter, which raises
 * without a writer, and a setting changed later reaches the writer only when it is applied again.
 */
#include "formats/xml/UXmlExportOptions.h"

#include "formats/xml/UXmlWriter.h"
#include "framework/model/USessionValues.h"

const TOptionKeys<TXmlExportOptions>& TXmlExportOptions::KeyTable() {
    using T = TXmlExportOptions;
    static const TOptionKeys<T> keys = {
        TextKey(S("RootName"), &T::RootName),
        TextKey(S("RecordName"), &T::RecordName),
        TextKey(S("FieldNodeType"), &T::FieldNodeType),
    };
    return keys;
}

void TXmlExportOptions::Assign(const TFileExportOptions& other) {
    const auto& o = ModelCast<TXmlExportOptions>(other, S("TFileExportOptions"));
    RootName = o.RootName;
    RecordName = o.RecordName;
    FieldNodeType = o.FieldNodeType;
}

void TXmlExportOptions::CreateWriter() { FDataWriter = std::make_unique<TXmlWriter>(); }

TXmlWriter* TXmlExportOptions::XmlWriter() const {
    return CheckedCast<TXmlWriter>(FDataWriter.get(), S("TDataWriter"));
}

void TXmlExportOptions::ApplyToWriter() {
    TXmlWriter* writer = XmlWriter();
    if (!writer)
        throw Exception(S("TXmlExportOptions.ApplyToWriter: no writer"));
    writer->SetRootName(RootName);
    writer->SetRecordName(RecordName);
    writer->SetFieldNodeType(FieldNodeType);
    writer->SetDestTableStruct(TableStruct());
}

void TXmlExportOptions::SetItemName(const QString& name) {
    // Tested before the plain "s", which would also match and turn Categories into Categorie.
    if (name.endsWith(S("ies"), Qt::CaseInsensitive)) {
        RootName = name;
        // Only this branch lower-cases the record name.
        RecordName = name.left(name.size() - 3).toLower() + S("y");
    } else if (name.endsWith(S("s"), Qt::CaseInsensitive)) {
        RootName = name;
        RecordName = name.left(name.size() - 1);
    } else {
        RootName = name.endsWith(S("y"), Qt::CaseInsensitive) ? name.left(name.size() - 1) + S("ies") : name + S("s");
        // The added ending is in lower case: CITY first gives CITies, and this makes it CITIES.
        if (name == name.toUpper())
            RootName = RootName.toUpper();
        RecordName = name;
    }
}
