#include "framework/model/UConvertSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "framework/core/ULog.h"
#include "framework/model/U1ItemDestSetOptions.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UFileSourceOptions.h"
#include "framework/core/URttiUtil.h"
#include "framework/engine/UTargetLock.h"
#include "platform/USafeFile.h"

namespace {
const QString ConvertItemClass = QStringLiteral("UConvertItem.TConvertItem");

[[noreturn]] void RaiseCannotWrite(const QString& fileName, const EFileError& e) {
    throw Exception(QStringLiteral("Cannot write session file ") + fileName + QStringLiteral(": ") +
                    (e.Error() != 0 ? e.Reason() : e.Message()));
}
}  // namespace

TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> convertTypeOptions)
    : FPendingTypeOptions(std::move(convertTypeOptions)) {
    FConvertTypeOptions = FPendingTypeOptions.get();
}

TConvertSession::~TConvertSession() {
    if (CurrentConvertTypeOptions() == FConvertTypeOptions)
        SetCurrentConvertTypeOptions(nullptr);
    FConvertItem.reset();
    // Later models refer to earlier ones: free them from the last.
    while (!FModels.empty())
        FModels.pop_back();
}

void TConvertSession::AfterConstruction() {
    TConvertSessionObjectFactory& factory = ConvertFactory();
    std::unique_ptr<TConvertTypeOptions> typeOptions = std::move(FPendingTypeOptions);
    std::unique_ptr<TSourceSetOptions> sourceSet = factory.NewSourceSetOptions(*typeOptions);
    std::unique_ptr<TDestSetOptions> destSet = factory.NewDestSetOptions(*typeOptions);
    std::unique_ptr<TItemMapOptions> itemMap = factory.NewItemMapOptions(*typeOptions);
    auto rowsSelect = std::make_unique<TConvertRowsSelectOptions>();
    auto misc = std::make_unique<TConvertMiscOptions>();
    itemMap->SetSourceSet(sourceSet.get());
    itemMap->SetDestSet(destSet.get());

    FSourceSetOptions = sourceSet.get();
    FDestSetOptions = destSet.get();
    FItemMapOptions = itemMap.get();
    FRowsSelectOptions = rowsSelect.get();
    FMiscOptions = misc.get();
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
    TFileLock lock;
    struct TTemp {
        QString Name;
        ~TTemp() {
            if (!Name.isEmpty())
                QFile::remove(Name);
        }
    } temp;
    try {
        LockTargetFile(lock, info.absoluteFilePath());
        QByteArray old;
        if (info.isDir())
            throw EFileError(fileName, EISDIR, QString());
        if (info.exists()) {
            QFile file(fileName);
            errno = 0;
            if (!file.open(QIODevice::ReadOnly))
                throw EFileError(fileName, errno ? errno : EIO, file.errorString());
            old = file.readAll();
        }
        temp.Name = WriteTempBeside(info.absoluteFilePath(), old);
        SaveModels(temp.Name);
        // The copy gets the mode of the file it replaces, or the usual mode of a new file.
        TakeModeOf(temp.Name, info.absoluteFilePath());
        ReplaceFile(temp.Name, info.absoluteFilePath(), true);
    } catch (const EFileError& e) {
        RaiseCannotWrite(fileName, e);
    }
    temp.Name.clear();  // renamed away
    TTaskSession::SaveToFile(fileName);
}

bool TConvertSession::Equals(const TTaskSession& other) const {
    const auto* o = dynamic_cast<const TConvertSession*>(&other);
    if (!o)
        throw Exception(TRttiUtil::CastErrorText(QStringLiteral("TTaskSession"), StaticClassName(), other.ClassName()));
    if (FModels.size() != o->FModels.size())
        return false;
    for (size_t i = 0; i < FModels.size(); ++i)
        if (!FModels[i]->Equals(*o->FModels[i]))
            return false;
    return true;
}

void TConvertSession::SaveModels(const QString& fileName) {
    if (FSection.isEmpty())
        FSection = QStringLiteral("Convert");
    for (const auto& model : FModels)
        model->SaveToFile(fileName, FSection);
}

void TConvertSession::LoadModels(const QString& fileName) {
    if (FSection.isEmpty())
        FSection = QStringLiteral("Convert");
    const bool quiet = TSideEffectFreeLoad::Active();
    for (const auto& model : FModels) {
        model->LoadFromFile(fileName, FSection);
        if (!quiet)
            model->AfterLoad();
    }
    if (FConvertTypeOptions->ConvertType.isEmpty()) {
        const QString suffix = QFileInfo(fileName).suffix();
        if (!suffix.isEmpty())
            FConvertTypeOptions->ConvertType = ConvertFactory().GetConvertTypeByExtension(QLatin1Char('.') + suffix);
    }
}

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

std::unique_ptr<TTaskSession> TConvertSession::NewSameSession() const {
    return ConvertFactory().NewSession(TConvertTypeOptions::CloneFilled(*FConvertTypeOptions));
}

QString TConvertSession::GetItemDescription() const {
    return QStringLiteral("From : ") + FSourceSetOptions->GetSourceText() + QStringLiteral("\r\nTo : ") +
           FDestSetOptions->GetDestText();
}

void TConvertSession::ConfigOne(int n) {
    FItemMapOptions->SelectItem(n);
    LogModels();
    FItemSetup.IsMultiItem = ItemCount() > 1;
    FItemSetup.ConvertTypeOptions = FConvertTypeOptions;
    FItemSetup.SourceOptions = FSourceSetOptions->SourceOptions();
    FItemSetup.DestOptions = FDestSetOptions->DestOptions();
    FItemSetup.RowsSelectOptions = FRowsSelectOptions;
    FItemSetup.MiscOptions = FMiscOptions;
    const auto* fileSource = dynamic_cast<const TFileSourceOptions*>(FItemSetup.SourceOptions);
    if (fileSource && !FMiscOptions->LogFile.isEmpty() && FMiscOptions->LogFile == fileSource->GetSourceText())
        throw Exception(QStringLiteral("Log File can not set to Source Data File."));
}

int TConvertSession::ItemCount() const { return FItemMapOptions->ItemCount(); }

bool TConvertSession::NeedConvert() const {
    TDestOptions* dest = FItemSetup.DestOptions ? FItemSetup.DestOptions : FDestSetOptions->DestOptions();
    return dest->NeedConvert();
}

void TConvertSession::AfterConvertOne(int n) { FItemMapOptions->AfterConvertOne(n); }

QString TConvertSession::GetSourceItemName() const { return FSourceSetOptions->SourceOptions()->GetItemName(); }

QString TConvertSession::GetDestItemName() const { return FDestSetOptions->DestOptions()->GetItemName(); }

void TConvertSession::LogModels() const {
    for (const auto& model : FModels)
        TLog::Global()->Debug(model->ToString());
}
