#pragma once
// Error boxes and questions raised by business code go through this
// interface: the desktop program shows a dialog, the service writes the log
// and takes the question's default answer; it never waits for a user.
#include <memory>
#include <string>

namespace rtl {

enum class Answer { Yes, No, Cancel };

class Reporter {
public:
    virtual ~Reporter() = default;
    // detail: the cause behind the text (a database message, say); it is not
    // shown in the box but always reaches the log.
    virtual void Error(const std::string& title, const std::string& text, const std::string& detail = "") = 0;
    virtual void Warning(const std::string& title, const std::string& text) = 0;
    virtual void Info(const std::string& title, const std::string& text) = 0;
    // withCancel: a yes/no/cancel question; otherwise yes/no.
    virtual Answer Ask(const std::string& title, const std::string& text, Answer defaultAnswer,
                       bool withCancel = false) = 0;
};

// Writes every report to standard error and answers with the default; the
// process-wide reporter until a program installs its own.
class StderrReporter : public Reporter {
public:
    void Error(const std::string& title, const std::string& text, const std::string& detail = "") override;
    void Warning(const std::string& title, const std::string& text) override;
    void Info(const std::string& title, const std::string& text) override;
    Answer Ask(const std::string& title, const std::string& text, Answer defaultAnswer, bool withCancel) override;
};

// The process-wide reporter. Never null.
Reporter& CurrentReporter();
// Installs a reporter (not owned; null restores the default one) and returns
// the one it replaces.
Reporter* SetReporter(Reporter* reporter);

// Called by long loops between rows: the desktop pumps its events there, the
// service runs its loop's pending handlers. Does nothing until a program
// installs a hook.
using ProcessMessagesHook = void (*)();
void ProcessMessages();
ProcessMessagesHook SetProcessMessagesHook(ProcessMessagesHook hook);

// A wait for an answer that processes messages meanwhile: the desktop's
// import windows and order tab run the event loop from their HTTP client's
// progress observer, so that they keep painting while a shop prepares its
// answer. While one lasts on a thread, AnswerPending() is true there: the
// desktop's hook refuses the user's input (but the "Cancelar" of the work
// that waits), and the actions that send a request refuse to start, for
// they would run inside the waiting one, whose connections it holds.
class AnswerWait {
public:
    AnswerWait() noexcept;
    ~AnswerWait();
    AnswerWait(const AnswerWait&) = delete;
    AnswerWait& operator=(const AnswerWait&) = delete;
};
bool AnswerPending() noexcept;

}  // namespace rtl
