#pragma once
// What the order calls of the server methods share, so that a caller that
// repeats RecibirPedido for an order the shop does not have costs neither a
// shop request nor a log record each time:
// - calls for the same order id while one is being looked up wait for that
//   one and share its answer;
// - an id the shop refused (it does not have the order) is answered from
//   memory for a short time after;
// - the first refusal of a minute is logged as it always was, the others of
//   that minute as one record with their count;
// - so are calls whose id no order can have (not a number, beyond the
//   ERP's range), counted apart.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>

#include "service/RegistroPorMinuto.h"

class TRecepcionPedidos {
public:
    using TReloj = std::function<std::chrono::steady_clock::time_point()>;
    using TRegistrar = std::function<void(const std::string& mensaje)>;

    static constexpr std::chrono::seconds kMemoria{30};
    static constexpr std::size_t kMaxRecordados = 4096;

    // `registrar` writes one record under the category of the order calls.
    explicit TRecepcionPedidos(TRegistrar registrar);
    ~TRecepcionPedidos();
    TRecepcionPedidos(const TRecepcionPedidos&) = delete;
    TRecepcionPedidos& operator=(const TRecepcionPedidos&) = delete;

    // Runs `consulta` for the id and returns its answer, with these
    // exceptions: an id the shop refused within kMemoria answers true at
    // once and counts as one more refusal; while a call for the same id runs
    // `consulta`, `esperar` is given that call's answer to wait for (it may
    // refuse to wait by raising), and its value or exception is this call's
    // too.
    bool Consultar(const std::string& id, const std::function<bool()>& consulta,
                   const std::function<bool(const std::shared_future<bool>&)>& esperar);
    // The shop does not have the order: remembered, and logged unless a
    // refusal was already logged in this minute (`mensaje`: the record as
    // it stands alone, "Error al recibir pedido <id>:<reason>").
    void Rechazado(const std::string& id, const std::string& mensaje);
    // The id of a call is not one an order can have: logged unless such a call was
    // already logged in this minute (`mensaje`: the record as it stands
    // alone, "Error al recibir pedido <id>:<reason>"; `id` as it may stand
    // in a log).
    void IdNoValido(const std::string& id, const std::string& mensaje);
    // Writes the count of the refusals not yet logged (the server stops).
    void Cerrar();

    void SetReloj(TReloj reloj);

    // The calls now waiting for another call's look-up. They have a cap of
    // their own: counted with the calls that wait for the job lock, a crowd
    // of them would refuse the very look-up they wait for.
    std::atomic<int>* Esperando() { return &FEsperando; }

private:
    // Consultar's memory; the mutex is held.
    bool Recordado(const std::string& id);

    TRegistrar FRegistrar;
    TReloj FReloj;
    std::mutex FMutex;
    std::atomic<int> FEsperando{0};
    std::map<std::string, std::shared_future<bool>> FEnCurso;
    std::map<std::string, std::chrono::steady_clock::time_point> FRecordados;  // id -> refused at
    // The first refusal of a minute logged, those after it counted; the
    // same for the ids that are not a number.
    TRegistroPorMinuto FMinuto;
    TRegistroPorMinuto FNoValidos;
};
