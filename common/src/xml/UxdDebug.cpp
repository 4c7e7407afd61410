/*
 * Carries debug messages from the object that raises them to a handler, and formats their texts. A
 * persistent object passes a message to its owner component, which searches its own owner chain;
 * the sender stays the original object all the way.
 */
#include "common/src/xml/UxdDebug.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

const char* DebugLevelName(TxdDebugLevel level) {
    switch (level) {
    case dlInfo: return "info";
    case dlHint: return "hint";
    case dlWarn: return "warn";
    case dlFail: return "fail";
    }
    return "";
}

void TxdDebugComponent::DebugMessage(TObject* sender, TxdDebugLevel level, const std::string& text) {
    for (TxdDebugComponent* c = this; c; c = c->FOwner)
        if (c->OnDebugMessage) {
            // The nearest handler ends the search, so owners further up do not see the message.
            c->OnDebugMessage(sender, level, text);
            return;
        }
}

void TxdDebugPersistent::DebugMessage(TObject* sender, TxdDebugLevel level, const std::string& text) {
    if (FOwner)
        FOwner->DebugMessage(sender, level, text);
}

std::string XmlFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring the length uses up an argument list, so the first pass gets a copy and args stays
    // fresh for the second.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buffer(size_t(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), size_t(n));
    }
    va_end(args);
    return out;
}
