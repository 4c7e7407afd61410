/*
 * Creates the objects that make up a conversion session and those that show, edit or run it,
 * choosing by type name, role and conversion shape. A type and a role are looked up as a class
 * stem, and the stem becomes an object through a registered creator or, for many kinds, by its
 * class name. The creators sit in static tables shared by all factories, while class lines, file
 * extensions and file settings belong to one factory. Registration must come before the requests
 * that depend on it. LoadSession settles the type options first, since NewSession picks the sets
 * and the item map from them.
 */
#include "framework/model/UConvertSessionObjectFactory.h"

#include <QFileInfo>
#include <QObject>

#include "framework/model/USessionObjectFactory.h"
#include "framework/core/ULog.h"
#include "framework/core/ULogConvertOutputer.h"
#include "framework/model/U1ItemDestSetOptions.h"
#include "framework/model/U1ItemSourceSetOptions.h"
#include "framework/model/U1To1ItemMapOptions.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/USessionValues.h"
#include "common/src/base/UException.h"
#include "framework/model/UFileExportOptions.h"
#include "framework/model/UNItemDestSetOptions.h"
#include "framework/model/UNItemSourceSetOptions.h"
#include "framework/model/UNTo1ItemMapOptions.h"
#include "framework/model/UNToNItemMapOptions.h"
#include "framework/core/URttiUtil.h"

namespace {

const QString ClassPrefix = QStringLiteral("TConvertSessionObjectFactory.");

// The table is a local static, built on first use, so a creator can be registered during static
// initialisation of another source file whatever the order. The accessors below work the same way.
QHash<QString, TConvertSessionObjectFactory::TDirectCreator>& DirectCreators() {
    static QHash<QString, TConvertSessionObjectFactory::TDirectCreator> creators;
    return creators;
}

QHash<QString, TConvertSessionObjectFactory::TWindowCreator>& WindowCreators() {
    static QHash<QString, TConvertSessionObjectFactory::TWindowCreator> creators;
    return creators;
}

QHash<QString, TConvertSessionObjectFactory::TUIPackageCreator>& UIPackageCreators() {
    static QHash<QString, TConvertSessionObjectFactory::TUIPackageCreator> creators;
    return creators;
}

QHash<QString, TConvertSessionObjectFactory::TShapeCreator>& ShapeCreators() {
    static QHash<QString, TConvertSessionObjectFactory::TShapeCreator> creators;
    return creators;
}

// One creator for the whole program rather than a table by stem. It tests as false until one is
// registered, and NewViewConfiguration checks for that.
TConvertSessionObjectFactory::TViewConfigurationCreator& ViewConfigurationCreator() {
    static TConvertSessionObjectFactory::TViewConfigurationCreator creator;
    return creator;
}

TConvertSessionObjectFactory::TFormCreator& FormCreator() {
    static TConvertSessionObjectFactory::TFormCreator creator;
    return creator;
}

[[noreturn]] void RaiseNoClass(const QString& name) {
    throw Exception(QStringLiteral("Can not find class type: ") + name);
}

// Has no fallback to the class registry, unlike CreateForStem. A stem without a creator raises
// with its full name, e.g. "U1To1Wizard.T1To1Wizard" for "1To1Wizard".
std::unique_ptr<TObject> NewShapeObject(const QString& stem, const TConvertTypeOptions& options) {
    auto it = ShapeCreators().constFind(stem);
    if (it == ShapeCreators().constEnd())
        RaiseNoClass(TConvertSessionObjectFactory::QualifiedClassName(stem));
    return (*it)(options);
}

// Registering a type again for the same role replaces its stem, with type names compared without
// case. A later registration therefore wins, and a role's list holds a type at most once.
void SetLine(QHash<QString, TConvertSessionObjectFactory::TTypeStemList>& table, const QString& typeName,
             const QString& role, const QString& stem) {
    auto& list = table[role];
    for (auto& line : list)
        if (line.first.compare(typeName, Qt::CaseInsensitive) == 0) {
            line.second = stem;
            return;
        }
    list.append({typeName, stem});
}

QString Lookup(const QHash<QString, TConvertSessionObjectFactory::TTypeStemList>& table, const QString& typeName,
               const QString& role, const QString& operation, const QString& side) {
    // Csv and Tsv share the lines of Txt: a request for "Csv" searches the role's list for "Txt".
    // The error texts still name the type that was asked for.
    const QString key =
        (typeName == QStringLiteral("Csv") || typeName == QStringLiteral("Tsv")) ? QStringLiteral("Txt") : typeName;
    const QString tail = side + QStringLiteral("/ClassType: ") + typeName + QLatin1Char('/') + role;
    auto it = table.constFind(role);
    // Nobody registered this role for any type on this side. A known role that lacks the type
    // gives the other error below.
    if (it == table.constEnd())
        throw Exception(ClassPrefix + operation + QStringLiteral(" TryGetValue False Error ") + tail);
    QString stem;
    for (const auto& line : *it)
        if (line.first.compare(key, Qt::CaseInsensitive) == 0) {
            stem = line.second;
            break;
        }
    // Reached when the type has no line under this role, and also when its line was registered
    // with an empty stem.
    if (stem.isEmpty())
        throw Exception(ClassPrefix + operation + QStringLiteral(" Result Empty Error ") + tail);
    return stem;
}

// A direct creator takes precedence over the class registry. It receives the type name, so one
// class can serve several types; an object made by class name is not told its type here.
std::unique_ptr<TObject> CreateForStem(const QString& stem, const QString& typeName) {
    auto it = DirectCreators().constFind(stem);
    if (it != DirectCreators().constEnd()) {
        // Stems that begin with "ShowDataSource" get the marked name, so "Csv" arrives as
        // "Csv_Origin".
        const QString arg = stem.startsWith(QStringLiteral("ShowDataSource"))
                                ? TConvertSessionObjectFactory::OriginName(typeName)
                                : typeName;
        std::unique_ptr<TObject> obj = (*it)(arg);
        // The second construction phase is run here for each direct creator. A creator that called
        // it as well would run it twice.
        obj->AfterConstruction();
        return obj;
    }
    return TRttiUtil::CreateObject(TConvertSessionObjectFactory::QualifiedClassName(stem));
}

[[noreturn]] void RaiseShape(const QString& operation, const TConvertTypeOptions& options) {
    throw Exception(TConvertSessionObjectFactory::ShapeErrorText(operation, options));
}

// The same texts that NewSourceSetOptions passes to the source set options; a change to one place
// needs the same change in the other.
const QString NTo1 = QStringLiteral("SetTypeNTo1");
const QString NToN = QStringLiteral("SetTypeNToN");

bool IsDatabaseSetDest(const QString& destType) {
    return destType == QStringLiteral("MongoCollectionSet") || destType == QStringLiteral("TableSet");
}

// Runs the second construction phase and hands the object on. Callers name the base class as T, so
// branches that make different derived classes share one return type.
template <class T>
std::unique_ptr<T> Built(std::unique_ptr<T> obj) {
    obj->AfterConstruction();
    return obj;
}

}  // namespace

// The cast gives null both when no factory is set and when the global one is of another class, so
// both cases raise the same message.
TConvertSessionObjectFactory& ConvertFactory() {
    auto* f = dynamic_cast<TConvertSessionObjectFactory*>(SessionObjectFactory);
    if (!f)
        throw Exception(QStringLiteral("Session object factory is not set."));
    return *f;
}

// Fills this factory's tables. While they are empty, a class lookup raises, an extension lookup
// returns empty text and no file counts as a session file.
void TConvertSessionObjectFactory::AfterConstruction() {
    RegisterFileExtensions();
    RegisterSessionFileSettings();
    RegisterFormClasses();
    RegisterTypeClasses();
}

// Only the part after the last dot counts: "job.old.abc" is tested as ".abc". A name without a
// suffix is refused at once.
bool TConvertSessionObjectFactory::IsSessionFile(const QString& fileName) const {
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty())
        return false;
    const QString ext = QLatin1Char('.') + suffix;
    for (const auto& e : FFileExtensions)
        if (e.first == ext)
            return true;
    return false;
}

std::unique_ptr<TTaskSession> TConvertSessionObjectFactory::LoadSession(const QString& fileName) {
    // Every options object reads its keys with a reader of its own; while this
    // one lives they share one reading of the file, however long it is.
    const TSessionReader reading(fileName);
    reading.SectionNames();
    std::unique_ptr<TConvertTypeOptions> options = TConvertTypeOptions::FromFile(fileName);
    // Without type options from the file, the extension has to supply the type. A missing or
    // unregistered extension passes an empty name to FromTypeName.
    if (!options) {
        const QString suffix = QFileInfo(fileName).suffix();
        options = TConvertTypeOptions::FromTypeName(
            GetConvertTypeByExtension(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    }
    // These two values stand for a file type that is stored elsewhere in the file. If the legacy
    // type is "Csv", SelectFile becomes "Csv" and SelectFileSet becomes "CsvSet". This must happen
    // before NewSession, which chooses the destination classes from DestType.
    if (options->DestType == QStringLiteral("SelectFile"))
        options->DestType = TConvertTypeOptions::ReadLegacyDestType(fileName);
    else if (options->DestType == QStringLiteral("SelectFileSet"))
        options->DestType = TConvertTypeOptions::ReadLegacyDestType(fileName) + QStringLiteral("Set");
    std::unique_ptr<TConvertSession> session;
    // Covers creation only, where an unusable type shows up. Errors from loading the file into the
    // finished session are not reworded.
    try {
        session = NewSession(std::move(options));
    } catch (const Exception&) {
        // A type taken from the extension because the file lacks its key: name the key.
        const QString section = TConvertTypeOptions::DetectSection(fileName);
        // Tested before the keys, because without a section there is no place to look for them.
        if (section.isEmpty())
            throw Exception(QStringLiteral("The session file \"") + QFileInfo(fileName).absoluteFilePath() +
                            QStringLiteral("\" has no [Convert] section: it holds no conversion to run."));
        const TSessionReader r(fileName);
        // SourceType is tested first, so a file that lacks both keys is told about SourceType
        // alone. A key with a blank value counts as missing.
        for (const char* key : {"SourceType", "DestType"})
            if (r.ReadString(section, QLatin1String(key)).trimmed().isEmpty())
                throw Exception(QStringLiteral("The session file \"") + r.FileName() + QStringLiteral("\" has no ") +
                                QLatin1String(key) + QStringLiteral(" key in [") + section + QStringLiteral("]: set ") +
                                QLatin1String(key) + QStringLiteral(" to the type of the ") +
                                (key[0] == 'S' ? QStringLiteral("source") : QStringLiteral("destination")) +
                                QStringLiteral(", e.g. ") + QLatin1String(key) + QStringLiteral("=Csv."));
        // Both keys have a value, so a missing key is not the cause; the first exception goes on
        // with its type and text unchanged.
        throw;
    }
    // The sets and the item map exist by now, so each can read its own keys from the file.
    session->LoadFromFile(fileName);
    return session;
}

// The argument is ignored: there is one executor class, whatever is to be run.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExecutor(const QString&) {
    return TRttiUtil::CreateObject(QualifiedClassName(QStringLiteral("ConvertSessionExecutor")));
}

std::unique_ptr<TOutputer> TConvertSessionObjectFactory::NewOutputer(const QString&, const QString& logFileName) {
    auto outputer = std::make_unique<TLogConvertOutputer>();
    outputer->SetLogFile(logFileName);
    return outputer;
}

// A summary depends on whether the item type is exactly "Table", a convert dialog on whether it is
// a set type. Both leave the setting empty, and another dialog kind raises.
TDialogChoice TConvertSessionObjectFactory::DialogFor(const QString& itemType, const QString& dialogKind) const {
    if (dialogKind == QStringLiteral("Summary"))
        return {itemType == QStringLiteral("Table") ? QStringLiteral("TPreviewSummaryDlg")
                                                    : QStringLiteral("TSimpleSummaryDlg"),
                QString()};
    if (dialogKind == QStringLiteral("Convert"))
        return {IsSetType(itemType) ? QStringLiteral("TOutputAllDlg") : QStringLiteral("TOutputDlg"), QString()};
    throw Exception(QStringLiteral("Error ItemType/DlgType: ") + itemType + QLatin1Char('/') + dialogKind);
}

// An extension that is already known gets the new kind in place, so the list holds no duplicates.
// Extensions are registered with their leading dot, because the lookups put one before the suffix.
void TConvertSessionObjectFactory::RegisterFileExtension(const QString& extension, const QString& convertKind) {
    for (auto& e : FFileExtensions)
        if (e.first == extension) {
            e.second = convertKind;
            return;
        }
    FFileExtensions.append({extension, convertKind});
}

void TConvertSessionObjectFactory::RegisterSessionFileSetting(const QString& convertKind,
                                                              const TSessionFileSetting& setting) {
    FSessionFileSettings.insert(convertKind, setting);
}

// Source and destination lines are kept in separate tables, so one type name can have different
// stems on the two sides, even for an equal role name.
void TConvertSessionObjectFactory::RegisterSourceClass(const QString& typeName, const QString& role,
                                                       const QString& stem) {
    SetLine(FSourceClasses, typeName, role, stem);
}

void TConvertSessionObjectFactory::RegisterDestClass(const QString& typeName, const QString& role,
                                                     const QString& stem) {
    SetLine(FDestClasses, typeName, role, stem);
}

QString TConvertSessionObjectFactory::GetSourceTypeClass(const QString& typeName, const QString& role) const {
    return Lookup(FSourceClasses, typeName, role, QStringLiteral("GetSourceTypeClass"), QStringLiteral("SourceType"));
}

QString TConvertSessionObjectFactory::GetDestTypeClass(const QString& typeName, const QString& role) const {
    return Lookup(FDestClasses, typeName, role, QStringLiteral("GetDestTypeClass"), QStringLiteral("DestType"));
}

// An unknown kind returns a default-constructed setting instead of raising, and NewSession applies
// that one too.
TSessionFileSetting TConvertSessionObjectFactory::GetSessionFileSetting(const QString& convertKind) const {
    return FSessionFileSettings.value(convertKind);
}

// Compares without case and returns empty text when nothing matches, so callers have to handle a
// session without a kind.
QString TConvertSessionObjectFactory::GetConvertTypeByExtension(const QString& extension) const {
    for (const auto& e : FFileExtensions)
        if (e.first.compare(extension, Qt::CaseInsensitive) == 0)
            return e.second;
    return QString();
}

// Builds the name under which a class is registered: the stem "ConvertSessionExecutor" gives
// "UConvertSessionExecutor.TConvertSessionExecutor".
QString TConvertSessionObjectFactory::QualifiedClassName(const QString& stem) {
    return QStringLiteral("U") + stem + QStringLiteral(".T") + stem;
}

QString TConvertSessionObjectFactory::OriginName(const QString& typeName) {
    return typeName + QStringLiteral("_Origin");
}

QString TConvertSessionObjectFactory::GetSetItemsName(const QString& typeName) { return SetItemsName(typeName); }

// The match is exact and takes single types only: "Csv" is in the list, a set name such as
// "CsvSet" is not.
bool TConvertSessionObjectFactory::IsFileSourceType(const QString& typeName) {
    static const QStringList kTypes = {QStringLiteral("Txt"),  QStringLiteral("Csv"),   QStringLiteral("Tsv"),
                                       QStringLiteral("Ini"),  QStringLiteral("Excel"), QStringLiteral("Xml"),
                                       QStringLiteral("Json"), QStringLiteral("Rdf")};
    return kTypes.contains(typeName);
}

// A second creator for the same stem replaces the first, as insert overwrites the value of an
// existing key.
void TConvertSessionObjectFactory::RegisterDirectCreator(const QString& stem, TDirectCreator creator) {
    DirectCreators().insert(stem, std::move(creator));
}

// The lookup may use the lines of Txt, but the creator still gets the name asked for. A Csv source
// can thus share a class with Txt and still know that it is Csv.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceRoleObject(const QString& typeName,
                                                                           const QString& role) const {
    return CreateForStem(GetSourceTypeClass(typeName, role), typeName);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestRoleObject(const QString& typeName,
                                                                         const QString& role) const {
    return CreateForStem(GetDestTypeClass(typeName, role), typeName);
}

namespace {
// Tests the same two routes that CreateForStem takes, without creating anything. A new route there
// has to be added here too, or the Has methods give wrong answers.
bool CanCreateStem(const QString& stem) {
    return DirectCreators().contains(stem) ||
           TRttiUtil::IsRegistered(TConvertSessionObjectFactory::QualifiedClassName(stem));
}
}  // namespace

// The lookup raises for an unknown role or type, which here simply means no. Callers can ask this
// first for roles that a type may lack.
bool TConvertSessionObjectFactory::HasSourceRoleObject(const QString& typeName, const QString& role) const {
    try {
        return CanCreateStem(GetSourceTypeClass(typeName, role));
    } catch (const Exception&) {
        return false;
    }
}

bool TConvertSessionObjectFactory::HasDestRoleObject(const QString& typeName, const QString& role) const {
    try {
        return CanCreateStem(GetDestTypeClass(typeName, role));
    } catch (const Exception&) {
        return false;
    }
}

// This method and the ones like it below fix the role name for their callers. The role is a hash
// key, so it must be spelled exactly as it was registered, including case.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceUIPackage(const QString& typeName) const {
    return NewSourceRoleObject(typeName, QStringLiteral("SourceUIPackage"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceController(const QString& typeName) const {
    return NewSourceRoleObject(typeName, QStringLiteral("SourceController"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceUIPackage(const QString& typeName) const {
    return NewSourceRoleObject(typeName, QStringLiteral("SourceSetChoiceUIPackage"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceController(const QString& typeName) const {
    return NewSourceRoleObject(typeName, QStringLiteral("SourceSetChoiceController"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestUIPackage(const QString& typeName) const {
    return NewDestRoleObject(typeName, QStringLiteral("DestUIPackage"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestController(const QString& typeName) const {
    return NewDestRoleObject(typeName, QStringLiteral("DestController"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFileExportUIPackage(const QString& typeName) const {
    return NewDestRoleObject(typeName, QStringLiteral("FileExportUIPackage"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFileExportController(const QString& typeName) const {
    return NewDestRoleObject(typeName, QStringLiteral("FileExportController"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetContainUIPackage(const QString& typeName) const {
    return NewDestRoleObject(typeName, QStringLiteral("DestSetContainUIPackage"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetContainController(const QString& typeName) const {
    return NewDestRoleObject(typeName, QStringLiteral("DestSetContainController"));
}

// Creation by stem yields a plain TObject, and the checked cast ties it to the class that this
// role promises. The other methods that return an options class do the same.
std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const QString& typeName) const {
    return TRttiUtil::CheckedCast<TSourceOptions>(NewSourceRoleObject(typeName, QStringLiteral("SourceOptions")));
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(
    const QString& typeName) const {
    return TRttiUtil::CheckedCast<TSourceSetChoiceOptions>(
        NewSourceRoleObject(typeName, QStringLiteral("SourceSetChoiceOptions")));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const QString& typeName) const {
    return TRttiUtil::CheckedCast<TDestOptions>(NewDestRoleObject(typeName, QStringLiteral("DestOptions")));
}

std::unique_ptr<TFileExportOptions> TConvertSessionObjectFactory::NewFileExportOptions(const QString& typeName) const {
    return TRttiUtil::CheckedCast<TFileExportOptions>(NewDestRoleObject(typeName, QStringLiteral("FileExportOptions")));
}

std::unique_ptr<TDestSetContainOptions> TConvertSessionObjectFactory::NewDestSetContainOptions(
    const QString& typeName) const {
    return TRttiUtil::CheckedCast<TDestSetContainOptions>(
        NewDestRoleObject(typeName, QStringLiteral("DestSetContainOptions")));
}

// A single source passes its type name unchanged. The two shapes with many sources share one
// class, which gets the base type of the set and a text that tells it which shape it serves.
std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(
    const TConvertTypeOptions& options) const {
    if (options.Is1To1())
        return Built<TSourceSetOptions>(std::make_unique<T1ItemSourceSetOptions>(options.SourceType));
    if (options.IsNTo1())
        return Built<TSourceSetOptions>(
            std::make_unique<TNItemSourceSetOptions>(SetBaseType(options.SourceType), QStringLiteral("SetTypeNTo1")));
    if (options.IsNToN())
        return Built<TSourceSetOptions>(
            std::make_unique<TNItemSourceSetOptions>(SetBaseType(options.SourceType), QStringLiteral("SetTypeNToN")));
    // RaiseShape does not return, so the function needs no return value for a shape outside the
    // three.
    RaiseShape(QStringLiteral("NewSourceSetOptions"), options);
}

// Many to one uses the single-output class with DestType as it stands, because all its sources go
// into one destination. Only many to many needs the base type of a set.
std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(
    const TConvertTypeOptions& options) const {
    if (options.Is1To1() || options.IsNTo1())
        return Built<TDestSetOptions>(std::make_unique<T1ItemDestSetOptions>(options.DestType));
    if (options.IsNToN())
        return Built<TDestSetOptions>(std::make_unique<TNItemDestSetOptions>(SetBaseType(options.DestType)));
    RaiseShape(QStringLiteral("NewDestSetOptions"), options);
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(
    const TConvertTypeOptions& options) const {
    if (options.Is1To1())
        return Built<TItemMapOptions>(std::make_unique<T1To1ItemMapOptions>());
    if (options.IsNTo1())
        return Built<TItemMapOptions>(std::make_unique<TNTo1ItemMapOptions>());
    // Only this map is given the type options; the other two are built without arguments.
    if (options.IsNToN())
        return Built<TItemMapOptions>(std::make_unique<TNToNItemMapOptions>(options));
    RaiseShape(QStringLiteral("NewItemMapOptions"), options);
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(
    std::unique_ptr<TConvertTypeOptions> options) {
    // Copied before the move below, after which options is null and can no longer be read.
    const QString kind = options->ConvertType;
    auto session = std::make_unique<TConvertSession>(std::move(options));
    // Must come before ApplyFileSetting and before any load, because the session's sets and item
    // map are created in this step.
    session->AfterConstruction();
    session->ApplyFileSetting(GetSessionFileSetting(kind));
    return session;
}

void TConvertSessionObjectFactory::RegisterWindowCreator(const QString& stem, TWindowCreator creator) {
    WindowCreators().insert(stem, std::move(creator));
}

// A registered creator receives the type name and the set type. The fallback by class name cannot
// pass them on, so a class that needs them has to have a creator.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewWindowObject(const QString& stem, const QString& typeName,
                                                                       const QString& setType) {
    auto it = WindowCreators().constFind(stem);
    if (it != WindowCreators().constEnd())
        return (*it)(typeName, setType);
    return TRttiUtil::CreateObject(QualifiedClassName(stem));
}

void TConvertSessionObjectFactory::RegisterUIPackageCreator(const QString& stem, TUIPackageCreator creator) {
    UIPackageCreators().insert(stem, std::move(creator));
}

// Many to many gets the batch package, the other shapes the plain one. There is no fallback by
// class name here, so both stems need a creator.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewUIPackage(TConvertTypeOptions* options) const {
    const QString stem =
        options->IsNToN() ? QStringLiteral("BatchConvertUIPackage") : QStringLiteral("ConvertUIPackage");
    auto it = UIPackageCreators().constFind(stem);
    if (it == UIPackageCreators().constEnd())
        throw Exception(QStringLiteral("Can not find class type: ") + QualifiedClassName(stem));
    return (*it)(options);
}

void TConvertSessionObjectFactory::RegisterShapeCreator(const QString& stem, TShapeCreator creator) {
    ShapeCreators().insert(stem, std::move(creator));
}

// Raises no shape error of its own: whatever is neither one to one nor many to one gets the
// many-to-many wizard.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewWizard(const TConvertTypeOptions& options) const {
    TLog::Global()->Debug(QStringLiteral("NewWizard, ConvertTypeOptions, ") + options.Describe());
    if (options.Is1To1())
        return NewShapeObject(QStringLiteral("1To1Wizard"), options);
    if (options.IsNTo1())
        return NewShapeObject(QStringLiteral("NTo1Wizard"), options);
    return NewShapeObject(QStringLiteral("NToNWizard"), options);
}

void TConvertSessionObjectFactory::RegisterViewConfigurationCreator(TViewConfigurationCreator creator) {
    ViewConfigurationCreator() = std::move(creator);
}

// Tested before the call, since calling an unset creator would fail without naming the class that
// is wanted.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewViewConfiguration(TConvertSession* session,
                                                                            TObject* package) const {
    if (!ViewConfigurationCreator())
        RaiseNoClass(QualifiedClassName(QStringLiteral("ConvertSessionViewConfiguration")));
    return ViewConfigurationCreator()(session, package);
}

void TConvertSessionObjectFactory::RegisterFormCreator(TFormCreator creator) { FormCreator() = std::move(creator); }

std::unique_ptr<QObject> TConvertSessionObjectFactory::NewDialog(const QString& itemType,
                                                                 const QString& dialogKind) const {
    // Chosen first, so an unknown dialog kind raises its own error even when no form creator is
    // registered, and the class name is at hand for the message below.
    const TDialogChoice choice = DialogFor(itemType, dialogKind);
    if (!FormCreator())
        RaiseNoClass(choice.FormClass);
    return FormCreator()(choice.FormClass, choice.Setting);
}

// Serves the two database set destinations, which get a controller without a field map. Another
// destination type raises the shape error.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapController(const TConvertTypeOptions& options) const {
    if (IsDatabaseSetDest(options.DestType))
        return NewWindowObject(QStringLiteral("NullFieldMapController"));
    RaiseShape(QStringLiteral("NewFieldMapController"), options);
}

// For NewSession's step NewDestSetOptions the text starts
// "TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: ", followed by the
// description of the type options.
QString TConvertSessionObjectFactory::ShapeErrorText(const QString& operation, const TConvertTypeOptions& options) {
    return ClassPrefix + operation + QStringLiteral(" Error ConvertTypeOptions: ") + options.Describe();
}

// One source shows the package registered for its own type. Sets share a general package, told the
// base type and, through the set type, whether the outputs are one or many.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceAreaUIPackage(
    const TConvertTypeOptions& options) const {
    if (options.Is1To1())
        return NewSourceUIPackage(options.SourceType);
    if (options.IsNTo1() || options.IsNToN())
        return NewWindowObject(QStringLiteral("NItemSourceSetUIPackage"), SetBaseType(options.SourceType),
                               options.IsNToN() ? NToN : NTo1);
    RaiseShape(QStringLiteral("NewSourceAreaUIPackage"), options);
}

// Many to one goes with one to one here, since the destination area depends only on the number of
// outputs. The source area draws the line differently.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestAreaUIPackage(const TConvertTypeOptions& options) const {
    if (options.Is1To1() || options.IsNTo1())
        return NewDestUIPackage(options.DestType);
    if (options.IsNToN())
        return NewWindowObject(QStringLiteral("NItemDestSetUIPackage"), SetBaseType(options.DestType));
    RaiseShape(QStringLiteral("NewDestAreaUIPackage"), options);
}

// Must split the shapes as NewSourceAreaUIPackage does, so that the controller fits the package it
// is used with.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetController(
    const TConvertTypeOptions& options) const {
    if (options.Is1To1())
        return NewWindowObject(QStringLiteral("1ItemSourceSetController"), options.SourceType);
    if (options.IsNTo1() || options.IsNToN())
        return NewWindowObject(QStringLiteral("NItemSourceSetController"), SetBaseType(options.SourceType),
                               options.IsNToN() ? NToN : NTo1);
    RaiseShape(QStringLiteral("NewSourceSetController"), options);
}

// Groups the shapes by number of outputs, like NewDestAreaUIPackage, and passes the base type only
// for a set.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetController(const TConvertTypeOptions& options) const {
    if (options.Is1To1() || options.IsNTo1())
        return NewWindowObject(QStringLiteral("1ItemDestSetController"), options.DestType);
    if (options.IsNToN())
        return NewWindowObject(QStringLiteral("NItemDestSetController"), SetBaseType(options.DestType));
    RaiseShape(QStringLiteral("NewDestSetController"), options);
}

// The execute package depends on the number of sources: many to one and many to many both run
// several items and share a class. NewExcuteController splits the shapes the same way.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExecuteUIPackage(const TConvertTypeOptions& options) const {
    if (options.Is1To1())
        return NewWindowObject(QStringLiteral("ConvertExecuteUIPackage"));
    if (options.IsNTo1() || options.IsNToN())
        return NewWindowObject(QStringLiteral("NItemConvertExecuteUIPackage"));
    RaiseShape(QStringLiteral("NewExecuteUIPackage"), options);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExcuteController(const TConvertTypeOptions& options) const {
    if (options.Is1To1())
        return NewWindowObject(QStringLiteral("ConvertSessionExecuteController"));
    if (options.IsNTo1() || options.IsNToN())
        return NewWindowObject(QStringLiteral("NItemConvertSessionExecuteController"));
    RaiseShape(QStringLiteral("NewExcuteController"), options);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapUIPackage(const TConvertTypeOptions& options) const {
    // One item needs no map: the null package binds nothing.
    if (options.Is1To1() || options.IsNTo1())
        return NewWindowObject(QStringLiteral("NullItemMapUIPackage"));
    if (options.IsNToN())
        return NewWindowObject(QStringLiteral("ItemMapUIPackage"));
    RaiseShape(QStringLiteral("NewItemMapUIPackage"), options);
}

// The many-to-many controller comes from a shape creator, which receives the whole type options
// and has no fallback by class name. The null controller is a window object and needs no options.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapController(const TConvertTypeOptions& options) const {
    if (options.Is1To1() || options.IsNTo1())
        return NewWindowObject(QStringLiteral("NullItemMapController"));
    if (options.IsNToN())
        return NewShapeObject(QStringLiteral("NToNItemMapController"), options);
    // A shape outside the three gives null here instead of an error, so the caller has to test the
    // result.
    return nullptr;
}

// Only the exact type "Table" has a grid preview. The test must agree with the one in
// NewPreviewController, or a grid package would meet a null controller.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewPreviewUIPackage(const QString& destType) const {
    return NewWindowObject(destType == QStringLiteral("Table") ? QStringLiteral("GridPreviewUIPackage")
                                                               : QStringLiteral("PartUIPackage"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewPreviewController(const QString& destType) const {
    return NewWindowObject(destType == QStringLiteral("Table") ? QStringLiteral("GridPreviewController")
                                                               : QStringLiteral("NullPreviewController"));
}

// Database set destinations get the plain part package, matching the null controller that
// NewFieldMapController makes for them. Other destination types get the real field map package.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapUIPackage(const QString& destType) const {
    return NewWindowObject(IsDatabaseSetDest(destType) ? QStringLiteral("PartUIPackage")
                                                       : QStringLiteral("FieldMapUIPackage"));
}
