/*
 * Builds the page controllers of one conversion session, connects them and routes the wizard's
 * calls to the one that does the work. The constructor makes the controllers, registers them with
 * the mapper, gives them their parts of the session and then initialises them on the page bundles.
 * Later changes travel from the source set to the destination set, the maps and the preview, while
 * loading, saving and closing go through the agent or the mapper. Session and package are plain
 * pointers, so the owner must keep both alive while this object is used.
 */
#include "framework/ui/UConvertSessionViewConfiguration.h"

#include "framework/core/UFileUtil.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/USourceOptions.h"
#include "framework/model/USourceSetOptions.h"
#include "framework/ui/UConvertMiscController.h"
#include "framework/ui/UConvertRowsSelectController.h"
#include "framework/ui/UConvertSessionExecuteController.h"
#include "framework/ui/UConvertSessionFormMapper.h"
#include "framework/ui/UConvertUIPackage.h"
#include "framework/ui/UDestSetController.h"
#include "framework/ui/UFieldMapController.h"
#include "framework/ui/UGridPreviewController.h"
#include "framework/ui/UItemMapController.h"
#include "framework/ui/UPreviewController.h"
#include "framework/ui/USourceSetController.h"

namespace {

// The list takes ownership, and the typed pointer returned stays valid until FControllers is
// cleared, since growing the vector moves only the unique_ptrs. The pointer is read before the
// move, which leaves the argument null.
template <class T>
T* Add(std::vector<std::unique_ptr<TDataConvertController>>& list, std::unique_ptr<T> controller) {
    T* raw = controller.get();
    list.push_back(std::move(controller));
    return raw;
}

}  // namespace

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession* session, TConvertUIPackage* package)
    : FSession(session), FPackage(package), FMapper(std::make_unique<TConvertSessionFormMapper>()),
      FAgent(std::make_unique<TConvertSessionSaveLoadAgent>(FMapper.get())) {
    const TConvertTypeOptions& type = *session->ConvertTypeOptions();
    const TConvertSessionObjectFactory& factory = ConvertFactory();
    // The order of the Add calls is the order in which the mapper later loads, saves and validates
    // the pages: with an invalid source set, ValidateAll stops before it asks the destination set.
    FSourceSet = Add(FControllers, TRttiUtil::CheckedCast<TSourceSetController>(factory.NewSourceSetController(type)));
    FSourceSet->OnChange = [this](QObject* sender) { SourceSetChanged(sender); };
    FDestSet = Add(FControllers, TRttiUtil::CheckedCast<TDestSetController>(factory.NewDestSetController(type)));
    FDestSet->OnChange = [this](QObject* sender) { DestSetChanged(sender); };
    FItemMap = Add(FControllers, TRttiUtil::CheckedCast<TItemMapController>(factory.NewItemMapController(type)));
    FFieldMap = Add(FControllers, TRttiUtil::CheckedCast<TFieldMapController>(factory.NewFieldMapController(type)));
    FFieldMap->OnChange = [this](QObject* sender) { FieldMapChanged(sender); };
    FPreview =
        Add(FControllers, TRttiUtil::CheckedCast<TPreviewController>(factory.NewPreviewController(type.DestType)));
    FRowsSelect = Add(FControllers, std::make_unique<TConvertRowsSelectController>());
    FExecute =
        Add(FControllers, TRttiUtil::CheckedCast<TConvertSessionExecuteController>(factory.NewExcuteController(type)));
    FMisc = Add(FControllers, std::make_unique<TConvertMiscController>());
    for (const auto& controller : FControllers)
        FMapper->AddController(controller.get());

    // The change handlers reach other controllers through the members, so options are set only
    // once all eight exist.
    FAgent->SetSession(session);
    FSourceSet->SetOptions(session->SourceSetOptions());
    FDestSet->SetOptions(session->DestSetOptions());
    FDestSet->SetSourceSetOptions(session->SourceSetOptions());
    FItemMap->SetOptions(session->ItemMapOptions());
    FFieldMap->SetSourceOptions(session->SourceSetOptions()->SourceOptions());
    FFieldMap->SetDestOptions(session->DestSetOptions()->DestOptions());
    FPreview->SetSourceOptions(session->SourceSetOptions()->SourceOptions());
    FPreview->SetDestOptions(session->DestSetOptions()->DestOptions());
    FRowsSelect->SetOptions(session->RowsSelectOptions());
    FExecute->SetSession(session);
    FMisc->SetOptions(session->MiscOptions());

    // Init follows the options, and the bundle's parts must be bound to their pages by now;
    // TConvertWizard calls BindParts before it makes this object.
    FSourceSet->Init(package->SourcePart());
    FDestSet->Init(package->DestPart());
    FItemMap->Init(package->ItemMapPart());
    FFieldMap->Init(package->FieldMapPart());
    FPreview->Init(package->PreviewPart());
    FRowsSelect->Init(package->RowsSelectPart());
    FExecute->Init(package->ExecutePart());
    FMisc->Init(package->MiscPart());
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() {
    // The mapper's list points at the controllers without owning them, so it goes before they are
    // freed.
    FMapper.reset();
    FAgent.reset();
    FControllers.clear();
}

void TConvertSessionViewConfiguration::SourceSetChanged(QObject* sender) {
    FDestSet->SourceSetChanged(sender);
    FItemMap->SourceSetChanged(sender);
    FFieldMap->SourceSetChanged(sender);
    FPreview->SourceChanged();
}

void TConvertSessionViewConfiguration::DestSetChanged(QObject* sender) {
    FItemMap->DestSetChanged(sender);
    FFieldMap->DestSetChanged(sender);
}

void TConvertSessionViewConfiguration::FieldMapChanged(QObject*) { FPreview->FieldMapChanged(); }

void TConvertSessionViewConfiguration::LoadSession(const QString& fileName, bool pages) {
    FAgent->Load(fileName, pages);
}

bool TConvertSessionViewConfiguration::PagesHoldSession() const { return FAgent->PagesHoldSession(); }

void TConvertSessionViewConfiguration::SourceFetched(const QString& fileName) {
    // Pages that show the session are saved first, or ShowSession below would put the older
    // session values over the user's edits. Pages still waiting hold nothing of it and are
    // skipped.
    if (FAgent->PagesHoldSession())
        FMapper->SaveToSession();
    TSourceOptions* source = FSession->SourceSetOptions()->SourceOptions();
    // An empty name, as after a run, keeps the present data file; so does another spelling of it
    // for which FullPath gives the same result.
    if (!fileName.trimmed().isEmpty() &&
        FullPath(fileName) != FullPath(source->GetSourceParam(QStringLiteral("DataFile"))))
        source->SetDataSource(fileName);
    // Read even when the name is unchanged, because the file behind it may have new columns; the
    // pages are filled only after this.
    source->ReadSourceSample();
    FAgent->ShowSession();
}
void TConvertSessionViewConfiguration::LoadFromSession() { FMapper->LoadFromSession(); }
void TConvertSessionViewConfiguration::SaveToSession() { FMapper->SaveToSession(); }
bool TConvertSessionViewConfiguration::Save() { return FAgent->Save(); }
bool TConvertSessionViewConfiguration::CloseQuery() { return FAgent->CloseQuery(); }
bool TConvertSessionViewConfiguration::Run() { return FExecute->Run(); }
void TConvertSessionViewConfiguration::Stop() { FExecute->Stop(); }
bool TConvertSessionViewConfiguration::IsRunning() const { return FExecute->IsRunning(); }
void TConvertSessionViewConfiguration::ViewOutput() { FDestSet->ViewOutput(); }
bool TConvertSessionViewConfiguration::ValidateAll() { return FMapper->ValidateAll(); }
void TConvertSessionViewConfiguration::SetSessionManager(TSessionManager* manager) {
    FAgent->SetSessionManager(manager);
}
