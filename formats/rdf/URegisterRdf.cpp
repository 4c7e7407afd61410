/*
 * Registers two RDF types, the source options and the reader, with TRttiUtil.
 */
#include "formats/rdf/URegisterRdf.h"

#include "formats/rdf/URdfReader.h"
#include "formats/rdf/URdfSourceOptions.h"
#include "framework/core/URttiUtil.h"

void RegisterRdf() {
    TRttiUtil::RegisterType<TRdfSourceOptions>();
    TRttiUtil::RegisterType<TRdfReader>();
}
