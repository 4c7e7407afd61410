/*
 * Carries the settings of an XML source from the session to the XML reader. KeyTable maps the
 * session keys to the fields, and ApplyToReader hands the fields to the reader and settles which
 * record path it uses. That path is the session's own, one proposed from the file, or one fitted
 * to a file of a folder. The item name follows the path, so it can change with each file.
 * CreateDataReader must have run before ApplyToReader, which uses the reader without a check.
 */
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
                // Goes through SetDataItem so that the item name is set as well. RecordTag counts
                // only when this leaves the path empty; a tag "row" becomes "|row", which names
                // the item "row".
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
    // An empty path leaves the item name as it was.
    if (!path.isEmpty())
        ItemName = ItemNameFromDataItem(path);
}

// The cast is unchecked: it relies on FReader holding the reader that CreateDataReader made.
TXmlReader* TXmlSourceOptions::XmlReader() const { return static_cast<TXmlReader*>(FReader.get()); }

void TXmlSourceOptions::CreateDataReader() { FReader = std::make_unique<TXmlReader>(); }

TDataReader* TXmlSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    TXmlReader* reader = XmlReader();
    reader->InitFile(FileName);
    // Set first: the try of a folder's file reads with them, for its rows to serve the conversion.
    reader->Sublevel = Sublevel;
    reader->RecordOn = RecordOn;
    // FDataItem is not changed in any branch, so the next file starts again from the session's
    // path and not from the one fitted to this file.
    if (FDataItem.isEmpty()) {
        reader->DataItem = ProposedDataItem(*reader);
    } else if (SetType != QLatin1String("SetTypeNToN")) {
        reader->DataItem = FDataItem;
    } else if (!reader->TryDataItem(FDataItem)) {
        // A file of a folder whose root differs: its own root and first child.
        const QString first = reader->FileShape().RootAndFirstChild();
        const QString root = first.section(QLatin1Char('|'), 0, 0);
        // If the session's path is just this file's root, the root stays the record element. With
        // "<a>|<b>" from the file, the path "<a>" gives "<a>", and any other path gives "<a>|<b>".
        reader->DataItem = root == FDataItem ? root : first;
    }
    if (!reader->DataItem.isEmpty())
        ItemName = ItemNameFromDataItem(reader->DataItem);
    return reader;
}

QString TXmlSourceOptions::ProposedDataItem(TXmlReader& reader) const {
    QString why;
    const QString path = reader.ProposeDataItem(why);
    if (path.isEmpty())
        throw Exception(QStringLiteral("The session has no DataItem (the path of the record elements), and the "
                                       "file \"%1\" shows none: %2.")
                            .arg(FileName, why));
    const QString message = QStringLiteral(
                                "The session has no DataItem: the records of \"%1\" are %2, as the source "
                                "page proposes.")
                                .arg(FileName, path);
    // The message text is itself the key, so the same file with the same path is logged once,
    // while another file or path is logged again.
    if (!TDebugHelper::HasKey(message)) {
        TDebugHelper::AddKey(message);
        TLog::Global()->Info(message);
        TLog::GetLogger(QStringLiteral("cmdline"))->Info(message);
    }
    return path;
}

int TXmlSourceOptions::IndexOfColumn(const QString& name) const {
    // The exact name wins; the other spellings are tried only after it fails. "price" then tries
    // "price^1", and "price^2" tries "price".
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
        // For "<a>|<b>|<c>" the part before the last segment is "<a>|<b>", and its own last
        // segment "<b>" names the item. For "<a>|<b>" no bar is left, so "<a>" does.
        const qsizetype inner = before.lastIndexOf(QLatin1Char('|'));
        if (inner >= 0)
            result = before.mid(inner + 1);
        else if (!before.isEmpty())
            result = before;
    }
    // Brackets are removed only as a pair; a segment without both stays as it is.
    const qsizetype open = result.indexOf(QLatin1Char('<'));
    const qsizetype close = open < 0 ? -1 : result.indexOf(QLatin1Char('>'), open + 1);
    if (open >= 0 && close >= 0)
        result = result.mid(open + 1, close - open - 1);
    return result;
}
