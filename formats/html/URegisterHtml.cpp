/*
 * Adds the HTML export options class to the run-time type registry.
 */
#include "formats/html/URegisterHtml.h"

#include "formats/html/UHtmlExportOptions.h"
#include "framework/core/URttiUtil.h"

void RegisterHtml() { TRttiUtil::RegisterType<THtmlExportOptions>(); }
