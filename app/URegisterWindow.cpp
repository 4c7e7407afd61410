#include "app/URegisterAll.h"

#include "formats/excel/ui/URegisterExcelUI.h"
#include "formats/html/ui/URegisterHtmlUI.h"
#include "formats/ini/ui/URegisterIniUI.h"
#include "formats/json/ui/URegisterJsonUI.h"
#include "formats/rdf/ui/URegisterRdfUI.h"
#include "formats/txt/ui/URegisterTxtUI.h"
#include "formats/xml/ui/URegisterXmlUI.h"
#include "framework/ui/URegisterFrameworkUI.h"
#include "sql/ui/URegisterSqlUI.h"

// The window's classes, in the order of RegisterHeadless: its own page bundles
// first, which the format pages are built on. None of them is used on the
// command line.
void RegisterWindow() {
    RegisterFrameworkUI();
    RegisterTxtUI();
    RegisterIniUI();
    RegisterXmlUI();
    RegisterJsonUI();
    RegisterRdfUI();
    RegisterHtmlUI();
    RegisterExcelUI();
    RegisterSqlUI();
}
