#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "common/src/base/UObject.h"

enum TxdDebugLevel { dlInfo = 0, dlHint = 1, dlWarn = 2, dlFail = 3 };

// "info", "hint", "warn" or "fail".
const char* DebugLevelName(TxdDebugLevel level);

// An object that may receive debug messages: the first one up the owner chain
// that has a handler takes a message; without one it is dropped.
class TxdDebugComponent : public TObject {
    QUORLANE_CLASS(TxdDebugComponent)
public:
    using THandler = std::function<void(TObject* sender, TxdDebugLevel level, const std::string& text)>;

    explicit TxdDebugComponent(TxdDebugComponent* owner = nullptr) : FOwner(owner) {}

    virtual void DebugMessage(TObject* sender, TxdDebugLevel level, const std::string& text);

    TxdDebugComponent* Owner() const { return FOwner; }
    THandler OnDebugMessage;

private:
    TxdDebugComponent* FOwner;
};

// An object whose messages go to its owner component (nodes and the parser:
// the document).
class TxdDebugPersistent : public TObject {
    QUORLANE_CLASS(TxdDebugPersistent)
public:
    explicit TxdDebugPersistent(TxdDebugComponent* owner) : FOwner(owner) {}

    virtual void DebugMessage(TObject* sender, TxdDebugLevel level, const std::string& text);
    void DebugMessage(TxdDebugLevel level, const std::string& text) { DebugMessage(this, level, text); }
    TxdDebugComponent* Owner() const { return FOwner; }

private:
    TxdDebugComponent* FOwner;
};

// printf-style formatting of a message text.
std::string XmlFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A position or line number as the argument of a %lld.
inline long long XmlFormatPos(int64_t v) { return static_cast<long long>(v); }
