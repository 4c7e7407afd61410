/*
 * Joins two option objects into the source side of a multi-item conversion: the choice options
 * know which files there are, and the source options know how one file is read. Saving, loading,
 * comparing and the session keys go through both, while counting and name lookups go to the choice
 * options alone. Loading normally ends with a sample of the first file. SelectItem points the same
 * source options at one item after another, so they reflect the item selected last.
 */
#include "framework/model/UNItemSourceSetOptions.h"

#include <QFile>
#include <QStringDecoder>

#include "framework/model/UConvertSessionObjectFactory.h"

namespace {
const QString NTo1 = QStringLiteral("SetTypeNTo1");
const QString NToN = QStringLiteral("SetTypeNToN");

// Session files written before the MapColumns key existed keep the default
// column selection in a many-to-many session.
bool FileHasMapColumns(const QString& fileName) {
    QFile f(fileName);
    // A file that can't be opened counts as having no such key.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // In UTF-16 each Latin letter has a zero byte beside it, so the plain byte search below would
    // miss the key. The two-byte mark gives the byte order and is cut off before decoding.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return QString(dec.decode(bytes.mid(2))).contains(QStringLiteral("MapColumns="));
    }
    return bytes.contains("MapColumns=");
}
}  // namespace

void TNItemSourceSetOptions::AfterConstruction() {
    TSourceSetOptions::AfterConstruction();
    FSourceOptions->SetType = SetType();
    FChoiceOptions = ConvertFactory().NewSourceSetChoiceOptions(FSourceType);
}

void TNItemSourceSetOptions::SaveToFile(const QString& fileName, const QString& section) {
    FChoiceOptions->SaveToFile(fileName, section);
    FSourceOptions->SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const QString& fileName, const QString& section) {
    FChoiceOptions->LoadFromFile(fileName, section);
    // The format keys always count; a many-to-many file without MapColumns
    // keeps only the default column selection (every column of each file).
    FSourceOptions->LoadFromFile(fileName, section);
    if (SetType() == NToN && !FileHasMapColumns(fileName)) {
        FSourceOptions->MapColumns = false;
        FSourceOptions->ClearSelection();
    }
    // A load without side effects stops here, with the keys read but no source file looked up or
    // sampled.
    if (TSideEffectFreeLoad::Active())
        return;
    // A folder without a file to read has no sample; a run then says why it has no item.
    const QString first = FChoiceOptions->GetFirstFile();
    if (first.isEmpty())
        return;
    FSourceOptions->SetDataSource(first);
    FSourceOptions->ReadSourceSample();
}

bool TNItemSourceSetOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TNItemSourceSetOptions>(other);
    return FChoiceOptions->Equals(*o.FChoiceOptions) && FSourceOptions->Equals(*o.FSourceOptions);
}

QList<TSessionKey> TNItemSourceSetOptions::SessionKeys() const {
    return FChoiceOptions->SessionKeys() + FSourceOptions->SessionKeys();
}

void TNItemSourceSetOptions::AfterLoad() { FChoiceOptions->AfterLoad(); }

void TNItemSourceSetOptions::AfterConvert(const QStringList& convertedItems) {
    FChoiceOptions->MoveConvertedFiles(convertedItems);
}

void TNItemSourceSetOptions::SelectItem(int n) {
    // The order matters: the options are first set up for item n, and the sample is read last so
    // that it reflects that item and the final selection.
    FChoiceOptions->ConfigSourceOptions(*FSourceOptions, n);
    if (SetType() == NToN)
        FSourceOptions->ClearSelectionUnlessMapped();
    FSourceOptions->ReadSourceSample();
}

int TNItemSourceSetOptions::ItemCount() const { return FChoiceOptions->GetFileCount(); }

QString TNItemSourceSetOptions::GetSourceText() const { return FChoiceOptions->GetFolder(); }

int TNItemSourceSetOptions::IndexOfItem(const QString& name) const { return FChoiceOptions->IndexOfItem(name); }

const QStringList& TNItemSourceSetOptions::GetItemNames() const { return FChoiceOptions->GetItemNames(); }

QString TNItemSourceSetOptions::ItemDisplayName(const QString& name) const {
    return FChoiceOptions->ItemDisplayName(name);
}
