#include "platform/USharedLibrary.h"

#include <dlfcn.h>

TSharedLibrary::TSharedLibrary(const char* fileName) : FFileName(fileName) {
    // Bound now, so a missing function shows here and not in the middle of a job;
    // local, so its symbols never stand in for those of the program's own libraries.
    FHandle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char* why = ::dlerror();
        FError = QStringLiteral("Cannot load %1: %2")
                     .arg(QString::fromLocal8Bit(fileName), QString::fromLocal8Bit(why ? why : "unknown error"));
    }
}

void* TSharedLibrary::Symbol(const char* name) {
    if (!FHandle)
        return nullptr;
    ::dlerror();
    void* address = ::dlsym(FHandle, name);
    if (!address && FError.isEmpty())
        FError = QStringLiteral("Cannot load %1: it has no function %2")
                     .arg(QString::fromLocal8Bit(FFileName), QString::fromLatin1(name));
    return address;
}
