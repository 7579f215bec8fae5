/*
 * Holds the process-wide reporter and message hook in atomic pointers and counts answer waits per
 * thread. A null reporter stands for the built-in one that prints to stderr; a null hook means
 * nothing to run.
 */
#include "platform/rtl/Reporter.h"

#include <atomic>
#include <cstdio>

namespace rtl {

namespace {
StderrReporter g_default;
std::atomic<Reporter*> g_reporter{nullptr};
std::atomic<ProcessMessagesHook> g_hook{nullptr};

void Print(const char* kind, const std::string& title, const std::string& text) {
    std::fprintf(stderr, "[%s] %s: %s\n", kind, title.c_str(), text.c_str());
}
}  // namespace

void StderrReporter::Error(const std::string& title, const std::string& text, const std::string& detail) {
    Print("error", title, detail.empty() ? text : text + " (" + detail + ")");
}
void StderrReporter::Warning(const std::string& title, const std::string& text) { Print("aviso", title, text); }
void StderrReporter::Info(const std::string& title, const std::string& text) { Print("info", title, text); }
Answer StderrReporter::Ask(const std::string& title, const std::string& text, Answer defaultAnswer, bool) {
    Print("pregunta", title, text);
    return defaultAnswer;
}

Reporter& CurrentReporter() {
    // Loaded once, so that the pointer tested is the one used even if another thread swaps it.
    Reporter* r = g_reporter.load();
    return r ? *r : g_default;
}

Reporter* SetReporter(Reporter* reporter) {
    Reporter* old = g_reporter.exchange(reporter);
    // Gives the default's address instead of null, so the result can always be used or passed back
    // to restore it.
    return old ? old : &g_default;
}

void ProcessMessages() {
    if (auto h = g_hook.load()) h();
}

ProcessMessagesHook SetProcessMessagesHook(ProcessMessagesHook hook) { return g_hook.exchange(hook); }

namespace {
// A counter rather than a flag, so that ending a nested wait leaves the outer one pending.
thread_local int t_answerWaits = 0;
}  // namespace

AnswerWait::AnswerWait() noexcept { ++t_answerWaits; }
AnswerWait::~AnswerWait() { --t_answerWaits; }
bool AnswerPending() noexcept { return t_answerWaits > 0; }

}  // namespace rtl
