#include "formats/json/UJsonReader.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <limits>
#include <utility>

#include "common/src/json/qlJSON.h"
#include "formats/json/UJsonKeptObjects.h"
#include "formats/json/UJsonNodeCache.h"
#include "formats/json/UJsonObjectReader.h"
#include "formats/json/UJsonRecordStream.h"
#include "formats/json/UJsonUtil.h"
#include "formats/json/UWholeJsonObjectReader.h"
#include "framework/core/UDebugHelper.h"
#include "framework/core/ULog.h"
#include "framework/core/UStringUtil.h"
#include "framework/engine/UColumnText.h"
#include "platform/UFileStamp.h"

namespace {
using V = TqlJSONValue;

bool IsContainer(const V* v) { return v && !v->IsImmediate(); }
bool IsArray(const V* v) { return v && v->Kind() == TqlJSONKind::Array; }
bool IsObject(const V* v) { return v && v->Kind() == TqlJSONKind::Object; }

int ToIndex(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        throw Exception(QLatin1Char('"') + text + QStringLiteral("\" is not a valid integer value"));
    return n;
}

// The segments of a RecordOn path: at "." when it has no "/" but a ".", else at "/".
QStringList RecordOnSegments(const QString& recordOn) {
    const QChar sep = (!recordOn.contains(QLatin1Char('/')) && recordOn.contains(QLatin1Char('.'))) ? QLatin1Char('.')
                                                                                                    : QLatin1Char('/');
    return recordOn.split(sep);
}

// The names of the records of a file, and the records as that read found
// them, kept while the file is the one read and the reading settings are
// unchanged: the sample and the conversion open it one after another.
struct TObjectNames {
    QString Key;
    TFileStamp Stamp;
    QStringList Names;
    QHash<QString, int> Index;
    QStringList ArrayPaths;
    std::shared_ptr<TJsonKeptObjects> Objects;    // none when they could not be kept
    std::shared_ptr<TJsonRecordStream> Records;   // a document's
    std::shared_ptr<TJsonObjectReader> Document;  // which Records reads
};

TObjectNames& ObjectNamesMemo() {
    static TObjectNames memo;
    return memo;
}

}  // namespace

TJsonReader::TJsonReader() { SetHeader(true); }
TJsonReader::~TJsonReader() = default;

bool TJsonReader::RecordsAreFileObjects() const { return DataItem.isEmpty() || DataItem == QLatin1String("[]"); }

bool TJsonReader::ReadsFileObjects() const {
    return RecordsAreFileObjects() && FObjectReader && FObjectReader->IsLineBased();
}

// ---- Open

void TJsonReader::OpenForPreview(int) {
    Open();
    FPreview = true;
}

void TJsonReader::Open() {
    FPreview = false;
    FFaultsTaken = false;
    FRowCounter = 0;
    RowIndex = 0;
    FColumnNames.clear();
    FColumnIndex.clear();
    FDataItemNames.clear();
    FArrayColumnPaths = QStringList{QString()};
    ClearValues(FRecordValues);
    ClearValues(FRecordOnValues);
    FFailedText.clear();
    FRecordOnIndex = 0;
    FRecordOnCount = 0;
    FRecordOnPath = RecordOn.isEmpty() ? QString() : RecordOnSegments(RecordOn).join(QLatin1Char('/'));
    FRecordOnDepth = RecordOn.isEmpty() ? 0 : int(RecordOnSegments(RecordOn).size());
    FFlatColumns.clear();
    FFlatCurrent = false;
    AttachObjectReader();
    // Lines counted while the file was loaded; a file read as it goes is not
    // counted (its preview takes the objects, estimated, for lines).
    if (FObjectReader->LinesCounted())
        EnsureLineCount();
    else if (!FLineCounted && FObjectReader->IsLineBased())
        FLineCount = FObjectReader->ObjectCount();
    LogFileInfo();
    LocateDataItemContainer();
    FRecordIndex = 0;
    CountRecords();
    LocateRecord();
    LocateRecordOnContainer();
    CalcTotals();
    if (FTotalRows <= 0)
        return;
    FetchColumnNames();
    // The names pass counted the records of a stream, and the objects it kept.
    if (StreamsRecords() || ReadsFileObjects())
        CalcTotals();
    FetchDataItemNames();
    FetchRecordValues();
    FRecordOnIndex = 0;
    FetchRecordOnValues();
    // The first record's values are loaded; the first Next reads it again.
    FRecordIndex = 0;
    FRecordOnIndex = 0;
    FRecordOnCount = 0;
}

void TJsonReader::AttachObjectReader() {
    try {
        FObjectReader = TJsonNodeCache::GetReader(FFileName);
    } catch (...) {
        EnsureLineCount();
        LogFileInfo();
        throw;
    }
}

void TJsonReader::Close() {
    if (FObjectReader)
        FObjectReader->CloseText();
    FRecords.reset();
    FCurrentRecord = nullptr;
    FFlatCurrent = false;
}

void TJsonReader::LocateDataItemContainer() {
    FOwnedDocument.reset();
    FRecords.reset();
    FCurrentRecord = nullptr;
    FDataItemName.clear();
    FLastSegment.clear();
    FContainer = nullptr;
    FMatchesNothing = false;
    // The records of a big document are read a piece at a time; the whole
    // tree is built only for records on a nested array and for a way to the
    // records that the stream does not follow.
    if (OpenRecordStream())
        return;
    FDataItemName.clear();
    FLastSegment.clear();
    FContainer = FObjectReader->FirstValue();
    // Only blanks and comments: no value at all, as a file of no bytes.
    if (!FContainer)
        throw Exception(QStringLiteral("The file is empty: ") + FShownFileName);
    if (DataItem.isEmpty())
        return;
    bool followed = false;  // a member or an element was taken
    try {
        QStringList segments;
        SplitText(DataItem, QStringLiteral("|"), segments);
        for (int i = 0; i < segments.size(); ++i) {
            const QString& s = segments[i];
            FDataItemName = s;
            FLastSegment = s;
            if (s == QLatin1String("{}") || s == QLatin1String("[]"))
                continue;
            QStringList indexes;
            const qsizetype caret = s.indexOf(QLatin1Char('^'));
            if (caret >= 0) {
                FDataItemName = s.left(caret);
                indexes = s.mid(caret + 1).split(QLatin1Char('^'));
                if (i == 0)
                    SelectFileObject(ToIndex(indexes.first()));
            }
            if (FDataItemName != QLatin1String("[]") && FDataItemName != QLatin1String("{}")) {
                FContainer = V::GetItem(FContainer, FDataItemName);
                followed = true;
            }
            for (const QString& index : indexes) {
                const int n = ToIndex(index);
                if (IsArray(FContainer)) {
                    FContainer = V::GetElement(FContainer, n);
                    followed = true;
                }
            }
        }
    } catch (const Exception& e) {
        TLog::Global()->Debug(QStringLiteral("JsonReader.LocateDataItemContainer: ") + e.Message());
        throw Exception(e.Message());
    }
    // A missing member or element, or null there, holds no record.
    if (followed &&
        (!FContainer || FContainer->Kind() == TqlJSONKind::Undefined || FContainer->Kind() == TqlJSONKind::Null)) {
        FMatchesNothing = true;
        const QString message = QStringLiteral("The data item \"") + DataItem +
                                QStringLiteral("\" matches nothing in \"") + FShownFileName +
                                QStringLiteral("\": no records");
        if (!TDebugHelper::HasKey(message)) {
            TDebugHelper::AddKey(message);
            TLog::Global()->Info(message);
            TLog::GetLogger(QStringLiteral("cmdline"))->Info(message);
        }
    }
}

void TJsonReader::SelectFileObject(int index) {
    if (!FObjectReader->IsLineBased())
        return;
    FObjectReader->MoveTo(qint64(index) + 1);
    ParseDocument();
}

void TJsonReader::ParseDocument() {
    FContainer = nullptr;
    FCurrentRecord = nullptr;
    FRecordOnItems.clear();
    FOwnedDocument.reset();
    FOwnedDocument = FObjectReader->ParseCurrent();
    FContainer = FOwnedDocument.get();
}

bool TJsonReader::ReadDirectRecord() {
    if (!DirectRecords || !RecordOn.isEmpty())
        return false;
    const QByteArray* bytes = FObjectReader->CurrentUtf8();
    if (!bytes || !FFlatRecord.Scan(*bytes))
        return false;
    FContainer = nullptr;
    FCurrentRecord = nullptr;
    FRecordOnItems.clear();
    FOwnedDocument.reset();
    StoreFlatRecord();
    // Where the tree's record leaves it.
    FRecordIndex = 1;
    return true;
}

bool TJsonReader::OpenRecordStream() {
    FRecordNamesKept = false;
    const auto* document = dynamic_cast<const TWholeJsonObjectReader*>(FObjectReader.get());
    if (!document || !document->Streams() || !RecordOn.isEmpty())
        return false;
    // The way as the tree's walk takes it (LocateDataItemContainer).
    QList<TJsonRecordStream::TStep> way;
    QStringList segments;
    if (!DataItem.isEmpty())
        SplitText(DataItem, QStringLiteral("|"), segments);
    for (const QString& s : segments) {
        FDataItemName = s;
        FLastSegment = s;
        if (s == QLatin1String("{}") || s == QLatin1String("[]"))
            continue;
        const qsizetype caret = s.indexOf(QLatin1Char('^'));
        if (caret >= 0)
            FDataItemName = s.left(caret);
        if (FDataItemName != QLatin1String("[]") && FDataItemName != QLatin1String("{}"))
            way << TJsonRecordStream::TStep{FDataItemName, -1};
        if (caret < 0)
            continue;
        for (const QString& index : s.mid(caret + 1).split(QLatin1Char('^'))) {
            bool ok = false;
            const int n = index.toInt(&ok);
            if (!ok || n < 0)
                return false;
            way << TJsonRecordStream::TStep{QString(), n};
        }
    }
    // The records kept by an earlier open of the file as it is.
    TObjectNames& memo = ObjectNamesMemo();
    const QString key = ObjectNamesKey();
    FRecordNamesKept =
        memo.Records && memo.Records->Kept() && !key.isEmpty() && memo.Key == key && memo.Stamp.Unchanged(FFileName);
    if (FRecordNamesKept) {
        FRecords = memo.Records;
        FRecords->Rewind();
        return true;
    }
    FStreamStamp = TFileStamp::Of(FFileName);
    auto records = std::make_shared<TJsonRecordStream>(*document, way);
    if (!records->Open(kSampleObjects))
        return false;
    FRecords = std::move(records);
    TLog::Global()->Debug(QStringLiteral("JsonReader: records read as a stream: ") + DataItem);
    return true;
}

void TJsonReader::ReadStreamedRecord() {
    const bool flat = DirectRecords && FRecordIndex >= qint64(FRecords->Sample().size());
    FCurrentRecord = nullptr;
    if (!FRecords->Prepare(FRecordIndex, flat ? &FFlatRecord : nullptr)) {
        ++FRecordIndex;
        return;
    }
    if (FRecords->Record()) {
        FCurrentRecord = FRecords->Record();
        FetchRecordValues();
        return;
    }
    StoreFlatRecord();
    ++FRecordIndex;
}

namespace {
// Whether two short runs of bytes (member names) are the same, without a call of memcmp.
bool SameShortBytes(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
}  // namespace

// As the tree's walk stores a record's members: in order, a later member of
// a name over an earlier one. The values stay in the record's bytes: each is
// decoded when asked for, or handed over as UTF-8. A member without a column,
// or on a column taken already, is placed again as the tree places it.
void TJsonReader::StoreFlatRecord() {
    const std::vector<TqlJSONFlatObject::TMember>& members = FFlatRecord.Members();
    if (FFlatColumns.size() < members.size())
        FFlatColumns.resize(members.size());
    FFlatMemberOf.assign(size_t(FColumnNames.size()), -1);
    bool again = false;
    for (size_t i = 0; i < members.size(); ++i) {
        const TqlJSONFlatObject::TMember& m = members[i];
        TFlatColumn& known = FFlatColumns[i];
        if (known.Name.isNull() || !SameShortBytes(known.Name, m.Name)) {
            known.Name = m.Name.toByteArray();
            known.Column = FColumnIndex.value(TqlJSONFlatObject::Text(m.Name, m.NameEscaped).toLower(), -1);
        }
        const int column = known.Column;
        if (column < 0 || column >= FColumnNames.size()) {
            again = true;
            continue;
        }
        int& member = FFlatMemberOf[size_t(column)];
        again = again || member >= 0;
        member = int(i);
    }
    if (again)
        PlaceFlatMembersAsTheTree();
    FFlatCurrent = true;
}

// The parse keeps the last member of a name repeated exactly; the others are
// stored in order, as Store places them.
void TJsonReader::PlaceFlatMembersAsTheTree() {
    const std::vector<TqlJSONFlatObject::TMember>& members = FFlatRecord.Members();
    std::vector<QString> names(members.size());
    std::vector<bool> kept(members.size());
    QSet<QString> later;
    for (size_t i = members.size(); i-- > 0;) {
        names[i] = TqlJSONFlatObject::Text(members[i].Name, members[i].NameEscaped);
        kept[i] = !later.contains(names[i]);
        later.insert(names[i]);
    }
    FFlatMemberOf.assign(size_t(FColumnNames.size()), -1);
    for (size_t i = 0; i < members.size(); ++i) {
        if (!kept[i])
            continue;
        const int column = FFlatColumns[i].Column;
        if (column < 0 || column >= FColumnNames.size()) {
            FRecordValues.Unplaced.push_back(
                {int(i), NoColumnText(names[i]), TqlJSONFlatObject::ValueText(members[i])});
            continue;
        }
        int& member = FFlatMemberOf[size_t(column)];
        if (member >= 0)
            FRecordValues.Unplaced.push_back({member, SharedColumnText(names[size_t(member)], names[i], column),
                                              TqlJSONFlatObject::ValueText(members[size_t(member)])});
        member = int(i);
    }
}

const TqlJSONFlatObject::TMember* TJsonReader::FlatMember(int index) const {
    if (!FFlatCurrent || index < 0 || size_t(index) >= FFlatMemberOf.size() || FFlatMemberOf[size_t(index)] < 0)
        return nullptr;
    return &FFlatRecord.Members()[size_t(FFlatMemberOf[size_t(index)])];
}

bool TJsonReader::Utf8ValueRef(int index, QByteArrayView& value) {
    // A string without escapes, a number, true, false or null: the bytes as they stand.
    const TqlJSONFlatObject::TMember* m = FlatMember(index);
    if (!m || (m->Kind == TqlJSONKind::String && m->ValueEscaped))
        return false;
    value = m->Value;
    return true;
}

// ---- Records

// An array holds the records (an empty one none); a line-based file's
// objects are records; anything else is one record.
void TJsonReader::CountRecords() {
    if (FMatchesNothing)
        FRecordCount = 0;
    else if (StreamsRecords())
        FRecordCount = FRecords->RecordCount();
    else if (ReadsFileObjects())
        FRecordCount = FObjectReader->ObjectCount();
    else if (IsArray(FContainer))
        FRecordCount = FContainer->ElementCount();
    else if (!IsArray(FContainer) && RecordsAreFileObjects())
        FRecordCount = FObjectReader->ObjectCount();
    else
        FRecordCount = 1;
}

TqlJSONValue* TJsonReader::RecordAt(qint64 index) {
    if (StreamsRecords())
        return FRecords->Prepare(index, nullptr) ? FRecords->Record() : nullptr;
    if (IsArray(FContainer) && index < FContainer->ElementCount())
        return FContainer->ElementAt(int(index));
    return FContainer;
}

void TJsonReader::LocateRecord() { FCurrentRecord = RecordAt(FRecordIndex); }

// The current record gives one row per record-on item, and one row when it has none.
void TJsonReader::CountRecordOnItems() { FRecordOnCount = RowsOfRecordOn(FRecordOnItems); }

// Exact for a tree in memory: each record gives as many rows as it has
// record-on items. A line-based file with RecordOn is estimated from its first
// record.
void TJsonReader::CalcTotals() {
    CountRecords();
    qint64 total = FRecordCount;
    if (!RecordOn.isEmpty()) {
        CountRecordOnItems();
        if (ReadsFileObjects()) {
            total = FRecordCount * FRecordOnCount;
        } else {
            total = 0;
            std::vector<TRecordOnItem> items;
            for (qint64 r = 0; r < FRecordCount; ++r) {
                RecordOnItemsOf(RecordAt(r), items);
                total += RowsOfRecordOn(items);
            }
        }
    }
    FTotalRows = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
}

bool TJsonReader::IsTotalEstimated() {
    if (!FObjectReader)
        return false;
    if (StreamsRecords())
        return FRecords->Estimated();
    return FObjectReader->CountEstimated() || (!RecordOn.isEmpty() && ReadsFileObjects());
}

void TJsonReader::FetchDataItemNames() {
    FDataItemNames.clear();
    if (RecordsAreFileObjects()) {
        FDataItemNames << QStringLiteral("{}");
    } else if (IsObject(FContainer)) {
        for (int i = 0; i < FContainer->ElementCount(); ++i)
            FDataItemNames << FContainer->NameAt(i);
    } else if (IsArray(FContainer) && FContainer->ElementCount() > 0 && IsObject(FContainer->ElementAt(0))) {
        FDataItemNames << QStringLiteral("{}");
    }
}

// ---- Column names

// Names come from every record: the objects of a line-based file (one that
// does not parse is skipped here and reported when read), the elements of an
// array of records, or the records of a stream, read once more to its end;
// new names are added in first-seen order.
void TJsonReader::FetchColumnNames() {
    FColumnNames.clear();
    FColumnIndex.clear();
    FNameShape.clear();
    if (ReadsFileObjects()) {
        SampleColumnNames();
        return;
    }
    if (StreamsRecords() && FRecordNamesKept) {
        const TObjectNames& memo = ObjectNamesMemo();
        FColumnNames = memo.Names;
        FColumnIndex = memo.Index;
        FArrayColumnPaths = memo.ArrayPaths;
        return;
    }
    if (StreamsRecords()) {
        for (const auto& record : FRecords->Sample())
            CollectColumns(QString(), record.get(), Sublevel);
        FRecords->ReadRest([this](const TqlJSONValue* record, const TqlJSONFlatObject* flat) {
            if (flat)
                AddFlatColumns(*flat);
            else
                CollectColumns(QString(), record, Sublevel);
        });
        if (FRecords->Kept())
            ObjectNamesMemo() = {ObjectNamesKey(),  std::move(FStreamStamp),
                                 FColumnNames,      FColumnIndex,
                                 FArrayColumnPaths, nullptr,
                                 FRecords,          FObjectReader};
        return;
    }
    if (IsArray(FContainer) && FContainer->ElementCount() > 0) {
        for (int i = 0; i < FContainer->ElementCount(); ++i)
            CollectColumns(QString(), FContainer->ElementAt(i), Sublevel);
        return;
    }
    CollectColumns(QString(), FContainer, Sublevel);
}

QString TJsonReader::ObjectNamesKey() const {
    const QFileInfo info(FFileName);
    if (!info.isFile())
        return QString();
    return info.absoluteFilePath() + QChar(0) + DataItem + QChar(0) + QString::number(Sublevel) + QChar(0) + RecordOn +
           QChar(0) + ArrayDataMode;
}

// The rows are read from the objects the names pass kept; from the file
// again where they could not be kept.
void TJsonReader::SampleColumnNames() {
    TObjectNames& memo = ObjectNamesMemo();
    const QString key = ObjectNamesKey();
    if (!key.isEmpty() && key == memo.Key && memo.Stamp.Unchanged(FFileName)) {
        FColumnNames = memo.Names;
        FColumnIndex = memo.Index;
        FArrayColumnPaths = memo.ArrayPaths;
        if (memo.Objects)
            FObjectReader = memo.Objects;
        FObjectReader->MoveTo(0);
        return;
    }
    memo = TObjectNames();
    TFileStamp stamp = TFileStamp::Of(FFileName);
    auto kept = std::make_shared<TJsonKeptObjects>(*FObjectReader);
    ReadObjectNames(kept);
    if (kept)
        FObjectReader = kept;
    memo = {key, std::move(stamp), FColumnNames, FColumnIndex, FArrayColumnPaths, std::move(kept)};
}

void TJsonReader::ReadObjectNames(std::shared_ptr<TJsonKeptObjects>& kept) {
    FObjectReader->Restart();
    TqlJSONFlatObject flat;
    while (FObjectReader->HasMore()) {
        FObjectReader->ReadNextObject();
        if (kept && !kept->Keep(*FObjectReader))
            kept.reset();
        if (const QByteArray* bytes = FObjectReader->CurrentUtf8(); bytes && flat.Scan(*bytes)) {
            AddFlatColumns(flat);
            continue;
        }
        std::unique_ptr<V> doc;
        try {
            doc = FObjectReader->ParseCurrent();
        } catch (const EqlJSONException&) {
            continue;
        }
        V* record = doc.get();
        if (IsArray(record) && record->ElementCount() > 0)
            record = record->ElementAt(0);
        CollectColumns(QString(), record, Sublevel);
    }
    if (kept && !kept->Ended(*FObjectReader))
        kept.reset();
    if (kept) {
        FObjectReader->CloseText();
    } else {
        FObjectReader->MoveTo(0);
    }
}

// A flat record names its members as the tree's walk does; a record of the
// same names as the one before costs a comparison of their bytes.
void TJsonReader::AddFlatColumns(const TqlJSONFlatObject& flat) {
    const std::vector<TqlJSONFlatObject::TMember>& members = flat.Members();
    bool same = FNameShape.size() == members.size();
    for (size_t i = 0; same && i < members.size(); ++i)
        same = SameShortBytes(FNameShape[i], members[i].Name);
    if (same)
        return;
    // Of a name repeated exactly the parse keeps the last, in its place.
    FNameShape.resize(members.size());
    std::vector<QString> names(members.size());
    std::vector<bool> kept(members.size());
    QSet<QString> later;
    for (size_t i = members.size(); i-- > 0;) {
        FNameShape[i] = members[i].Name.toByteArray();
        names[i] = TqlJSONFlatObject::Text(members[i].Name, members[i].NameEscaped);
        kept[i] = !later.contains(names[i]);
        later.insert(names[i]);
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (kept[i])
            AddColumn(names[i]);
}

void TJsonReader::AddColumn(const QString& name) {
    const QString key = name.toLower();
    if (FColumnIndex.contains(key))
        return;
    FColumnIndex.insert(key, int(FColumnNames.size()));
    FColumnNames << name;
}

void TJsonReader::CollectColumns(const QString& path, const TqlJSONValue* value, int depth) {
    if (!value || value->Kind() == TqlJSONKind::Undefined)
        return;
    switch (value->Kind()) {
    case TqlJSONKind::Array:
        if (!path.isEmpty() && path != FRecordOnPath)
            FlattenArray(path, value, depth);
        else
            CollectColumns(path, value->ElementAt(0), depth);
        break;
    case TqlJSONKind::Object: CollectObjectColumns(path, value, depth); break;
    default: AddColumn(path.isEmpty() ? FDataItemName : path);
    }
}

void TJsonReader::CollectObjectColumns(const QString& path, const TqlJSONValue* object, int depth) {
    const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('/');
    for (int i = 0; i < object->ElementCount(); ++i) {
        const QString name = path.isEmpty() ? object->NameAt(i) : prefix + object->NameAt(i);
        const V* member = object->ElementAt(i);
        if (IsRecordOnArray(name, member))
            NameRecordOnItems(name, member);
        else if (depth < 2 || !IsContainer(member))
            AddColumn(name);
        else
            CollectColumns(name, member, depth - 1);
    }
}

void TJsonReader::FlattenArray(const QString& path, const TqlJSONValue* array, int depth) {
    const int n = std::min(array->ElementCount(), kFlatItems);
    if (array->ElementCount() > 0 && IsObject(array->ElementAt(0))) {
        if (!FArrayColumnPaths.contains(path))
            FArrayColumnPaths << path;
        if (!FlatItems()) {
            // On the way to the record-on array, each element gives items.
            const int named = OnRecordOnWay(path) ? array->ElementCount() : 1;
            for (int i = 0; i < named; ++i)
                CollectColumns(path, array->ElementAt(i), depth - 1);
            return;
        }
        for (int i = 0; i < n; ++i)
            CollectColumns(path + QLatin1Char('/') + QString::number(i), array->ElementAt(i), depth);
        return;
    }
    if (!FlatItems()) {
        AddColumn(path);
        return;
    }
    for (int i = 0; i < n; ++i)
        AddColumn(path + QLatin1Char('/') + QString::number(i));
}

// ---- Values: the walk mirrors the naming walk, so each value lands under its
// column's name. The record's own walk skips the RecordOn array, whose values
// come from the current record-on item.

// A name that is no column (first met after the columns were named), or a
// second name on one column (names match without case), finds no place. The
// column keeps the later value, the earlier goes with the unplaced.
void TJsonReader::Store(TValues& into, const QString& name, const QString& value) const {
    const int order = into.Members++;
    const int index = FColumnIndex.value(name.toLower(), -1);
    if (index < 0 || index >= into.Values.size()) {
        into.Unplaced.push_back({order, NoColumnText(name), value});
        return;
    }
    if (into.Order[size_t(index)] >= 0)
        into.Unplaced.push_back({into.Order[size_t(index)], SharedColumnText(into.Names[index], name, index),
                                 std::exchange(into.Values[index], value)});
    else
        into.Values[index] = value;
    into.Names[index] = name;
    into.Order[size_t(index)] = order;
}

void TJsonReader::ClearValues(TValues& values) const {
    values.Values.resize(FColumnNames.size());
    for (QString& v : values.Values)
        if (!v.isNull())
            v = QString();
    values.Names.resize(FColumnNames.size());
    values.Order.assign(size_t(FColumnNames.size()), -1);
    values.Unplaced.clear();
    values.Members = 0;
}

QString TJsonReader::NoColumnText(const QString& member) {
    return QStringLiteral("The member \"") + member + QStringLiteral("\" has no column");
}

QString TJsonReader::TooManyItemsText(const QString& array, int items) {
    return QStringLiteral("The array \"") + array + QStringLiteral("\" holds ") + QString::number(items) +
           QStringLiteral(" items: \"Flat Array Items\" makes columns of the first ") + QString::number(kFlatItems);
}

// The items that found no column, as a JSON array.
QString TJsonReader::ItemsPast(const TqlJSONValue* array) {
    QStringList items;
    for (int i = kFlatItems; i < array->ElementCount(); ++i)
        items << V::ToString(array->ElementAt(i));
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString TJsonReader::SharedColumnText(const QString& earlier, const QString& later, int column) const {
    return QStringLiteral("The members \"") + earlier + QStringLiteral("\" and \"") + later +
           QStringLiteral("\" fall on one column [") + FColumnNames.value(column) +
           QStringLiteral("]: names are matched without case");
}

// The record's, then the record-on item's.
std::vector<TJsonReader::TUnplaced> TJsonReader::UnplacedMembers() const {
    std::vector<TUnplaced> all;
    for (const TValues* values : {&FRecordValues, &FRecordOnValues}) {
        if (values == &FRecordOnValues && RecordOn.isEmpty())
            break;
        const auto from = all.insert(all.end(), values->Unplaced.begin(), values->Unplaced.end());
        std::stable_sort(from, all.end(), [](const TUnplaced& a, const TUnplaced& b) { return a.Order < b.Order; });
    }
    return all;
}

void TJsonReader::RefuseUnplaced() const {
    if (FPreview || FSkipping || (FRecordValues.Unplaced.empty() && FRecordOnValues.Unplaced.empty()))
        return;
    QStringList problems;
    for (const TUnplaced& u : UnplacedMembers())
        problems << u.Problem;
    throw Exception(problems.join(QStringLiteral(". ")) + QLatin1Char('.'));
}

QString TJsonReader::ValueToText(const TqlJSONValue* value) {
    if (!value || value->Kind() == TqlJSONKind::Undefined)
        return QStringLiteral("Undefined");
    if (IsContainer(value))
        return value->ToString();
    return V::ValueText(value);
}

void TJsonReader::CollectValues(const QString& path, const TqlJSONValue* value, int depth, TValues& into, bool record) {
    if (!value || value->Kind() == TqlJSONKind::Undefined)
        return;
    switch (value->Kind()) {
    case TqlJSONKind::Array:
        if (!path.isEmpty() && path != FRecordOnPath)
            FlattenArrayValues(path, value, depth, into, record);
        else if (path.isEmpty() || !record)
            CollectValues(path, value->ElementAt(0), depth, into, record);
        break;
    case TqlJSONKind::Object: CollectObjectValues(path, value, depth, into, record); break;
    default: Store(into, path.isEmpty() ? FDataItemName : path, V::ValueText(value));
    }
}

void TJsonReader::CollectObjectValues(const QString& path, const TqlJSONValue* object, int depth, TValues& into,
                                      bool record) {
    const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('/');
    for (int i = 0; i < object->ElementCount(); ++i) {
        const QString name = path.isEmpty() ? object->NameAt(i) : prefix + object->NameAt(i);
        const V* member = object->ElementAt(i);
        if (IsRecordOnArray(name, member))
            continue;  // its items are rows of their own
        if (depth < 2 || !IsContainer(member))
            Store(into, name, ValueToText(member));
        else
            CollectValues(name, member, depth - 1, into, record);
    }
}

void TJsonReader::FlattenArrayValues(const QString& path, const TqlJSONValue* array, int depth, TValues& into,
                                     bool record) {
    if (!FlatItems()) {
        CollectValues(path, array->ElementAt(0), depth - 1, into, record);
        return;
    }
    const int n = std::min(array->ElementCount(), kFlatItems);
    for (int i = 0; i < n; ++i)
        CollectValues(path + QLatin1Char('/') + QString::number(i), array->ElementAt(i), depth, into, record);
    if (array->ElementCount() > kFlatItems)
        into.Unplaced.push_back({into.Members++, TooManyItemsText(path, array->ElementCount()), ItemsPast(array)});
}

void TJsonReader::FetchRecordValues() {
    ClearValues(FRecordValues);
    CollectValues(QString(), FCurrentRecord, Sublevel, FRecordValues, true);
    ++FRecordIndex;
}

bool TJsonReader::HasPendingRecordOnItem() const { return !RecordOn.isEmpty() && FRecordOnIndex < FRecordOnCount; }

void TJsonReader::NextRecordOnItem() {
    if (FRecordOnIndex < FRecordOnCount)
        FetchRecordOnValues();
    else
        ClearValues(FRecordOnValues);
}

void TJsonReader::NextDataItem() {
    FFlatCurrent = false;
    ClearValues(FRecordValues);
    ClearValues(FRecordOnValues);
    FFailedText.clear();
    if (ReadsFileObjects()) {
        FRecordOnCount = 0;
        FObjectReader->ReadNextObject();
        if (ReadDirectRecord())
            return;
        try {
            ParseDocument();
        } catch (const Exception& e) {
            const QString message = e.Message() + QStringLiteral("\r\nCan not parse JSON on line ") +
                                    QString::number(FObjectReader->GetLineNumber());
            TLog::Global()->Debug(QStringLiteral("TJsonReader.NextDataItem, ") + message);
            TLog::Global()->Debug(QStringLiteral("Text: ") + FObjectReader->CurrentText());
            FFailedText = FObjectReader->CurrentText();
            throw Exception(message);
        }
        FRecordIndex = 0;
    } else if (StreamsRecords()) {
        ReadStreamedRecord();
        return;
    }
    LocateRecord();
    FetchRecordValues();
    if (!RecordOn.isEmpty()) {
        LocateRecordOnContainer();
        CountRecordOnItems();
        FRecordOnIndex = 0;
    }
}

// ---- Reading

void TJsonReader::GotoIndex(int index) {
    FFlatCurrent = false;
    ClearValues(FRecordValues);
    ClearValues(FRecordOnValues);
    FFailedText.clear();
    FRowCounter = 0;
    RowIndex = 0;
    FRecordIndex = 0;
    FRecordOnIndex = 0;
    FRecordOnCount = 0;
    if (FObjectReader)
        FObjectReader->Restart();
    // Rows passed over are not refused: they are outside what is read.
    FSkipping = true;
    const auto passed = qScopeGuard([this] { FSkipping = false; });
    while (FRowCounter < index && HasMore())
        Next();
}

bool TJsonReader::HasMore() {
    if (HasPendingRecordOnItem())
        return true;
    if (!FObjectReader)
        return false;
    if (ReadsFileObjects())
        return FObjectReader->HasMore();
    // The next record of a stream is read here, so that an error in it ends
    // the records instead of failing one.
    if (StreamsRecords())
        return FRecords->Prepare(
            FRecordIndex, DirectRecords && FRecordIndex >= qint64(FRecords->Sample().size()) ? &FFlatRecord : nullptr);
    return FRecordIndex < FRecordCount;
}

void TJsonReader::Next() {
    if (HasPendingRecordOnItem()) {
        NextRecordOnItem();
        RowIndex = ++FRowCounter;
        RefuseUnplaced();
        return;
    }
    if (!HasMore())
        return;
    for (;;) {
        try {
            NextDataItem();
            break;
        } catch (const Exception&) {
            if (!FPreview) {
                RowIndex = ++FRowCounter;
                throw;
            }
            if (!HasMore())
                break;
        }
    }
    RowIndex = ++FRowCounter;
    if (!RecordOn.isEmpty())
        NextRecordOnItem();
    RefuseUnplaced();
}

QString TJsonReader::RawColumnValue(int index) const {
    if (index < 0 || index >= FColumnNames.size())
        return QString();
    if (FFlatCurrent) {
        const TqlJSONFlatObject::TMember* m = FlatMember(index);
        return m ? TqlJSONFlatObject::ValueText(*m) : QString();
    }
    if (!RecordOn.isEmpty()) {
        const QString& item = FRecordOnValues.value(index);
        if (!item.isEmpty() || ItemHoldsColumn(index))
            return item;
    }
    return FRecordValues.value(index);
}

QString TJsonReader::ColumnValueNoFileName(int index) {
    QString value = RawColumnValue(index);
    // Only an escape gives a lone surrogate.
    if (FFlatCurrent) {
        const TqlJSONFlatObject::TMember* m = FlatMember(index);
        if (!m || !m->ValueEscaped)
            return value;
    }
    // A "\ud800" escape alone: no destination can hold it, so the record is
    // refused. A preview (and the sample) shows it as the file writes it.
    if (const qsizetype at = FirstLoneSurrogate(value); at >= 0 && FPreview)
        return EscapeLoneSurrogates(value);
    else if (at >= 0)
        throw Exception(QStringLiteral("The value of ") + ColumnText(index, FColumnNames.at(index)) +
                        LoneSurrogateText(value, at));
    return value;
}

QStringList TJsonReader::GetSourceRecord() {
    // Each value as the file holds it: a lone surrogate as its escape.
    QStringList values;
    const int count = GetColumnCount();
    for (int i = 0; i < count; ++i)
        values << (i < FColumnNames.size() ? EscapeLoneSurrogates(RawColumnValue(i)) : GetColumnValue(i));
    values << GetExtraValues();
    return values;
}

QStringList TJsonReader::GetExtraValues() {
    if (!FFailedText.isEmpty())
        return {FFailedText};
    QStringList values;
    for (const TUnplaced& u : UnplacedMembers())
        values << EscapeLoneSurrogates(u.Value);
    return values;
}

QStringList TJsonReader::TakeSourceFaults() {
    if (FFaultsTaken || !FObjectReader)
        return {};
    FFaultsTaken = true;
    qint64 at = FObjectReader->FirstInvalidUtf8Offset();
    if (StreamsRecords()) {
        // Records written already: an error in the document fails the run.
        FRecords->Finish();
        if (!FRecords->LateError().isEmpty())
            throw Exception(FRecords->LateError());
        at = FRecords->FirstInvalidUtf8Offset();
    }
    if (at < 0)
        return {};
    return {QStringLiteral("File \"") + FFileName + QStringLiteral("\": invalid UTF-8 at byte offset ") +
            QString::number(at) + QStringLiteral("; each bad byte was read as U+FFFD")};
}

bool TJsonReader::HasColumnsAt(const QString& path) {
    DataItem = path;
    Open();
    const bool has = !FColumnNames.isEmpty();
    Close();
    return has;
}

QString TJsonReader::FirstDataItemName() {
    DataItem = QStringLiteral("{}");
    Open();
    Close();
    if (FDataItemNames.isEmpty())
        throw Exception(QStringLiteral("No data item in JSON file: ") + FFileName);
    return FDataItemNames.first();
}
