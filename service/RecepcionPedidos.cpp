#include "service/RecepcionPedidos.h"

#include <iterator>
#include <utility>

TRecepcionPedidos::TRecepcionPedidos(TRegistrar registrar)
    : FRegistrar(std::move(registrar)), FReloj([] { return std::chrono::steady_clock::now(); }) {}

TRecepcionPedidos::~TRecepcionPedidos() { Cerrar(); }

void TRecepcionPedidos::SetReloj(TReloj reloj) {
    std::lock_guard<std::mutex> lock(FMutex);
    FReloj = reloj ? std::move(reloj) : TReloj([] { return std::chrono::steady_clock::now(); });
}

bool TRecepcionPedidos::Consultar(const std::string& id, const std::function<bool()>& consulta,
                                  const std::function<bool(const std::shared_future<bool>&)>& esperar) {
    std::promise<bool> promesa;
    std::shared_future<bool> otra;
    std::string resumen;
    bool recordado = false;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        recordado = Recordado(id, resumen);
        if (!recordado) {
            const auto it = FEnCurso.find(id);
            if (it != FEnCurso.end())
                otra = it->second;
            else
                FEnCurso.emplace(id, promesa.get_future().share());
        }
    }
    if (!resumen.empty()) FRegistrar(resumen);
    if (recordado) return true;
    if (otra.valid()) {
        const bool respuesta = esperar(otra);
        {
            // The shared answer was a refusal: one more.
            std::lock_guard<std::mutex> lock(FMutex);
            if (FRecordados.count(id)) Contar(id, FReloj(), resumen);
        }
        if (!resumen.empty()) FRegistrar(resumen);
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
        resultado = consulta();
    } catch (...) {
        terminar();
        promesa.set_exception(std::current_exception());
        throw;
    }
    terminar();
    promesa.set_value(resultado);
    return resultado;
}

bool TRecepcionPedidos::Recordado(const std::string& id, std::string& resumen) {
    const auto it = FRecordados.find(id);
    if (it == FRecordados.end()) return false;
    const auto ahora = FReloj();
    if (ahora - it->second >= kMemoria) {
        FRecordados.erase(it);
        return false;
    }
    Contar(id, ahora, resumen);
    return true;
}

void TRecepcionPedidos::Contar(const std::string& id, std::chrono::steady_clock::time_point ahora,
                               std::string& resumen) {
    if (!FAbierto || ahora - FInicio >= std::chrono::minutes(1)) {
        // The minute of the last record has passed: its count is written,
        // and this refusal is counted in a minute of its own.
        resumen = Resumen();
        FAbierto = true;
        FInicio = ahora;
        FCallados = 0;
    }
    ++FCallados;
    FUltimo = id;
}

void TRecepcionPedidos::Rechazado(const std::string& id, const std::string& mensaje) {
    std::string resumen;
    bool registrar = false;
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
        FRecordados[id] = ahora;
        if (FAbierto && ahora - FInicio < std::chrono::minutes(1)) {
            Contar(id, ahora, resumen);
        } else {
            resumen = Resumen();
            FAbierto = true;
            FInicio = ahora;
            FCallados = 0;
            FUltimo.clear();
            registrar = true;
        }
    }
    if (!resumen.empty()) FRegistrar(resumen);
    if (registrar) FRegistrar(mensaje);
}

void TRecepcionPedidos::Cerrar() {
    std::string resumen;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        resumen = Resumen();
        FAbierto = false;
        FCallados = 0;
        FUltimo.clear();
    }
    if (!resumen.empty()) FRegistrar(resumen);
}

// The refusals of the minute not logged one by one; empty when there were
// none. The mutex is held.
std::string TRecepcionPedidos::Resumen() const {
    if (!FAbierto || FCallados == 0) return {};
    return "Se han rechazado " + std::to_string(FCallados) +
           " llamadas más en ese minuto por pedidos que la tienda no tiene (la última, del pedido " + FUltimo + ")";
}
