#pragma once
#include <QString>

// A system library opened when it is first needed instead of at start-up, so
// that the command line does not load, relocate and initialise libraries that
// only a few jobs use (HTTP, SSH tunnels). The caller opens it once per process
// (under std::call_once) and keeps it open until the process ends.
class TSharedLibrary {
public:
    // fileName: the library's run-time name, e.g. "libcurl.so.4".
    explicit TSharedLibrary(const char* fileName);
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // Sets fn to the function of that name; a missing one makes Ok() false.
    template <class F>
    void Bind(F& fn, const char* name) {
        fn = reinterpret_cast<F>(Symbol(name));
    }

    // True when the library and every function bound so far were found.
    bool Ok() const { return FError.isEmpty(); }
    // Why not: the dynamic loader's message, naming the library or the function.
    const QString& Error() const { return FError; }

private:
    void* Symbol(const char* name);

    const char* FFileName;
    void* FHandle = nullptr;
    QString FError;
};
