/*
 * Wraps a format's own controller and shows the source's sample records beside its page. Options
 * and the source file are handed on to the inner controller, whose OnChange comes back to
 * FormatChanged, which refills the grid and then reports the change as this controller's own.
 * AfterConstruction must run first, since it makes the inner controller and the mapper.
 */
#include "framework/ui/UShowDataSourceController.h"

#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/USourceOptions.h"
#include "framework/ui/UShowDataSourceUIPackage.h"
#include "framework/ui/USourceDataGridMapper.h"
#include "framework/ui/UUIUtil.h"

TShowDataSourceController::TShowDataSourceController(const QString& typeName) : FTypeName(typeName) {}

// The list holds a plain pointer to FFormat, which is destroyed before the base class, so it is
// emptied first.
TShowDataSourceController::~TShowDataSourceController() { FSubControllers.clear(); }

void TShowDataSourceController::AfterConstruction() {
    TSourceController::AfterConstruction();
    FFormat = TRttiUtil::CheckedCast<TSourceController>(ConvertFactory().NewSourceController(FTypeName));
    FSubControllers.append(FFormat.get());
    FFormat->OnChange = [this](QObject* sender) { FormatChanged(sender); };
    FMapper = std::make_unique<TSourceDataGridMapper>();
}

void TShowDataSourceController::SetOptions(TDataConvertModel* options) {
    TSourceController::SetOptions(options);
    if (FFormat)
        FFormat->SetOptions(options);
    if (FMapper)
        FMapper->SourceOptions = DeclaredCast<TSourceOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TShowDataSourceController::InitUIForSubControllers() {
    auto* bundle = DeclaredCast<TShowDataSourceUIPackage>(Package(), QStringLiteral("TPartUIPackage"));
    if (!bundle)
        return;
    FFormat->Init(bundle->FormatPackage());
    if (bundle->grdData)
        FMapper->Grid = bundle->grdData;
}

void TShowDataSourceController::SetSourceFile(const QString& fileName) { FFormat->SetSourceFile(fileName); }

void TShowDataSourceController::FormatChanged(QObject* sender) {
    // The grid is optional on the form; without it the change is still passed on.
    if (FMapper->Grid)
        FMapper->ShowData();
    ViewChanged(sender);
}
