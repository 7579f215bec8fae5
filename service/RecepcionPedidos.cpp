/*
 * Answers repeated order calls without repeating the look-up. Consultar settles a call in one of
 * three ways: from the memory of refused ids, from the answer of a call already looking the id up,
 * or by running `consulta` itself. Rechazado fills that memory, which is bounded in time and size.
 * FMutex guards the clock and both maps, and is released before a look-up, a wait or a log record.
 */
#include "service/RecepcionPedidos.h"

#include <iterator>
#include <utility>

// FRegistrar is declared before the two counters whose lambdas write through it, so it is built
// before them and destroyed after them.
TRecepcionPedidos::TRecepcionPedidos(TRegistrar registrar)
    : FRegistrar(std::move(registrar)),
      FReloj([] { return std::chrono::steady_clock::now(); }),
      FMinuto([this](const std::string& registro) { FRegistrar(registro); },
              [](long long contados, const std::string& ultimo) {
                  return "Se han rechazado " + std::to_string(contados) +
                         " llamadas más en ese minuto por pedidos que la tienda no tiene (la última, del pedido " +
                         ultimo + ")";
              }),
      FNoValidos([this](const std::string& registro) { FRegistrar(registro); },
                 [](long long contados, const std::string& ultimo) {
                     return "Se han rechazado " + std::to_string(contados) +
                            " llamadas más en ese minuto con un identificador de pedido no válido (la última, con " +
                            ultimo + ")";
                 }) {}

TRecepcionPedidos::~TRecepcionPedidos() { Cerrar(); }

void TRecepcionPedidos::SetReloj(TReloj reloj) {
    std::lock_guard<std::mutex> lock(FMutex);
    FReloj = reloj ? std::move(reloj) : TReloj([] { return std::chrono::steady_clock::now(); });
    FMinuto.SetReloj(FReloj);
    FNoValidos.SetReloj(FReloj);
}

bool TRecepcionPedidos::Consultar(const std::string& id, const std::function<bool()>& consulta,
                                  const std::function<bool(const std::shared_future<bool>&)>& esperar) {
    std::promise<bool> promesa;
    std::shared_future<bool> otra;
    bool recordado = false;
    {
        // Search and entry share one lock: of two calls arriving together for a new id, one enters
        // its promise and the other finds it.
        std::lock_guard<std::mutex> lock(FMutex);
        recordado = Recordado(id);
        if (!recordado) {
            const auto it = FEnCurso.find(id);
            if (it != FEnCurso.end())
                otra = it->second;
            else
                FEnCurso.emplace(id, promesa.get_future().share());
        }
    }
    if (recordado) {
        FMinuto.Contar(id);
        return true;
    }
    if (otra.valid()) {
        const bool respuesta = esperar(otra);
        bool rechazado = false;
        {
            // The shared answer was a refusal: one more.
            std::lock_guard<std::mutex> lock(FMutex);
            // The memory is asked because the answer cannot tell: a refused id also answers true.
            rechazado = FRecordados.count(id) > 0;
        }
        if (rechazado) FMinuto.Contar(id);
        return respuesta;
    }

    // This call looks the id up; the calls that came meanwhile get its
    // outcome, whatever it is.
    auto terminar = [this, &id] {
        std::lock_guard<std::mutex> lock(FMutex);
        FEnCurso.erase(id);
    };
    bool resultado = false;
    try {
        // Runs with FMutex free, since Rechazado takes it and calls for other ids must go on.
        resultado = consulta();
    } catch (...) {
        terminar();
        promesa.set_exception(std::current_exception());
        throw;
    }
    // The entry goes before the answer is set, on failure too, so a later call never joins a
    // finished look-up; those waiting hold their own copy of the future.
    terminar();
    promesa.set_value(resultado);
    return resultado;
}

bool TRecepcionPedidos::Recordado(const std::string& id) {
    const auto it = FRecordados.find(id);
    if (it == FRecordados.end()) return false;
    const auto ahora = FReloj();
    // The age runs from the refusal, and answers from memory do not prolong it: refused at second
    // 0, an id is still held at 29 and dropped at 30.
    if (ahora - it->second >= kMemoria) {
        FRecordados.erase(it);
        return false;
    }
    return true;
}

void TRecepcionPedidos::Rechazado(const std::string& id, const std::string& mensaje) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        const auto ahora = FReloj();
        if (FRecordados.size() >= kMaxRecordados) {
            // The expired first; when all are recent, the oldest.
            for (auto it = FRecordados.begin(); it != FRecordados.end();)
                it = ahora - it->second >= kMemoria ? FRecordados.erase(it) : std::next(it);
            if (FRecordados.size() >= kMaxRecordados) {
                auto viejo = FRecordados.begin();
                for (auto it = FRecordados.begin(); it != FRecordados.end(); ++it)
                    if (it->second < viejo->second) viejo = it;
                FRecordados.erase(viejo);
            }
        }
        // A new refusal of an id still held restarts its time.
        FRecordados[id] = ahora;
    }
    FMinuto.Registrar(mensaje, id);
}

void TRecepcionPedidos::IdNoValido(const std::string& id, const std::string& mensaje) {
    FNoValidos.Registrar(mensaje, id);
}

void TRecepcionPedidos::Cerrar() {
    FMinuto.Cerrar();
    FNoValidos.Cerrar();
}
