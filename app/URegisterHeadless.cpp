#include "app/URegisterAll.h"

#include "formats/excel/URegisterExcel.h"
#include "formats/html/URegisterHtml.h"
#include "formats/ini/URegisterIni.h"
#include "formats/json/URegisterJson.h"
#include "formats/rdf/URegisterRdf.h"
#include "formats/txt/URegisterTxt.h"
#include "formats/xml/URegisterXml.h"
#include "framework/app/URegisterFramework.h"
#include "sql/URegisterSql.h"

// The one place that registers. A static library's objects that nothing
// references are dropped by the linker, so no class registers itself from a
// static initialiser; each folder has one Register function, called here.
// Registering only fills the registries and nothing is created by name before
// all of them have run, so the order is that of the layer table: lower layers
// first, so a reader of this list meets each folder where the design puts it.
void RegisterHeadless() {
    // The framework's own options (folder choice, file destination, folder
    // containers) and the conversion engine.
    RegisterFramework();
    // The formats, then the databases.
    RegisterTxt();
    RegisterIni();
    RegisterXml();
    RegisterJson();
    RegisterRdf();
    RegisterHtml();
    RegisterExcel();
    // Also installs the database side that the application makes for its
    // source and target types, and the loader of the database settings.
    RegisterSql();
}
