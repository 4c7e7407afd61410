/*
 * Pairs a format's own bundle, made by the factory from the type name, with an optional data grid.
 */
#include "framework/ui/UShowDataSourceUIPackage.h"

#include <QTableWidget>

#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/ui/UUIUtil.h"

TShowDataSourceUIPackage::TShowDataSourceUIPackage(const QString& typeName) : FTypeName(typeName) {}

TShowDataSourceUIPackage::~TShowDataSourceUIPackage() = default;

void TShowDataSourceUIPackage::AfterConstruction() {
    TSourceUIPackage::AfterConstruction();
    FFormat = TRttiUtil::CheckedCast<TSourceUIPackage>(ConvertFactory().NewSourceUIPackage(FTypeName));
}

// Both parts look at the same form, so the grid sits on the format's page itself.
void TShowDataSourceUIPackage::Bind(QWidget* form) {
    if (FFormat)
        FFormat->Bind(form);
    grdData = UIUtil::FindOptional<QTableWidget>(form, QStringLiteral("grdData"));
}
