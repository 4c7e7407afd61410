#include "framework/ui/U1To1Wizard.h"

#include "common/src/base/UException.h"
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

T1To1Wizard::T1To1Wizard(const TConvertTypeOptions& options, QWidget* owner) : TConvertWizard(options, owner) {
    const QString missing = PagesMissing(options);
    if (!missing.isEmpty())
        throw Exception(missing);
    const bool url = Type().SourceStoreType == QStringLiteral("Url");
    if (url) {
        FUrlPage = new TOpenUrlDlg;
        FUrlPage->SourceType = Type().SourceType;
        const int urlIndex = FFrame->AddPage(QStringLiteral("Url"), QStringLiteral("Open Url"), FUrlPage);
        FFrame->SetBackVisible(urlIndex, false);
        FFrame->SetNextHandler(urlIndex, [this] { return UrlNext(); });
    }
    QWidget* sourceArea = NewPage(Type().SourceType, QStringLiteral("Source"));
    FSourceIndex = FFrame->AddPage(QStringLiteral("Source"),
                                   url ? QStringLiteral("Config Source") : QStringLiteral("Open Source"), sourceArea);
    FFrame->SetBackVisible(FSourceIndex, url);
    FFrame->SetNextHandler(FSourceIndex, [this] { return SourceNext(); });
    AddTargetPage(QStringLiteral("Target"), QStringLiteral("Set Target"), QStringLiteral("Dest"), false);
    AddSummaryPage();
    AddConvertPage();

    MakePackage();
    FPackage->SourcePart()->Bind(sourceArea);
    BindCommonParts(true);
    MakeViewConfiguration();
}

bool T1To1Wizard::UrlNext() {
    try {
        if (!FUrlPage->CanGoNext())
            return false;
        FView->SourceSetController()->SetSourceFile(FUrlPage->GetSaveToFile());
        FSession->SourceSetOptions()->SourceOptions()->SetSourceParam(QStringLiteral("Url"), FUrlPage->GetUrl());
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
    FUrlPage->SetSaveToFile(source->GetSourceParam(QStringLiteral("DataFile")));
    FFrame->ShowPage(0);
    return ExecModal(*FFrame);
}

bool T1To1Wizard::SourceNext() {
    if (!FView->SourceSetController()->Validate())
        return false;
    TellResets();
    return true;
}
