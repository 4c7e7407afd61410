#pragma once
#include <QString>
#include <functional>

// Progress of a long step that runs outside the record loop, such as saving a
// workbook. The step reports the share it has done; the handler that the run
// sets shows it, lets the window answer, and may raise to end the step (Stop).
// Without a handler a report does nothing.
class TWorkProgress {
public:
    using THandler = std::function<void(const QString& step, double done)>;

    static void SetHandler(THandler handler);
    // done runs from 0 to 1.
    static void Report(const QString& step, double done);

    // Sets a handler for the lifetime of the object and restores the one before.
    class TScope {
    public:
        explicit TScope(THandler handler);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        THandler FPrevious;
    };
};
