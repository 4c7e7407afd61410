/*
 * Wizards that convert the files of a folder into one file or into a folder. The shared base adds
 * the folder page and, for file source types, a first-file page, then supplies matching steps and
 * part bindings. Leaving the folder page commits the choice, sets up the per-file options from the
 * first file and reads a sample, so the next page has data to show. The many-to-many wizard puts
 * an item map page between target and summary. Each Next handler returns false to keep the user on
 * the page.
 */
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

TNItemWizard::TNItemWizard(const TConvertTypeOptions& options) : TConvertWizard(options) {
    // A non-empty text names what is missing and becomes the exception, so no wizard is built for
    // a type whose pages can not be shown.
    const QString missing = WizardPagesMissing(options);
    if (!missing.isEmpty())
        throw Exception(missing);
}

void TNItemWizard::AddSourcePages() {
    FSourceSetPage = NewPage(Type().SourceType, QStringLiteral("SourceSet"));
    FSourceSetIndex = AddPage(FSourceSetPage, [this] { return SourceSetNext(); });
    HideBackButton(FSourceSetPage);
    // Has to run before the page is added: the flag set here also decides whether FillSourceSteps
    // lists the extra step.
    CheckFirstFilePage();
    if (!FHasFirstFilePage)
        return;
    FFirstFilePage = NewPage(Type().SourceType, QStringLiteral("SourceFirst"));
    FFirstFileIndex = AddPage(FFirstFilePage, [this] { return FirstFileNext(); });
}

void TNItemWizard::CheckFirstFilePage() {
    const QString sourceType = Type().SourceType;
    // A type such as "TextSet" is looked up as "Text", while a type without the ending is looked
    // up unchanged.
    FHasFirstFilePage = TConvertSessionObjectFactory::IsFileSourceType(
        sourceType.endsWith(QStringLiteral("Set")) ? sourceType.chopped(3) : sourceType);
}

// The steps have to follow the pages of AddSourcePages in number and order, so the first-file step
// depends on the same flag.
void TNItemWizard::FillSourceSteps(const QString& firstFileStep, const QString& firstFileComment) {
    AppendStep(QStringLiteral("Open Source"), QStringLiteral("Open Source Set"));
    if (FHasFirstFilePage)
        AppendStep(firstFileStep, firstFileComment);
}

void TNItemWizard::BindSourceParts() {
    auto* source = DeclaredCast<TNItemSourceSetUIPackage>(FPackage->SourcePart(), QStringLiteral("TPartUIPackage"));
    source->ChoicePart()->Bind(FSourceSetPage);
    // Needs both sides: the package has a source part just for file source types, and the page
    // exists only if AddSourcePages made it.
    if (source->SourcePart() && FFirstFilePage)
        source->SourcePart()->Bind(FFirstFilePage);
}

bool TNItemWizard::SourceSetNext() {
    auto* sourceSet =
        DeclaredCast<TNItemSourceSetController>(FView->SourceSetController(), QStringLiteral("TSourceSetController"));
    try {
        // Committed before validation, so that Validate and the first-file lookup below work on
        // the values now on the page.
        sourceSet->CommitChoice();
        if (!sourceSet->Validate())
            return false;
        // The per-file source options point at the folder's first file.
        TSourceSetOptions* set = FSession->SourceSetOptions();
        auto* nItems = DeclaredCast<TNItemSourceSetOptions>(set, QStringLiteral("TSourceSetOptions"));
        TSourceSetChoiceOptions* choice = nItems->ChoiceOptions();
        const int first = choice->IndexOfItem(choice->FileToItemName(choice->GetFirstFile()));
        // A negative index means that the first file is not among the items; the source options
        // then keep their present settings.
        if (first >= 0)
            choice->ConfigSourceOptions(*nItems->SourceOptions(), first);
        // Comes after the options point at the first file, since the sample is read through them.
        nItems->SourceOptions()->ReadSourceSample();
        sourceSet->SaveAndNotify();
    } catch (const Exception& e) {
        // A failure in committing, configuring or sampling is shown, and the user stays on the
        // page to change the choice.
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

TNTo1Wizard::TNTo1Wizard(const TConvertTypeOptions& options) : TNItemWizard(options) {
    // Checked after the base constructor, so an error about missing pages comes first.
    if (!Type().IsNTo1())
        throw Exception(QStringLiteral("The many-to-one wizard can not show ") + Type().Describe());
}

void TNTo1Wizard::FillSteps() {
    FillSourceSteps(QStringLiteral("Source Config"), QStringLiteral("Config Source"));
    AppendStep(QStringLiteral("Target"), QStringLiteral("Set Target"));
    AppendStep(QStringLiteral("Summary"), QStringLiteral("Summary"));
    AppendStep(QStringLiteral("Convert"), QStringLiteral("Convert Data"));
}

void TNTo1Wizard::BindParts() {
    BindSourceParts();
    BindCommonParts(true);
}

// Set once the session and its options exist, which is after the constructor has ended.
void TNTo1Wizard::AfterSessionCreated() { FSession->DestSetOptions()->DestOptions()->InNTo1Run = true; }

TNToNWizard::TNToNWizard(const TConvertTypeOptions& options) : TNItemWizard(options) {
    if (!Type().IsNToN())
        throw Exception(QStringLiteral("The many-to-many wizard can not show ") + Type().Describe());
}

void TNToNWizard::AddMiddlePages() {
    FMapPage = new TItemMapDlg;
    FMapIndex = AddPage(FMapPage, [this] { return ItemMapNext(); });
}

void TNToNWizard::FillSteps() {
    FillSourceSteps(QStringLiteral("Config Source"), QStringLiteral("Config Source Set"));
    AppendStep(QStringLiteral("Target"), QStringLiteral("Set Target Set"));
    AppendStep(QStringLiteral("Map"), QStringLiteral("Map Items"));
    AppendStep(QStringLiteral("Summary"), QStringLiteral("Summary"));
    AppendStep(QStringLiteral("Convert"), QStringLiteral("Convert Data"));
}

void TNToNWizard::BindParts() {
    BindSourceParts();
    BindCommonParts(false);
    FPackage->ItemMapPart()->Bind(FMapPage);
    DeclaredCast<TConvertExecuteUIPackage>(FPackage->ExecutePart(), QStringLiteral("TPartUIPackage"))
        ->SetViewButtonCaption();
}

// Only validates: the summary waits for ItemMapNext, because the map page still lies between the
// target and the summary.
bool TNToNWizard::DestPageNext() { return DestPageValid(); }

bool TNToNWizard::ItemMapNext() {
    if (!FView->ItemMapController()->Validate())
        return false;
    // Filled after the map has passed validation, so the summary reflects the mapping the user
    // confirmed.
    ShowSummary();
    return true;
}
