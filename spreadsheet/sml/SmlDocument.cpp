#include "spreadsheet/sml/SmlDocument.h"

T__ROOT__::T__ROOT__(TXPGDocBase* owner)
    : TXPGSmlBase(owner),
      StyleSheet(std::make_unique<TCT_Stylesheet>(owner)),
      Sst(std::make_unique<TCT_Sst>(owner)),
      Workbook(std::make_unique<TCT_Workbook>(owner)),
      Comments(std::make_unique<TCT_Comments>(owner)),
      Table(std::make_unique<TCT_Table>(owner)),
      Chartsheet(std::make_unique<TCT_Chartsheet>(owner)),
      Dialogsheet(std::make_unique<TCT_Dialogsheet>(owner)),
      Worksheet(std::make_unique<TCT_Worksheet>(owner)) {}

T__ROOT__::~T__ROOT__() = default;

QString T__ROOT__::ElementName(TSmlPart part) {
    switch (part) {
        case TSmlPart::StyleSheet: return QStringLiteral("styleSheet");
        case TSmlPart::Sst: return QStringLiteral("sst");
        case TSmlPart::Workbook: return QStringLiteral("workbook");
        case TSmlPart::Comments: return QStringLiteral("comments");
        case TSmlPart::Table: return QStringLiteral("table");
        case TSmlPart::Chartsheet: return QStringLiteral("chartsheet");
        case TSmlPart::Dialogsheet: return QStringLiteral("dialogsheet");
        case TSmlPart::Worksheet: return QStringLiteral("worksheet");
        case TSmlPart::None: break;
    }
    return QString();
}

TXPGBase* T__ROOT__::PartRoot(TSmlPart part) const {
    switch (part) {
        case TSmlPart::StyleSheet: return StyleSheet.get();
        case TSmlPart::Sst: return Sst.get();
        case TSmlPart::Workbook: return Workbook.get();
        case TSmlPart::Comments: return Comments.get();
        case TSmlPart::Table: return Table.get();
        case TSmlPart::Chartsheet: return Chartsheet.get();
        case TSmlPart::Dialogsheet: return Dialogsheet.get();
        case TSmlPart::Worksheet: return Worksheet.get();
        case TSmlPart::None: break;
    }
    return nullptr;
}

int T__ROOT__::CountAssigned() {
    TXPGBase* root = PartRoot(FPart);
    const int n = root ? root->CountAssigned() : 0;
    AssignedFlags = n > 0 ? xaElements : 0;
    return n;
}

TXPGBase* T__ROOT__::HandleElement(TXPGReader& reader) {
    TXpgXMLAttributeList& attributes = reader.Attributes();
    for (int i = 0; i < attributes.GetCount(); ++i) {
        const QString& name = attributes.GetAttributes(i);
        if (name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:")))
            Attributes.Add(name, attributes.GetValues(i));
    }
    if (IsSmlElement(reader)) {
        for (int p = 0; p < int(TSmlPart::None); ++p) {
            if (reader.GetName() == ElementName(TSmlPart(p))) {
                Read = TSmlPart(p);
                return PartRoot(TSmlPart(p));
            }
        }
    }
    return UnknownElement(reader);
}

void T__ROOT__::WritePart(TXpgWriteXML& writer, TSmlPart part) {
    FPart = part;
    CountAssigned();
    TXPGBase* root = PartRoot(part);
    if (!root || !root->IsAssigned()) return;
    Attributes.Write(writer);
    root->WriteAttributes(writer);
    if (root->AssignedFlags & xaElements) {
        writer.BeginTag(ElementName(part));
        root->WriteElements(writer);
        writer.EndTag();
    } else {
        writer.SimpleTag(ElementName(part));
    }
}

TXPGDocXLSX::TXPGDocXLSX()
    : FRoot(std::make_unique<T__ROOT__>(this)),
      FReader(std::make_unique<TXPGReader>(Errors, *FRoot)),
      FWriter(std::make_unique<TXpgWriteXML>()) {}

TXPGDocXLSX::~TXPGDocXLSX() = default;

void TXPGDocXLSX::LoadFromStream(QIODevice& stream) { FReader->LoadFromStream(stream); }

void TXPGDocXLSX::SaveToStream(QIODevice& stream, TSmlPart part) {
    FWriter->BeginWrite(stream);
    FRoot->WritePart(*FWriter, part);
}
