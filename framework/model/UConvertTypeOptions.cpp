/*
 * Works out which conversion a session describes and answers questions about it. The type pair
 * comes from a kind name, from a session file or from another options object, and the factory
 * functions hand the caller a new object it owns. FromFile first lets DetectSection pick the
 * section, then loads it through the key table shared with saving and comparing. The current
 * options are a plain global pointer without ownership, so whoever sets it must clear it before
 * the object dies.
 */
#include "framework/model/UConvertTypeOptions.h"

#include <QFile>

#include "framework/core/URttiUtil.h"
#include "framework/model/USessionValues.h"
#include "framework/model/UTaskSession.h"

namespace {
TConvertTypeOptions* GCurrent = nullptr;

const QString KeyConvertType = QStringLiteral("ConvertType");
const QString KeySourceType = QStringLiteral("SourceType");
const QString KeyDestType = QStringLiteral("DestType");
const QString KeySourceStoreType = QStringLiteral("SourceStoreType");

}  // namespace

const TOptionKeys<TConvertTypeOptions>& TConvertTypeOptions::KeyTable() {
    using T = TConvertTypeOptions;
    // Built once, on the first call, and shared by all objects, so the entries hold member
    // pointers and not values.
    static const TOptionKeys<T> keys = {
        TextKey(KeyConvertType, &T::ConvertType),
        TextKey(KeySourceType, &T::SourceType),
        TextKey(KeyDestType, &T::DestType),
        // A file source with an address is downloaded by every run, whether or
        // not the key says so: the window then shows its Url page.
        TextKey(KeySourceStoreType, &T::SourceStoreType).ReadBy([](T& o, const TSessionReader& r, const QString& s) {
            // This reader looks at o.SourceType, so the entry has to stay behind the SourceType
            // one. A value given in the file wins; the address only fills an empty one.
            o.SourceStoreType = r.ReadString(s, KeySourceStoreType);
            if (o.SourceStoreType.isEmpty() && !IsSetType(o.SourceType) &&
                !r.ReadString(s, QStringLiteral("SourceUrl")).trimmed().isEmpty())
                o.SourceStoreType = QStringLiteral("Url");
        }),
    };
    return keys;
}

namespace {

// Cuts at the first match, case-sensitively. For "ExcelToTxt" and "To" the index is 5, so this
// gives "Excel" and TextAfter, starting at 7, gives "Txt". Without a match both give an empty
// string.
QString TextBefore(const QString& text, const QString& sub) {
    const qsizetype i = text.indexOf(sub);
    return i < 0 ? QString() : text.left(i);
}

QString TextAfter(const QString& text, const QString& sub) {
    const qsizetype i = text.indexOf(sub);
    return i < 0 ? QString() : text.mid(i + sub.size());
}
}  // namespace

TConvertTypeOptions* CurrentConvertTypeOptions() { return GCurrent; }
void SetCurrentConvertTypeOptions(TConvertTypeOptions* options) { GCurrent = options; }

// A single source with a set destination is none of the three kinds, so all three tests can be
// false together.
bool TConvertTypeOptions::Is1To1() const { return !IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNTo1() const { return IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNToN() const { return IsSetType(SourceType) && IsSetType(DestType); }

QString TConvertTypeOptions::Describe() const {
    // One arg call with four strings replaces the places in a single pass, so a "%2" inside a
    // value stays as text.
    return QStringLiteral("ConvertType: %1, SourceType: %2, DestType: %3, SourceStoreType: %4")
        .arg(ConvertType, SourceType, DestType, SourceStoreType);
}

// A name without "To" still yields an object, with both types empty; the caller has to check them.
std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::FromTypeName(const QString& kindName) {
    auto o = std::make_unique<TConvertTypeOptions>();
    o->ConvertType = kindName;
    o->SourceType = TextBefore(kindName, QStringLiteral("To"));
    o->DestType = TextAfter(kindName, QStringLiteral("To"));
    return o;
}

// A file that cannot be opened raises in DetectSection instead of giving null.
std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::FromFile(const QString& fileName) {
    const QString section = DetectSection(fileName);
    if (section.isEmpty())
        return nullptr;
    auto o = std::make_unique<TConvertTypeOptions>();
    o->LoadFromFile(fileName, section);
    if (o->SourceType.isEmpty() || o->DestType.isEmpty())
        return nullptr;
    return o;
}

// The file is opened here just to raise an error with the system's reason. The outer loop runs
// over the known names, so their order decides and not the file's: with "[export]" above "[load]"
// the result is "Load", in this table's spelling.
QString TConvertTypeOptions::DetectSection(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") + f.errorString());
    // Only header lines count: the same text inside a value is no section.
    const QStringList sections = TSessionReader(fileName).SectionNames();
    static const char* const kNames[] = {"Load", "Unload", "Import", "Export", "Convert"};
    for (const char* name : kNames)
        for (const QString& s : sections)
            if (s.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return QLatin1String(name);
    return QString();
}

// Reads only the section "Unload". CSV in any case becomes "Txt", also when it came from FileType.
QString TConvertTypeOptions::ReadLegacyDestType(const QString& fileName) {
    TSessionReader r(fileName);
    const QString unload = QStringLiteral("Unload");
    QString result = r.ReadString(unload, QStringLiteral("DestType"));
    // The chooser's own names say only that the file type follows in FileType.
    if (result.isEmpty() || result == QStringLiteral("SelectFile") || result == QStringLiteral("SelectFileSet"))
        result = r.ReadString(unload, QStringLiteral("FileType"));
    if (result.toUpper() == QStringLiteral("CSV"))
        result = QStringLiteral("Txt");
    return result;
}

// Types already set are kept and only empty ones are derived: "ExcelToTxt" with an empty source
// and destination "Csv" gives "Excel" and "Csv".
std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CloneFilled(const TConvertTypeOptions& options) {
    auto o = std::make_unique<TConvertTypeOptions>();
    o->ConvertType = options.ConvertType;
    o->SourceType = options.SourceType;
    o->DestType = options.DestType;
    o->SourceStoreType = options.SourceStoreType;
    if (o->SourceType.isEmpty())
        o->SourceType = TextBefore(o->ConvertType, QStringLiteral("To"));
    if (o->DestType.isEmpty())
        o->DestType = TextAfter(o->ConvertType, QStringLiteral("To"));
    return o;
}
