/*
 * Registers the XML export options, the one type handled here.
 */
#include "formats/xml/UXmlExportClasses.h"

#include "formats/xml/UXmlExportOptions.h"
#include "framework/model/URttiUtil.h"

void RegisterXmlExportClasses() { TRttiUtil::RegisterType<TXmlExportOptions>(); }
