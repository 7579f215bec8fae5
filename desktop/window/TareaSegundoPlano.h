#pragma once
// A window's background task: one body run on a thread of its own, with a
// cancel and a join. What the body changes in the window it hands to
// EnPrincipal, which runs it on the main thread (the Qt event loop) in the
// order given; calls still queued when the task object goes are dropped, so
// the body never reaches a window that is gone. The destructor cancels and
// joins: a window that owns its task can never be freed under it.
//
// Cancelling raises a flag the body reads (Cancelada) and runs the cancel
// hook given at the start (for example raising the stop of the HTTP
// client the body waits on). Qt Core only; no widget.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

class TTareaSegundoPlano {
public:
    TTareaSegundoPlano();
    ~TTareaSegundoPlano();
    TTareaSegundoPlano(const TTareaSegundoPlano&) = delete;
    TTareaSegundoPlano& operator=(const TTareaSegundoPlano&) = delete;

    // Starts the body on a new thread; a task runs once (a second start
    // throws rtl::Exception). Must be called on the main thread.
    void Iniciar(std::function<void(TTareaSegundoPlano&)> cuerpo, std::function<void()> alCancelar = {});
    // From any thread; cancelling twice or after the end does nothing more.
    void Cancelar();
    bool Cancelada() const { return FCancelada.load(); }
    // The body is still running.
    bool EnCurso() const { return FEnCurso.load(); }
    // Waits for the body to end (main thread).
    void Esperar();

    // From the body: runs `f` on the main thread, after what it queued
    // before; dropped when the task object is gone by then.
    void EnPrincipal(std::function<void()> f);

private:
    std::unique_ptr<QObject> FContexto;  // lives on the main thread
    std::function<void()> FAlCancelar;
    std::thread FHilo;
    std::atomic<bool> FCancelada{false};
    std::atomic<bool> FEnCurso{false};
    bool FIniciada = false;
};
