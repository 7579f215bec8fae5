#include "desktop/window/TareaSegundoPlano.h"

#include <QMetaObject>
#include <QObject>

#include <exception>

#include "platform/rtl/Exception.h"

TTareaSegundoPlano::TTareaSegundoPlano() : FContexto(std::make_unique<QObject>()) {}

TTareaSegundoPlano::~TTareaSegundoPlano() {
    Cancelar();
    Esperar();
    // FContexto goes now: what the body queued and the loop has not run yet
    // is dropped with it.
}

void TTareaSegundoPlano::Iniciar(std::function<void(TTareaSegundoPlano&)> cuerpo, std::function<void()> alCancelar) {
    if (FIniciada) throw rtl::Exception("La tarea ya se ha iniciado");
    FIniciada = true;
    FAlCancelar = std::move(alCancelar);
    FEnCurso = true;
    FHilo = std::thread([this, cuerpo = std::move(cuerpo)] {
        try {
            cuerpo(*this);
        } catch (const std::exception&) {
            // The body reports its own failures through EnPrincipal.
        }
        FEnCurso = false;
    });
}

void TTareaSegundoPlano::Cancelar() {
    if (FCancelada.exchange(true)) return;
    if (FAlCancelar && FEnCurso) FAlCancelar();
}

void TTareaSegundoPlano::Esperar() {
    if (FHilo.joinable()) FHilo.join();
}

void TTareaSegundoPlano::EnPrincipal(std::function<void()> f) {
    QMetaObject::invokeMethod(FContexto.get(), std::move(f), Qt::QueuedConnection);
}
