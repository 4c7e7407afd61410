#pragma once
#include <QString>
#include <memory>
#include <mutex>

// A system library opened when it is first needed instead of at start-up, so
// that the command line does not load, relocate and initialise libraries that
// only a few jobs use (HTTP, SSH tunnels). The caller opens it once per process
// (under std::call_once, see TOnDemandLibrary) and keeps it open until the
// process ends.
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

// A table of a library's functions (Api: a struct of function pointers),
// filled on the first Get() from whichever thread comes first: the library is
// opened, bind sets each function (library.Bind(api.x, "x")) and, when all
// were found, setUp (if any) runs the library's own set-up and returns why it
// failed, empty when it did not. The outcome is kept: every later Get() gives
// the same table or the same error. Meant to be a function-local static.
template <class Api>
class TOnDemandLibrary {
public:
    using TBind = void (*)(TSharedLibrary& library, Api& api);
    using TSetUp = QString (*)(const Api& api);

    TOnDemandLibrary(const char* fileName, TBind bind, TSetUp setUp = nullptr)
        : FFileName(fileName), FBind(bind), FSetUp(setUp) {}
    TOnDemandLibrary(const TOnDemandLibrary&) = delete;
    TOnDemandLibrary& operator=(const TOnDemandLibrary&) = delete;

    // The table, or null with the reason in error ("Cannot load <library>: ...").
    const Api* Get(QString& error) {
        std::call_once(FOnce, [this] {
            FLibrary = std::make_unique<TSharedLibrary>(FFileName);
            FBind(*FLibrary, FApi);
            if (!FLibrary->Ok())
                FError = FLibrary->Error();
            else if (FSetUp)
                FError = FSetUp(FApi);
        });
        if (!FError.isEmpty()) {
            error = FError;
            return nullptr;
        }
        return &FApi;
    }

private:
    const char* FFileName;
    TBind FBind;
    TSetUp FSetUp;
    std::once_flag FOnce;
    std::unique_ptr<TSharedLibrary> FLibrary;  // never closed: the table points into it
    Api FApi{};
    QString FError;
};
