#include "framework/ui/UNItemWizards.h"

#include "common/src/base/UException.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UDestOptions.h"
#include "framework/model/UDestSetOptions.h"
#include "framework/model/UNItemSourceSetOptions.h"
#include "framework/model/USourceOptions.h"
#include "framework/model/USourceSetChoiceOptions.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UConvertSessionViewConfiguration.h"
#include "framework/ui/UConvertUIPackage.h"
#include "framework/ui/UItemMapController.h"
#include "framework/ui/UNItemSourceSetController.h"
#include "framework/ui/UPageAreas.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UWizardFrame.h"

TNItemWizard::TNItemWizard(const TConvertTypeOptions& options, QWidget* owner) : TConvertWizard(options, owner) {
    const QString missing = WizardPagesMissing(options);
    if (!missing.isEmpty())
        throw Exception(missing);
}

void TNItemWizard::AddSourcePages(const QString& firstFileStep, const QString& firstFileComment) {
    FSourceSetPage = NewPage(Type().SourceType, QStringLiteral("SourceSet"));
    FSourceSetIndex = FFrame->AddPage(QStringLiteral("Open Source"), QStringLiteral("Open Source Set"), FSourceSetPage);
    FFrame->SetBackVisible(FSourceSetIndex, false);
    FFrame->SetNextHandler(FSourceSetIndex, [this] { return SourceSetNext(); });
    const QString sourceType = Type().SourceType;
    FHasFirstFilePage = TConvertSessionObjectFactory::IsFileSourceType(
        sourceType.endsWith(QStringLiteral("Set")) ? sourceType.chopped(3) : sourceType);
    if (!FHasFirstFilePage)
        return;
    FFirstFilePage = NewPage(sourceType, QStringLiteral("SourceFirst"));
    FFirstFileIndex = FFrame->AddPage(firstFileStep, firstFileComment, FFirstFilePage);
    FFrame->SetNextHandler(FFirstFileIndex, [this] { return FirstFileNext(); });
}

void TNItemWizard::BindSourceParts() {
    auto* source = DeclaredCast<TNItemSourceSetUIPackage>(FPackage->SourcePart(), QStringLiteral("TPartUIPackage"));
    source->ChoicePart()->Bind(FSourceSetPage);
    if (source->SourcePart() && FFirstFilePage)
        source->SourcePart()->Bind(FFirstFilePage);
}

bool TNItemWizard::SourceSetNext() {
    auto* sourceSet =
        DeclaredCast<TNItemSourceSetController>(FView->SourceSetController(), QStringLiteral("TSourceSetController"));
    try {
        sourceSet->CommitChoice();
        if (!sourceSet->Validate())
            return false;
        // The per-file source options point at the folder's first file.
        TSourceSetOptions* set = FSession->SourceSetOptions();
        auto* nItems = DeclaredCast<TNItemSourceSetOptions>(set, QStringLiteral("TSourceSetOptions"));
        TSourceSetChoiceOptions* choice = nItems->ChoiceOptions();
        const int first = choice->IndexOfItem(choice->FileToItemName(choice->GetFirstFile()));
        if (first >= 0)
            choice->ConfigSourceOptions(*nItems->SourceOptions(), first);
        nItems->SourceOptions()->ReadSourceSample();
        sourceSet->SaveAndNotify();
    } catch (const Exception& e) {
        ShowError(e);
        return false;
    }
    TellResets();
    return true;
}

bool TNItemWizard::FirstFileNext() {
    if (!FView->SourceSetController()->Validate())
        return false;
    TellResets();
    return true;
}

TNTo1Wizard::TNTo1Wizard(const TConvertTypeOptions& options, QWidget* owner) : TNItemWizard(options, owner) {
    if (!Type().IsNTo1())
        throw Exception(QStringLiteral("The many-to-one wizard can not show ") + Type().Describe());
    // Every item writes into the one destination.
    FSession->DestSetOptions()->DestOptions()->InNTo1Run = true;
    AddSourcePages(QStringLiteral("Source Config"), QStringLiteral("Config Source"));
    AddTargetPage(QStringLiteral("Target"), QStringLiteral("Set Target"), QStringLiteral("Dest"), false);
    AddSummaryPage();
    AddConvertPage();
    MakePackage();
    BindSourceParts();
    BindCommonParts(true);
    MakeViewConfiguration();
}

TNToNWizard::TNToNWizard(const TConvertTypeOptions& options, QWidget* owner) : TNItemWizard(options, owner) {
    if (!Type().IsNToN())
        throw Exception(QStringLiteral("The many-to-many wizard can not show ") + Type().Describe());
    AddSourcePages(QStringLiteral("Config Source"), QStringLiteral("Config Source Set"));
    AddTargetPage(QStringLiteral("Target"), QStringLiteral("Set Target Set"), QStringLiteral("DestSet"), true);
    auto* mapPage = new TItemMapDlg;
    FMapIndex = FFrame->AddPage(QStringLiteral("Map"), QStringLiteral("Map Items"), mapPage);
    FFrame->SetNextHandler(FMapIndex, [this] { return ItemMapNext(); });
    AddSummaryPage();
    AddConvertPage();
    MakePackage();
    BindSourceParts();
    BindCommonParts(false);
    FPackage->ItemMapPart()->Bind(mapPage);
    DeclaredCast<TConvertExecuteUIPackage>(FPackage->ExecutePart(), QStringLiteral("TPartUIPackage"))
        ->SetViewButtonCaption();
    MakeViewConfiguration();
}

bool TNToNWizard::DestPageNext() { return DestPageValid(); }

bool TNToNWizard::ItemMapNext() {
    if (!FView->ItemMapController()->Validate())
        return false;
    ShowSummary();
    return true;
}
