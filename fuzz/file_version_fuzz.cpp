// libFuzzer target of the version record of an executable that a setting
// names: any bytes are read without a crash or a read past their end.
#include <cstddef>
#include <cstdint>

#include <QByteArrayView>

#include "platform/UFileVersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)FileVersionInfo::Parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
