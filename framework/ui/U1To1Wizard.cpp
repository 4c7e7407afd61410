/*
 * Builds and drives the wizard that converts one source into one target. When the source is an
 * address, a Url page comes first and its Next handler passes the chosen file to the view;
 * otherwise the wizard begins at the source page. AddSourcePages creates the pages that BindParts
 * and ShowAfterLoad use later, and FillSteps lists the steps in page order. The Next handlers
 * return false to keep the user on the page.
 */
#include "framework/ui/U1To1Wizard.h"

#include "common/src/base/UException.h"
#include "framework/core/UFileUtil.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/USourceOptions.h"
#include "framework/model/USourceSetOptions.h"
#include "framework/ui/UConvertSessionViewConfiguration.h"
#include "framework/ui/UConvertUIPackage.h"
#include "framework/ui/UModal.h"
#include "framework/ui/UOpenUrlDlg.h"
#include "framework/ui/USourceSetController.h"
#include "framework/ui/UWizardFrame.h"

QString T1To1Wizard::PagesMissing(const TConvertTypeOptions& options) {
    if (!options.Is1To1())
        return QStringLiteral("The wizard for ") + options.Describe() +
               QStringLiteral(" is not the one-to-one wizard: conversions of many items have their own.");
    return WizardPagesMissing(options);
}

T1To1Wizard::T1To1Wizard(const TConvertTypeOptions& options) : TConvertWizard(options) {
    // The same check is open to callers as a static method, so they can ask for the reason without
    // catching an exception.
    const QString missing = PagesMissing(options);
    if (!missing.isEmpty())
        throw Exception(missing);
}

bool T1To1Wizard::IsUrl() const { return Type().SourceStoreType == QStringLiteral("Url"); }

void T1To1Wizard::AddSourcePages() {
    if (IsUrl()) {
        FUrlPage = new TOpenUrlDlg;
        FUrlPage->SourceType = Type().SourceType;
        AddPage(FUrlPage, [this] { return UrlNext(); });
        // The Back button is hidden on whichever page comes first: this one for an address, the
        // source page for a file.
        HideBackButton(FUrlPage);
    }
    FSourcePage = NewPage(Type().SourceType, QStringLiteral("Source"));
    // The index is kept because the Url page, when there is one, moves the source page back by one
    // from SourceIndex.
    FSourceIndex = AddPage(FSourcePage, [this] { return SourceNext(); });
    if (!IsUrl())
        HideBackButton(FSourcePage);
}

void T1To1Wizard::FillSteps() {
    if (IsUrl())
        AppendStep(QStringLiteral("Url"), QStringLiteral("Open Url"));
    AppendStep(QStringLiteral("Source"), IsUrl() ? QStringLiteral("Config Source") : QStringLiteral("Open Source"));
    AppendStep(QStringLiteral("Target"), QStringLiteral("Set Target"));
    AppendStep(QStringLiteral("Summary"), QStringLiteral("Summary"));
    AppendStep(QStringLiteral("Convert"), QStringLiteral("Convert Data"));
}

void T1To1Wizard::BindParts() {
    // Needs the source page that AddSourcePages made.
    FPackage->SourcePart()->Bind(FSourcePage);
    BindCommonParts(true);
}

bool T1To1Wizard::UrlNext() {
    try {
        if (!FUrlPage->CanGoNext())
            return false;
        TSourceOptions* source = FSession->SourceSetOptions()->SourceOptions();
        const QString file = FUrlPage->GetSaveToFile().trimmed();
        // Another file for pages that show a source: the source page reads it
        // and proposes its settings. The session's own file fetched anew, or
        // the pages of an opened session that waited for it: they read the
        // fetched file's columns and keep the session's settings.
        if (FView->PagesHoldSession() && FullPath(file) != FullPath(source->GetSourceParam(QStringLiteral("DataFile"))))
            FView->SourceSetController()->SetSourceFile(file);
        else
            FView->SourceFetched(file);
        // Stored last: if taking over the file throws, the session keeps its former address and
        // the user stays on the Url page.
        source->SetSourceParam(QStringLiteral("Url"), FUrlPage->GetUrl());
    } catch (const Exception& e) {
        ShowError(e);
        return false;
    }
    return true;
}

int T1To1Wizard::ShowAfterLoad() {
    if (!FUrlPage)
        return TConvertWizard::ShowAfterLoad();
    const TSourceOptions* source = FSession->SourceSetOptions()->SourceOptions();
    FUrlPage->SetUrl(source->GetSourceParam(QStringLiteral("Url")));
    FUrlPage->SetSaveToFile(FullPath(source->GetSourceParam(QStringLiteral("DataFile"))));
    // Page 0 is the Url page here, as AddSourcePages adds it before the source page.
    FFrame->ShowPage(0);
    return ExecModal(*FFrame);
}

bool T1To1Wizard::SourceNext() {
    if (!FView->SourceSetController()->Validate())
        return false;
    // Reached only once the source settings have passed validation.
    TellResets();
    return true;
}
