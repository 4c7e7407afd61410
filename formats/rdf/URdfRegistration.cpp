/*
 * Registers the RDF options and reader types with TRttiUtil, one call each.
 */
#include "formats/rdf/URdfRegistration.h"

#include "formats/rdf/URdfReader.h"
#include "formats/rdf/URdfSourceOptions.h"
#include "framework/model/URttiUtil.h"

void RegisterRdfFormat() {
    TRttiUtil::RegisterType<TRdfSourceOptions>();
    TRttiUtil::RegisterType<TRdfReader>();
}
