// libFuzzer target: RDF input read as .nt (both data modes, whole and paged).
#include "fuzz/RdfFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRdfFile(data, size, "nt");
    return 0;
}
