#pragma once
// A window's wait for a shop, on the main thread: the HTTP client's progress
// observer (Observador, given to the window's own clients and, through
// TPrestaShopServerData::InstalarEspera, to the data module's) runs one turn
// of the program's messages inside an rtl::AnswerWait at each call, so the
// window paints, the user's input is refused but on the controls marked with
// ProcesoMensajes::AtenderEnEspera (the window's "Cancelar"), and no action
// that sends a request starts from there.
//
// Cancelar ends the request under way at the observer's next turn (libcurl
// calls it several times a second, while connecting and while the shop
// prepares its answer): it raises TEsperaTerminada, the request ends with
// it, and so does the work that made it, which stops after the element in
// hand. A termination request (SIGTERM, the end of the session) cancels
// every wait in progress the same way, and every one started afterwards at
// its first turn, so a program asked to end never stays inside a request.
//
// Main thread only; no widget.
#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/net/HttpClient.h"

class TEsperaCancelable {
public:
    // What the memo or the log says when the user (or the end of the
    // program) ended the work.
    static constexpr const char* kCancelado = "Operación con la tienda cancelada por el usuario.";

    TEsperaCancelable();
    ~TEsperaCancelable();
    TEsperaCancelable(const TEsperaCancelable&) = delete;
    TEsperaCancelable& operator=(const TEsperaCancelable&) = delete;

    // The observer to give a client (net::HttpClient::SetProgress): a turn
    // at each call. It may outlive no wait: the client goes first.
    net::HttpClient::Progress Observador();
    // One turn: raises TEsperaTerminada when the wait was cancelled, before
    // or during the messages' turn.
    void Turno();

    // The work that waits begins and ends: the cancel is cleared at both.
    void Empezar();
    void Terminar();
    bool EnCurso() const { return FEnCurso; }

    // "Cancelar": the request under way ends at the next turn, and every
    // later one of the same work at its first. Nothing when no work is in
    // progress.
    void Cancelar();
    bool Cancelada() const { return FCancelada.load(); }
    // The same, for a walk that stops between its elements.
    const std::atomic<bool>& Parada() const { return FCancelada; }

    // The program is asked to end: every wait in progress is cancelled, and
    // every one that begins later too.
    static void CancelarTodas();
    static bool Terminando();
    // For tests: a program that goes on after a termination request.
    static void OlvidarTerminacion();

    // Whether `e` is the end of a wait (the user's cancel or the program's
    // end), as the work reports it.
    static bool EsCancelacion(const std::exception& e);

    // Begins the work's wait and ends it however the work ends.
    class TAmbito {
    public:
        explicit TAmbito(TEsperaCancelable& e) : FE(e) { FE.Empezar(); }
        ~TAmbito() { FE.Terminar(); }
        TAmbito(const TAmbito&) = delete;
        TAmbito& operator=(const TAmbito&) = delete;

    private:
        TEsperaCancelable& FE;
    };

private:
    bool FEnCurso = false;
    std::atomic<bool> FCancelada{false};
};
