// libFuzzer target: RDF input read as .ttl (both data modes, whole and paged).
#include "fuzz/RdfFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRdfFile(data, size, "ttl");
    return 0;
}
