/*
 * Holds one conversion as six options objects and takes it through construction, saving, loading,
 * run preparation and item selection. FModels owns the objects, and the typed pointers beside it
 * only point into it. AfterConstruction has to run before the sets, the item map, the row window
 * or the misc options are used, because it creates them. For a run, PrepareRun fixes the moment
 * for date macros, checks the files and fetches the source; ConfigOne then selects an item and
 * publishes its options through FItemSetup.
 */
#include "framework/model/UConvertSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/URunFiles.h"
#include "framework/core/UTimeUtil.h"
#include "framework/model/U1ItemDestSetOptions.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFileSourceOptions.h"
#include "framework/model/UFolderChoiceOptions.h"
#include "framework/model/UNItemDestSetOptions.h"
#include "framework/model/UNItemSourceSetOptions.h"
#include "framework/model/UNToNItemMapOptions.h"
#include "framework/model/USessionValues.h"
#include "framework/core/URttiUtil.h"
#include "framework/engine/UTargetLock.h"
#include "platform/USafeFile.h"

namespace {
const QString ConvertItemClass = QStringLiteral("UConvertItem.TConvertItem");

// An error that carries a system error number is reported by its reason; one with number 0 has
// just its message to show.
[[noreturn]] void RaiseCannotWrite(const QString& fileName, const EFileError& e) {
    throw Exception(QStringLiteral("Cannot write session file ") + fileName + QStringLiteral(": ") +
                    (e.Error() != 0 ? e.Reason() : e.Message()));
}

// A blank name stays empty instead of being resolved against the working directory, so an empty
// result means that no file is named.
QString Absolute(const QString& path) {
    return path.trimmed().isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

// "The destination <what> "<dest>" is <role> "<path>": choose another <what>."
[[noreturn]] void RaiseDestinationIs(const QString& what, const QString& dest, const QString& role,
                                     const QString& path) {
    throw Exception(QStringLiteral("The destination ") + what + QStringLiteral(" \"") + dest +
                    QStringLiteral("\" is ") + role + QStringLiteral(" \"") + path +
                    QStringLiteral("\": choose another ") + what + QStringLiteral("; nothing was written."));
}
}  // namespace

// The type options wait in FPendingTypeOptions until AfterConstruction moves them into FModels.
// FConvertTypeOptions points at the object itself, so that move leaves it valid.
TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> convertTypeOptions)
    : FPendingTypeOptions(std::move(convertTypeOptions)) {
    FConvertTypeOptions = FPendingTypeOptions.get();
}

TConvertSession::~TConvertSession() {
    // The global current pointer may refer to this session's type options, which are freed below;
    // it is cleared first so that it does not dangle.
    if (CurrentConvertTypeOptions() == FConvertTypeOptions)
        SetCurrentConvertTypeOptions(nullptr);
    FConvertItem.reset();
    // Later models refer to earlier ones: free them from the last.
    while (!FModels.empty())
        FModels.pop_back();
}

// Second phase of construction: the factory chooses the sets and the item map from the shape in
// the type options, so these are needed before anything else can be made.
void TConvertSession::AfterConstruction() {
    TConvertSessionObjectFactory& factory = ConvertFactory();
    std::unique_ptr<TConvertTypeOptions> typeOptions = std::move(FPendingTypeOptions);
    std::unique_ptr<TSourceSetOptions> sourceSet = factory.NewSourceSetOptions(*typeOptions);
    std::unique_ptr<TDestSetOptions> destSet = factory.NewDestSetOptions(*typeOptions);
    std::unique_ptr<TItemMapOptions> itemMap = factory.NewItemMapOptions(*typeOptions);
    auto rowsSelect = std::make_unique<TConvertRowsSelectOptions>();
    auto misc = std::make_unique<TConvertMiscOptions>();
    // The map keeps plain pointers to both sets, so the sets must outlive it. They do, because
    // they enter FModels before the map and the destructor frees from the back.
    itemMap->SetSourceSet(sourceSet.get());
    itemMap->SetDestSet(destSet.get());

    // The plain pointers are taken before the moves below, which leave the local unique_ptrs null.
    FSourceSetOptions = sourceSet.get();
    FDestSetOptions = destSet.get();
    FItemMapOptions = itemMap.get();
    FRowsSelectOptions = rowsSelect.get();
    FMiscOptions = misc.get();
    // The order of these calls is a rule: SaveModels, LoadModels and Equals go through FModels by
    // position, and the destructor relies on it as well.
    FModels.push_back(std::move(typeOptions));
    FModels.push_back(std::move(sourceSet));
    FModels.push_back(std::move(destSet));
    FModels.push_back(std::move(itemMap));
    FModels.push_back(std::move(rowsSelect));
    FModels.push_back(std::move(misc));

    if (TRttiUtil::IsRegistered(ConvertItemClass))
        FConvertItem = TRttiUtil::CreateObject(ConvertItemClass);
}

void TConvertSession::SaveToFile(const QString& fileName) {
    // Written into a copy beside the file, which then takes the file's place,
    // the file it replaces kept as ".bak". The recent-list entry follows only
    // a written copy; a failure leaves no file behind.
    const QFileInfo info(fileName);
    // Both live outside the try block, so the lock is still held while the base class runs at the
    // end. On a failure temp is destroyed before lock, so its cleanup also happens under the lock.
    TFileLock lock;
    TTempBeside temp;
    try {
        LockTargetFile(lock, info.absoluteFilePath());
        QByteArray old;
        if (info.isDir())
            throw EFileError(fileName, EISDIR, QString());
        if (info.exists()) {
            QFile file(fileName);
            // Cleared so that an older error number is not reported for this open. If the failed
            // open leaves it at 0, EIO stands in.
            errno = 0;
            if (!file.open(QIODevice::ReadOnly))
                throw EFileError(fileName, errno ? errno : EIO, file.errorString());
            old = file.readAll();
        }
        temp.Make(info.absoluteFilePath(), old);
        // The record must exist before SaveModels runs. It is applied to the copy afterwards,
        // while the real file is still untouched.
        TSessionKeyRecord written;
        SaveModels(temp.Name());
        written.RemoveReplaced(temp.Name());
        // The copy gets the mode of the file it replaces, or the usual mode of a new file.
        TakeModeOf(temp.Name(), info.absoluteFilePath());
        ReplaceFile(temp.Name(), info.absoluteFilePath(), true);
    } catch (const EFileError& e) {
        // Exceptions that are not an EFileError pass through with their own type and text.
        RaiseCannotWrite(fileName, e);
    }
    temp.Release();  // renamed away
    TTaskSession::SaveToFile(fileName);
}

// Compares the models pairwise by position, which works because AfterConstruction fills each
// session in the same order. A session of another class raises instead of counting as unequal.
bool TConvertSession::Equals(const TTaskSession& other) const {
    const auto* o = dynamic_cast<const TConvertSession*>(&other);
    if (!o)
        throw Exception(TRttiUtil::CastErrorText(QStringLiteral("TTaskSession"), StaticClassName(), other.ClassName()));
    if (Models().size() != o->Models().size())
        return false;
    for (size_t i = 0; i < Models().size(); ++i)
        if (!Models()[i]->Equals(*o->Models()[i]))
            return false;
    return true;
}

// An empty section name becomes "Convert" and stays set, so later saves and loads of this session
// use the same section.
void TConvertSession::SaveModels(const QString& fileName) {
    if (FSection.isEmpty())
        FSection = QStringLiteral("Convert");
    for (const auto& model : Models())
        model->SaveToFile(fileName, FSection);
}

void TConvertSession::LoadModels(const QString& fileName) {
    if (FSection.isEmpty())
        FSection = QStringLiteral("Convert");
    const bool quiet = TSideEffectFreeLoad::Active();
    // AfterLoad runs directly after a model's own load, when the models behind it in the list have
    // not been read yet; it can rely on the earlier ones only. A load without side effects skips
    // it.
    for (const auto& model : Models()) {
        model->LoadFromFile(fileName, FSection);
        if (!quiet)
            model->AfterLoad();
    }
    // Without a stored convert type the extension decides. For "job.old.abc" the suffix is "abc"
    // and the lookup gets ".abc"; an extension that is not registered leaves the type empty.
    if (FConvertTypeOptions->ConvertType.isEmpty()) {
        const QString suffix = QFileInfo(fileName).suffix();
        if (!suffix.isEmpty())
            FConvertTypeOptions->ConvertType = ConvertFactory().GetConvertTypeByExtension(QLatin1Char('.') + suffix);
    }
}

// A session that already has a file name is not blank, whatever it contains. Without one, it is
// blank when it has no items, no destination text or a single output without a name.
bool TConvertSession::IsBlank() const {
    if (!FFileName.isEmpty())
        return false;
    if (FItemMapOptions->ItemCount() == 0 || FDestSetOptions->GetDestText().trimmed().isEmpty())
        return true;
    // A single output whose name is still empty holds nothing worth saving.
    if (dynamic_cast<const T1ItemDestSetOptions*>(FDestSetOptions) && FDestSetOptions->DestOptions() &&
        FDestSetOptions->DestOptions()->GetItemName().isEmpty())
        return true;
    return false;
}

// Passes on just the type options, so the new session has the same kind of conversion but none of
// this one's sources, destinations, row window or misc settings.
std::unique_ptr<TTaskSession> TConvertSession::NewSameSession() const {
    return ConvertFactory().NewSession(TConvertTypeOptions::CloneFilled(*FConvertTypeOptions));
}

QString TConvertSession::GetItemDescription() const {
    return QStringLiteral("From : ") + FSourceSetOptions->GetShownSourceText() + QStringLiteral("\r\nTo : ") +
           FDestSetOptions->GetDestText();
}

// Selecting comes first, because the source and destination options read below belong to the
// selected item. The pointers in FItemSetup therefore describe item n until the next call.
void TConvertSession::ConfigOne(int n) {
    FItemMapOptions->SelectItem(n);
    LogModels();
    FItemSetup.IsMultiItem = ItemCount() > 1;
    FItemSetup.ConvertTypeOptions = FConvertTypeOptions;
    FItemSetup.SourceOptions = FSourceSetOptions->SourceOptions();
    FItemSetup.DestOptions = FDestSetOptions->DestOptions();
    FItemSetup.RowsSelectOptions = FRowsSelectOptions;
    FItemSetup.MiscOptions = FMiscOptions;
    // FRunMoment is invalid until PrepareRun has been called; the destination then keeps whatever
    // moment it has.
    if (auto* fileDest = dynamic_cast<TFileDestOptions*>(FItemSetup.DestOptions); fileDest && FRunMoment.isValid())
        fileDest->SetDateMacroMoment(FRunMoment);
    // Tested here for each item, because with several sources the selected source file changes
    // with n.
    const auto* fileSource = dynamic_cast<const TFileSourceOptions*>(FItemSetup.SourceOptions);
    if (fileSource && !FMiscOptions->LogFile.isEmpty() &&
        (FMiscOptions->LogFile == fileSource->GetSourceText() || FMiscOptions->LogFile == fileSource->GetFileName()))
        throw Exception(QStringLiteral("Log File can not set to Source Data File."));
}

int TConvertSession::ItemCount() const { return FItemMapOptions->ItemCount(); }

// A session without a file name or log file still gets its entries, with an empty path. PrepareRun
// leaves those out when it collects paths and ids.
QList<TRunFile> TConvertSession::RunFiles() const {
    QList<TRunFile> files = {{QStringLiteral("the session file"), Absolute(FFileName)},
                             {QStringLiteral("the log file"), Absolute(FMiscOptions->LogFile)}};
    return files + CurrentRunFiles();
}

// Before PrepareRun has set the moment, the current time is used, so two calls may then give
// different names.
QString TConvertSession::Expanded(const QString& name) const {
    return ExpandDateMacros(name, FRunMoment.isValid() ? FRunMoment : QDateTime::currentDateTime());
}

// A destination set for many items gives an empty result even when its current item is a file,
// because there is no single output to protect.
QString TConvertSession::DestFile() const {
    const auto* dest = dynamic_cast<const TFileDestOptions*>(FDestSetOptions->DestOptions());
    return dest && !dynamic_cast<const TNItemDestSetOptions*>(FDestSetOptions) ? Absolute(Expanded(dest->GetDestFile()))
                                                                               : QString();
}

// Goes from the general to the specific: the first text serves sources without folder options and
// maps of many to many. For a folder, the blank name, the scan error and the missing folder are
// tried in turn, and the filter is named last.
QString TConvertSession::NoItemText() const {
    const auto* folderSource = dynamic_cast<const TNItemSourceSetOptions*>(FSourceSetOptions);
    const auto* folder =
        folderSource ? dynamic_cast<const TFolderChoiceOptions*>(folderSource->ChoiceOptions()) : nullptr;
    if (!folder || dynamic_cast<const TNToNItemMapOptions*>(FItemMapOptions))
        return QStringLiteral(
            "No file selected: nothing was converted. Name the files to convert in SelectedFiles, "
            "or check that DataFolder and Filter find files.");
    const QString name = QStringLiteral("the folder \"") + Absolute(folder->DataFolder) + QLatin1Char('"');
    if (folder->DataFolder.trimmed().isEmpty())
        return QStringLiteral("No file to convert: DataFolder names no folder; nothing was converted.");
    if (const QString& why = folder->Scanner().FolderError; !why.isEmpty())
        return QStringLiteral("No file to convert: ") + name + QStringLiteral(" cannot be read: ") + why +
               QStringLiteral("; nothing was converted.");
    if (!QFileInfo(folder->DataFolder).isDir())
        return QStringLiteral("No file to convert: ") + name +
               QStringLiteral(" does not exist; nothing was converted.");
    return QStringLiteral("No file to convert: ") + name +
           (folder->Recursive ? QStringLiteral(" and its subfolders hold") : QStringLiteral(" holds")) +
           QStringLiteral(" no file that the Filter \"") + folder->Filter +
           QStringLiteral("\" takes; nothing was converted.");
}

void TConvertSession::PrepareRun() {
    // Set before DestFile is called, because its date macros are expanded at this moment.
    FRunMoment = QDateTime::currentDateTime();
    const QString destFile = DestFile();
    const auto* folderSource = dynamic_cast<const TNItemSourceSetOptions*>(FSourceSetOptions);
    const auto* folderDest = dynamic_cast<const TNItemDestSetOptions*>(FDestSetOptions);
    QList<TRunFile> kept = RunFiles();
    // A folder source has no single source file, so this stays null and the download steps below
    // are skipped.
    auto* fileSource = folderSource ? nullptr : dynamic_cast<TFileSourceOptions*>(FSourceSetOptions->SourceOptions());
    if (fileSource && fileSource->AwaitsDownload()) {
        // A value that fails every run fails it before anything is fetched.
        fileSource->CheckValuesBeforeDownload(FFileName);
        if (dynamic_cast<const T1ItemDestSetOptions*>(FDestSetOptions))
            if (const auto* fileDest = dynamic_cast<const TFileDestOptions*>(FDestSetOptions->DestOptions()))
                fileDest->CheckOutputValues(FFileName);
    }
    if (fileSource) {
        // The destination joins the list for this one call. It must not be added to kept, because
        // the loop below compares destFile with each entry there and would find the destination
        // itself.
        const TRunFile dest = {QStringLiteral("the destination file"), destFile};
        fileSource->CheckDownloadTarget(FFileName, kept + QList<TRunFile>{dest});
        kept.append({QStringLiteral("the source file"), Absolute(fileSource->GetFileName())});
    }
    for (const TRunFile& f : kept)
        if (SameFilePath(destFile, f.Path))
            RaiseDestinationIs(QStringLiteral("file"), destFile, f.Role, f.Path);
    // Only a run that passed every check fetches its source.
    if (fileSource)
        fileSource->DownloadForRun();
    if (!folderSource)
        return;
    const QString sourceFolder = Absolute(folderSource->ChoiceOptions()->GetFolder());
    QString destFolder;
    // When the outputs go to the source folder by choice, destFolder stays empty and the
    // comparison is skipped, as the two folders are then meant to be the same.
    if (folderDest && !folderDest->ContainOptions()->FolderFromSourceFolder()) {
        destFolder = Absolute(Expanded(folderDest->ContainOptions()->GetFolder()));
        if (SameFilePath(destFolder, sourceFolder))
            RaiseDestinationIs(QStringLiteral("folder"), destFolder, QStringLiteral("the source folder"), sourceFolder);
    }
    // Nothing the run writes is read as one of its sources, nor what runs
    // leave beside those files.
    QStringList written;
    for (const TRunFile& f : kept)
        if (!f.Path.isEmpty())
            written << f.Path;
    if (!destFile.isEmpty())
        written << destFile;
    std::vector<FileNameBytes::TFileId> ids;
    // Added after written was built, so the backup and the destination folder are passed on by
    // file id and not by path. The roles are empty because no message uses them any more.
    for (const QString& path : QStringList{destFile, destFile + QStringLiteral(".bak"), destFolder})
        kept.append({QString(), path});
    for (const TRunFile& f : kept)
        if (FileNameBytes::TFileId id; !f.Path.isEmpty() && FileNameBytes::IdOf(f.Path, id))
            ids.push_back(id);
    folderSource->ChoiceOptions()->LeaveOutRunFiles(ids, written);
}

// Before the first ConfigOne there is no item setup, so the destination set's current options are
// asked instead.
bool TConvertSession::NeedConvert() const {
    TDestOptions* dest = FItemSetup.DestOptions ? FItemSetup.DestOptions : FDestSetOptions->DestOptions();
    return dest->NeedConvert();
}

void TConvertSession::AfterConvertOne(int n) { FItemMapOptions->AfterConvertOne(n); }

QString TConvertSession::GetSourceItemName() const { return FSourceSetOptions->SourceOptions()->GetItemName(); }

QString TConvertSession::GetDestItemName() const { return FDestSetOptions->DestOptions()->GetItemName(); }

void TConvertSession::LogModels() const {
    for (const auto& model : Models())
        TLog::Global()->Debug(model->ToString());
}
