#include "formats/xml/UXmlSourceOptions.h"

#include "common/src/base/UException.h"
#include "formats/xml/UXmlReader.h"
#include "framework/core/UDebugHelper.h"
#include "framework/core/ULog.h"
#include "framework/model/USessionValues.h"

namespace {
const QString KeyDataItem = QStringLiteral("DataItem");
const QString KeyRecordTag = QStringLiteral("RecordTag");
const QString KeySublevel = QStringLiteral("Sublevel");
const QString KeyRecordOn = QStringLiteral("RecordOn");

}  // namespace

const TOptionKeys<TXmlSourceOptions>& TXmlSourceOptions::KeyTable() {
    using T = TXmlSourceOptions;
    static const TOptionKeys<T> keys = {
        CustomKey<T>(
            KeyDataItem, TKeyForm::Text,
            [](const T& o, TSessionWriter& w, const QString& s) { w.WriteString(s, KeyDataItem, o.DataItem()); },
            [](T& o, const TSessionReader& r, const QString& s) {
                o.SetDataItem(r.ReadString(s, KeyDataItem));
                if (o.DataItem().isEmpty()) {
                    const QString tag = r.ReadString(s, KeyRecordTag);
                    if (!tag.isEmpty())
                        o.SetDataItem(QLatin1Char('|') + tag);
                }
            },
            [](const T& a, const T& b) { return a.DataItem() == b.DataItem(); })
            .Replacing({KeyRecordTag}),
        IntegerKey(KeySublevel, &T::Sublevel, 1),
        TextKey(KeyRecordOn, &T::RecordOn),
    };
    return keys;
}

void TXmlSourceOptions::SetDataItem(const QString& path) {
    FDataItem = path;
    if (!path.isEmpty())
        ItemName = ItemNameFromDataItem(path);
}

TXmlReader* TXmlSourceOptions::XmlReader() const { return static_cast<TXmlReader*>(FReader.get()); }

void TXmlSourceOptions::CreateDataReader() { FReader = std::make_unique<TXmlReader>(); }

TDataReader* TXmlSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    TXmlReader* reader = XmlReader();
    reader->InitFile(FileName);
    if (SetType != QLatin1String("SetTypeNToN")) {
        reader->DataItem = FDataItem.isEmpty() ? ProposedDataItem(*reader) : FDataItem;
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

QString TXmlSourceOptions::ProposedDataItem(TXmlReader& reader) const {
    reader.ReadRootName();
    const QString root = QLatin1Char('<') + reader.RootName() + QLatin1Char('>');
    QString path = root;
    if (!reader.TryDataItem(root)) {
        reader.DataItem = root;
        reader.FillRecordTagCandidates();
        const QStringList names = reader.RecordTagCandidates();
        if (names.size() != 1) {
            const QString holds = names.isEmpty() ? QStringLiteral("no values and no elements")
                                                  : QStringLiteral("no values of its own and the elements <") +
                                                        names.join(QStringLiteral(">, <")) + QLatin1Char('>');
            throw Exception(QStringLiteral("The session has no DataItem (the path of the record elements), and the "
                                           "file \"%1\" shows none: its root %2 holds %3.")
                                .arg(FileName, root, holds));
        }
        path += QStringLiteral("|<") + names.first() + QLatin1Char('>');
    }
    const QString message = QStringLiteral(
                                "The session has no DataItem: the records of \"%1\" are %2, as the source "
                                "page proposes.")
                                .arg(FileName, path);
    if (!TDebugHelper::HasKey(message)) {
        TDebugHelper::AddKey(message);
        TLog::Global()->Info(message);
        TLog::GetLogger(QStringLiteral("cmdline"))->Info(message);
    }
    return path;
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
