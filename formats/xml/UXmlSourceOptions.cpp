#include "formats/xml/UXmlSourceOptions.h"

#include "formats/xml/UXmlReader.h"
#include "framework/model/USessionValues.h"

namespace {
const QString KeyDataItem = QStringLiteral("DataItem");
const QString KeyRecordTag = QStringLiteral("RecordTag");
const QString KeySublevel = QStringLiteral("Sublevel");
const QString KeyRecordOn = QStringLiteral("RecordOn");
}  // namespace

void TXmlSourceOptions::SetDataItem(const QString& path) {
    FDataItem = path;
    if (!path.isEmpty())
        ItemName = ItemNameFromDataItem(path);
}

TXmlReader* TXmlSourceOptions::XmlReader() const { return static_cast<TXmlReader*>(FReader.get()); }

void TXmlSourceOptions::SaveToFile(const QString& fileName, const QString& section) {
    TFileSourceOptions::SaveToFile(fileName, section);
    TSessionWriter w(fileName);
    w.WriteString(section, KeyDataItem, FDataItem);
    w.WriteInteger(section, KeySublevel, Sublevel);
    w.WriteString(section, KeyRecordOn, RecordOn);
}

void TXmlSourceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TFileSourceOptions::LoadFromFile(fileName, section);
    TSessionReader r(fileName);
    SetDataItem(r.ReadString(section, KeyDataItem));
    if (FDataItem.isEmpty()) {
        const QString tag = r.ReadString(section, KeyRecordTag);
        if (!tag.isEmpty())
            SetDataItem(QLatin1Char('|') + tag);
    }
    Sublevel = r.ReadInteger(section, KeySublevel, 1);
    RecordOn = r.ReadString(section, KeyRecordOn);
}

bool TXmlSourceOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TXmlSourceOptions>(other);
    if (FDataItem != o.FDataItem || Sublevel != o.Sublevel || RecordOn != o.RecordOn)
        return false;
    return TFileSourceOptions::Equals(other);
}

void TXmlSourceOptions::CreateDataReader() { FReader = std::make_unique<TXmlReader>(); }

TDataReader* TXmlSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    TXmlReader* reader = XmlReader();
    reader->InitFile(FileName);
    if (SetType != QLatin1String("SetTypeNToN")) {
        reader->DataItem = FDataItem;
    } else if (!reader->TryDataItem(FDataItem)) {
        // A file of a folder whose root differs: its own root and first child.
        reader->ReadRootName();
        QString path = QLatin1Char('<') + reader->RootName() + QLatin1Char('>');
        if (path != FDataItem) {
            reader->DataItem = path;
            reader->FillRecordTagCandidates();
            if (!reader->RecordTagCandidates().isEmpty())
                path += QStringLiteral("|<") + reader->RecordTagCandidates().first() + QLatin1Char('>');
        }
        reader->DataItem = path;
    }
    reader->Sublevel = Sublevel;
    reader->RecordOn = RecordOn;
    if (!reader->DataItem.isEmpty())
        ItemName = ItemNameFromDataItem(reader->DataItem);
    return reader;
}

int TXmlSourceOptions::IndexOfColumn(const QString& name) const {
    const int index = TFileSourceOptions::IndexOfColumn(name);
    if (index >= 0)
        return index;
    const qsizetype caret = name.indexOf(QLatin1Char('^'));
    if (caret < 0)
        return TFileSourceOptions::IndexOfColumn(name + QStringLiteral("^1"));
    return TFileSourceOptions::IndexOfColumn(name.left(caret));
}

QString TXmlSourceOptions::ItemNameFromDataItem(const QString& path) {
    QString result = path;
    const qsizetype bar = path.lastIndexOf(QLatin1Char('|'));
    if (bar >= 0) {
        const QString last = path.mid(bar + 1);
        const QString before = path.left(path.indexOf(QLatin1Char('|') + last));
        result = last;
        const qsizetype inner = before.lastIndexOf(QLatin1Char('|'));
        if (inner >= 0)
            result = before.mid(inner + 1);
        else if (!before.isEmpty())
            result = before;
    }
    const qsizetype open = result.indexOf(QLatin1Char('<'));
    const qsizetype close = open < 0 ? -1 : result.indexOf(QLatin1Char('>'), open + 1);
    if (open >= 0 && close >= 0)
        result = result.mid(open + 1, close - open - 1);
    return result;
}
