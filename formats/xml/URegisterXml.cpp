/*
 * Hands the XML source and export option classes to TRttiUtil, one call each.
 */
#include "formats/xml/URegisterXml.h"

#include "formats/xml/UXmlExportOptions.h"
#include "formats/xml/UXmlSourceOptions.h"
#include "framework/core/URttiUtil.h"

void RegisterXml() {
    TRttiUtil::RegisterType<TXmlSourceOptions>();
    TRttiUtil::RegisterType<TXmlExportOptions>();
}
