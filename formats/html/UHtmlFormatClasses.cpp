/*
 * Registers the HTML destination options in the type registry.
 */
#include "formats/html/UHtmlFormatClasses.h"

#include "formats/html/UHtmlExportOptions.h"
#include "framework/model/URttiUtil.h"

void RegisterHtmlFormatClasses() { TRttiUtil::RegisterType<THtmlExportOptions>(); }
