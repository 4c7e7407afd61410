#include "framework/ui/UConvertSessionViewConfiguration.h"

#include "common/src/base/UException.h"
#include "framework/model/UConvertSession.h"
#include "framework/ui/U1ItemDestSetController.h"
#include "framework/ui/U1ItemSourceSetController.h"
#include "framework/ui/UConvertMiscController.h"
#include "framework/ui/UConvertRowsSelectController.h"
#include "framework/ui/UConvertSessionExecuteController.h"
#include "framework/ui/UConvertSessionFormMapper.h"
#include "framework/ui/UConvertUIPackage.h"
#include "framework/ui/UFileColumnMapController.h"
#include "framework/ui/UGridPreviewController.h"
#include "framework/ui/UItemMapController.h"
#include "framework/ui/UNItemConvertSessionExecuteController.h"
#include "framework/ui/UNItemDestSetController.h"
#include "framework/ui/UNItemSourceSetController.h"
#include "framework/ui/UNToNItemMapController.h"

namespace {

QString BaseType(const QString& type) { return type.endsWith(QStringLiteral("Set")) ? type.chopped(3) : type; }

template <class T>
T* Add(std::vector<std::unique_ptr<TDataConvertController>>& list, std::unique_ptr<T> controller) {
    T* raw = controller.get();
    list.push_back(std::move(controller));
    return raw;
}

}  // namespace

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession* session,
                                                                   TConvertUIPackage* package)
    : FSession(session),
      FPackage(package),
      FMapper(std::make_unique<TConvertSessionFormMapper>()),
      FAgent(std::make_unique<TConvertSessionSaveLoadAgent>(FMapper.get())) {
    const TConvertTypeOptions& type = *session->ConvertTypeOptions();
    const bool nToN = type.IsNToN();
    if (!type.Is1To1() && !type.IsNTo1() && !nToN)
        throw Exception(QStringLiteral("No pages for the conversion ") + type.Describe());

    std::unique_ptr<TSourceSetController> sourceSet;
    if (type.Is1To1())
        sourceSet = std::make_unique<T1ItemSourceSetController>(type.SourceType);
    else
        sourceSet = std::make_unique<TNItemSourceSetController>(
            BaseType(type.SourceType), nToN ? QStringLiteral("SetTypeNToN") : QStringLiteral("SetTypeNTo1"));
    sourceSet->AfterConstruction();
    FSourceSet = Add(FControllers, std::move(sourceSet));
    FSourceSet->OnChange = [this](QObject* sender) { SourceSetChanged(sender); };
    std::unique_ptr<TDestSetController> destSet;
    if (nToN)
        destSet = std::make_unique<TNItemDestSetController>(BaseType(type.DestType));
    else
        destSet = std::make_unique<T1ItemDestSetController>(type.DestType);
    destSet->AfterConstruction();
    FDestSet = Add(FControllers, std::move(destSet));
    FDestSet->OnChange = [this](QObject* sender) { DestSetChanged(sender); };
    if (nToN) {
        auto itemMap = std::make_unique<TNToNItemMapController>();
        itemMap->AfterConstruction();
        FItemMap = Add(FControllers, std::move(itemMap));
    } else {
        FItemMap = Add(FControllers, std::make_unique<TNullItemMapController>());
    }
    FFieldMap = Add(FControllers, std::make_unique<TFileColumnMapController>());
    FFieldMap->OnChange = [this](QObject* sender) { FieldMapChanged(sender); };
    if (type.DestType == QStringLiteral("Table"))
        FPreview = Add(FControllers, std::make_unique<TGridPreviewController>());
    else
        FPreview = Add(FControllers, std::make_unique<TNullPreviewController>());
    FRowsSelect = Add(FControllers, std::make_unique<TConvertRowsSelectController>());
    if (type.Is1To1())
        FExecute = Add(FControllers, std::make_unique<TConvertSessionExecuteController>());
    else
        FExecute = Add(FControllers, std::make_unique<TNItemConvertSessionExecuteController>());
    FMisc = Add(FControllers, std::make_unique<TConvertMiscController>());
    for (const auto& controller : FControllers)
        FMapper->AddController(controller.get());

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

void TConvertSessionViewConfiguration::LoadSession(const QString& fileName) { FAgent->Load(fileName); }
void TConvertSessionViewConfiguration::LoadFromSession() { FMapper->LoadFromSession(); }
void TConvertSessionViewConfiguration::SaveToSession() { FMapper->SaveToSession(); }
bool TConvertSessionViewConfiguration::Save() { return FAgent->Save(); }
bool TConvertSessionViewConfiguration::CloseQuery() { return FAgent->CloseQuery(); }
bool TConvertSessionViewConfiguration::Run() { return FExecute->Run(); }
void TConvertSessionViewConfiguration::Stop() { FExecute->Stop(); }
bool TConvertSessionViewConfiguration::IsRunning() const { return FExecute->IsRunning(); }
void TConvertSessionViewConfiguration::ViewOutput() { FDestSet->ViewOutput(); }
bool TConvertSessionViewConfiguration::ValidateAll() { return FMapper->ValidateAll(); }
void TConvertSessionViewConfiguration::SetSessionManager(TSessionManager* manager) { FAgent->SetSessionManager(manager); }
