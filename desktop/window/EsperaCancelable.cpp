/*
 * Keeps a list of the living waits and turns a cancel into an exception. Turno, run directly or
 * through Observador, processes messages and throws once the wait's own flag or the program-wide
 * one is up. CancelarTodas raises the program-wide flag first, then cancels the waits in progress.
 */
#include "desktop/window/EsperaCancelable.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/Reporter.h"
#include "shopdata/EsperaTerminada.h"

namespace {

// The waits alive, for a termination request (main thread only).
std::vector<TEsperaCancelable*>& Vivas() {
    static std::vector<TEsperaCancelable*> vivas;
    return vivas;
}

bool gTerminando = false;

}  // namespace

TEsperaCancelable::TEsperaCancelable() { Vivas().push_back(this); }

TEsperaCancelable::~TEsperaCancelable() {
    auto& vivas = Vivas();
    vivas.erase(std::remove(vivas.begin(), vivas.end(), this), vivas.end());
}

net::HttpClient::Progress TEsperaCancelable::Observador() {
    return [this](std::uint64_t, std::uint64_t) { Turno(); };
}

void TEsperaCancelable::Turno() {
    if (FCancelada || gTerminando) throw TEsperaTerminada(kCancelado);
    {
        // The inner block ends the AnswerWait before the flags are read again.
        const rtl::AnswerWait espera;
        rtl::ProcessMessages();
    }
    // The click on cancel is handled inside ProcessMessages, so the flag may have changed since
    // the first check.
    if (FCancelada || gTerminando) throw TEsperaTerminada(kCancelado);
}

void TEsperaCancelable::Empezar() {
    FEnCurso = true;
    // Work begun after a termination request starts out cancelled.
    FCancelada = gTerminando;
}

void TEsperaCancelable::Terminar() {
    FEnCurso = false;
    FCancelada = false;
}

void TEsperaCancelable::Cancelar() {
    if (FEnCurso) FCancelada = true;
}

void TEsperaCancelable::CancelarTodas() {
    gTerminando = true;
    for (TEsperaCancelable* e : Vivas()) e->Cancelar();
}

bool TEsperaCancelable::Terminando() { return gTerminando; }

void TEsperaCancelable::OlvidarTerminacion() { gTerminando = false; }

bool TEsperaCancelable::EsCancelacion(const std::exception& e) {
    return dynamic_cast<const TEsperaTerminada*>(&e) != nullptr;
}
