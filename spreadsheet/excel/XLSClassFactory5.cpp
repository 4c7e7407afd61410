#include "spreadsheet/excel/XLSClassFactory5.h"

std::unique_ptr<TXc12Hyperlink> TXLSClassFactory::CreateHyperlink(TXc12Hyperlinks* owner) {
    auto link = std::make_unique<TXLSHyperlink>();
    link->Owner = owner;
    return link;
}

std::unique_ptr<TXc12AutoFilterColumn> TXLSClassFactory::CreateAutoFilterColumn(TXc12AutoFilter* owner) {
    Q_UNUSED(owner);
    return std::make_unique<TXLSAutofilterColumn>();
}
