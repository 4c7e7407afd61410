// libFuzzer target: RDF input read as .nq (both data modes, whole and paged).
#include "fuzz/RdfFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRdfFile(data, size, "nq");
    return 0;
}
