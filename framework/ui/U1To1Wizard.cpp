#include "framework/ui/U1To1Wizard.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/src/base/UException.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/UConvertPage.h"
#include "framework/ui/UConvertSessionViewConfiguration.h"
#include "framework/ui/UConvertUIPackage.h"
#include "framework/ui/UDataConvertController.h"
#include "framework/ui/UDestSetController.h"
#include "framework/ui/UFieldMapController.h"
#include "framework/ui/UItemMapController.h"
#include "framework/ui/UModal.h"
#include "framework/ui/UPageAreas.h"
#include "framework/ui/USourceSetController.h"
#include "framework/ui/UUiServices.h"
#include "framework/ui/UWizardFrame.h"

namespace {

const QStringList& TextTypes() {
    static const QStringList types = {QStringLiteral("Txt"), QStringLiteral("Csv"), QStringLiteral("Tsv")};
    return types;
}

QWidget* NewSourceArea(const QString& type) {
    if (TextTypes().contains(type))
        return new TTxtSourcePageArea;
    if (type == QStringLiteral("Ini"))
        return new TIniSourcePageArea;
    return nullptr;
}

bool HasDestArea(const QString& type) { return TextTypes().contains(type); }

// A page of stacked areas.
QWidget* Column(std::initializer_list<QWidget*> areas, int stretchIndex) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (QWidget* area : areas)
        layout->addWidget(area, i++ == stretchIndex ? 1 : 0);
    return page;
}

void ShowError(QWidget* parent, const Exception& e) {
    UiServices().ShowMessage(parent, TUiServices::TMessageKind::Error, e.Message());
}

}  // namespace

QString T1To1Wizard::PagesMissing(const TConvertTypeOptions& options) {
    if (!options.Is1To1())
        return QStringLiteral("The wizard for ") + options.Describe() +
               QStringLiteral(" is not available yet: conversions of many items have no pages.");
    if (options.SourceStoreType == QStringLiteral("Url"))
        return QStringLiteral("The wizard for ") + options.Describe() +
               QStringLiteral(" is not available yet: downloaded sources have no pages.");
    if (!TextTypes().contains(options.SourceType) && options.SourceType != QStringLiteral("Ini"))
        return QStringLiteral("The source type ") + options.SourceType +
               QStringLiteral(" has no wizard pages yet; its sessions run from the command line.");
    if (!HasDestArea(options.DestType))
        return QStringLiteral("The destination type ") + options.DestType +
               QStringLiteral(" has no wizard pages yet; its sessions run from the command line.");
    return {};
}

T1To1Wizard::T1To1Wizard(const TConvertTypeOptions& options, QWidget* owner) {
    const QString missing = PagesMissing(options);
    if (!missing.isEmpty())
        throw Exception(missing);
    FSession = ConvertFactory().NewSession(TConvertTypeOptions::CloneFilled(options));
    TConvertTypeOptions* type = FSession->ConvertTypeOptions();
    SetCurrentConvertTypeOptions(type);

    FFrame = std::make_unique<TWizardFrame>(owner);
    QWidget* sourceArea = NewSourceArea(type->SourceType);
    const QString ext = type->DestType.toLower();
    auto* destArea = new TTxtDestPageArea(nullptr, ext);
    auto* fieldMapArea = new TFieldMapPageArea;
    auto* summaryLabel = new QLabel(QStringLiteral("Summary"));
    summaryLabel->setObjectName(QStringLiteral("lbl1"));
    FSummary = new QPlainTextEdit;
    FSummary->setObjectName(QStringLiteral("memSummary"));
    FSummary->setReadOnly(true);
    auto* rowsArea = new TRowsSelectPageArea;
    auto* miscArea = new TMiscPageArea;
    FConvertPage = new TConvertPage(false);

    FFrame->AddPage(QStringLiteral("Source"), QStringLiteral("Open Source"), sourceArea);
    FFrame->AddPage(QStringLiteral("Target"), QStringLiteral("Set Target"), Column({destArea, fieldMapArea}, 1));
    QWidget* summaryPage = Column({summaryLabel, FSummary, rowsArea, miscArea}, 1);
    FFrame->AddPage(QStringLiteral("Summary"), QStringLiteral("Summary"), summaryPage);
    FFrame->AddPage(QStringLiteral("Convert"), QStringLiteral("Convert Data"), FConvertPage);
    FFrame->SetBackVisible(SourceIndex, false);
    FFrame->SetOwnButtons(ConvertIndex, true);

    FPackage = std::make_unique<TConvertUIPackage>(type);
    FPackage->AfterConstruction();
    FPackage->SourcePart()->Bind(sourceArea);
    FPackage->DestPart()->Bind(destArea);
    FPackage->FieldMapPart()->Bind(fieldMapArea);
    FPackage->PreviewPart()->Bind(summaryPage);
    FPackage->RowsSelectPart()->Bind(rowsArea);
    FPackage->MiscPart()->Bind(miscArea);
    FPackage->ExecutePart()->Bind(FConvertPage);
    FView = std::make_unique<TConvertSessionViewConfiguration>(FSession.get(), FPackage.get());

    FFrame->SetNextHandler(SourceIndex, [this] { return SourceNext(); });
    FFrame->SetNextHandler(TargetIndex, [this] { return DestPageNext(); });
    FFrame->SetNextHandler(SummaryIndex, [this] { return SummaryNext(); });
    FFrame->OnCloseQuery = [this] { return CloseQuery(); };
    FConvertPage->OnBack = [this] { FFrame->DoBack(); };
    FConvertPage->OnStop = [this] { FView->Stop(); };
    FConvertPage->OnSaveConfig = [this] {
        try {
            FView->Save();
        } catch (const Exception& e) {
            ShowError(FFrame.get(), e);
        }
    };
    FConvertPage->OnCloseQuery = [this] { return FView->CloseQuery(); };
    FConvertPage->OnClose = [this] { FFrame->reject(); };
    FConvertPage->OnView = [this] {
        try {
            FView->ViewOutput();
        } catch (const Exception& e) {
            ShowError(FFrame.get(), e);
        }
    };
}

T1To1Wizard::~T1To1Wizard() {
    if (FSession && CurrentConvertTypeOptions() == FSession->ConvertTypeOptions())
        SetCurrentConvertTypeOptions(nullptr);
    FView.reset();
    FPackage.reset();
    FFrame.reset();
    FSession.reset();
}

int T1To1Wizard::Run() { return FFrame->Run(); }

int T1To1Wizard::LoadSession(const QString& fileName) {
    FView->LoadSession(fileName);
    ShowSummary();
    FFrame->ShowPage(SummaryIndex);
    return ExecModal(*FFrame);
}

bool T1To1Wizard::SourceNext() { return FView->SourceSetController()->Validate(); }

bool T1To1Wizard::DestPageNext() {
    if (!FView->DestSetController()->Validate() || !FView->FieldMapController()->Validate())
        return false;
    FView->FieldMapController()->SaveAndNotify();
    ShowSummary();
    return true;
}

void T1To1Wizard::ShowSummary() { FSummary->setPlainText(FSession->GetItemDescription()); }

bool T1To1Wizard::SummaryNext() {
    FFrame->ShowPage(ConvertIndex);
    try {
        FView->SaveToSession();
        FConvertPage->Run([this] { FView->Run(); });
        FView->ItemMapController()->AfterRun();
    } catch (const Exception& e) {
        ShowError(FFrame.get(), e);
    }
    return false;  // the convert page shows already
}

bool T1To1Wizard::CloseQuery() {
    // Closing while a run goes stops it; the wizard stays until the run has ended.
    if (FView->IsRunning()) {
        FConvertPage->btnStopClick();
        return false;
    }
    return true;
}

void RunConvertWizard(QWidget* owner, TConvertTypeOptions& options, const QString& sessionFile) {
    const QString missing = T1To1Wizard::PagesMissing(options);
    if (!missing.isEmpty()) {
        UiServices().ShowMessage(owner, TUiServices::TMessageKind::Information, missing);
        return;
    }
    T1To1Wizard wizard(options, owner);
    if (sessionFile.isEmpty())
        wizard.Run();
    else
        wizard.LoadSession(sessionFile);
}
