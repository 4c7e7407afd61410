/*
 * Registers the XML source options class in the run-time type registry.
 */
#include "formats/xml/UXmlRegistration.h"

#include "formats/xml/UXmlSourceOptions.h"
#include "framework/model/URttiUtil.h"

void RegisterXmlFormat() { TRttiUtil::RegisterType<TXmlSourceOptions>(); }
