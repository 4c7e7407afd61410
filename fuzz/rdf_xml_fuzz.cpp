// libFuzzer target: RDF input read as .rdf (both data modes, whole and paged).
#include "fuzz/RdfFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRdfFile(data, size, "rdf");
    return 0;
}
