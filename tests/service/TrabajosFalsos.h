#pragma once
// Jobs that only record what the service asks of them: which job ran, on
// which data module, how many ran at the same time, and which orders were
// imported (each one with its link row, as the real import writes it).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"
#include "sync/Trabajos.h"

class TTrabajosFalsos : public TTrabajos {
public:
    void Ejecutar(TTrabajo trabajo, TPrestaShopServerData& dm, const std::atomic<bool>& parada) override {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            ++FEnCurso;
            maxEnCurso = std::max(maxEnCurso, FEnCurso);
        }
        std::string error;
        try {
            if (alEjecutar) alEjecutar(trabajo, parada);
            if (conDatos) conDatos(trabajo, dm);
        } catch (const std::exception& e) {
            error = e.what();
        }
        {
            std::lock_guard<std::mutex> lock(FMutex);
            --FEnCurso;
            ejecutados.push_back(trabajo);
        }
        FCambio.notify_all();
        if (!error.empty()) throw rtl::Exception(error);
        if (!fallo.empty()) throw rtl::Exception(fallo);
    }

    TPedidoImportado ImportarPedidoPS(pugi::xml_node pedido, db::Query& query) override {
        if (alImportar) alImportar(pedido, query);
        const std::string id = pedido.child("id").text().get();
        const int numero = 345 + static_cast<int>(Importados().size());
        db::Query q(query.GetDatabase(), query.GetTransaction());
        q.SQL().SetText("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, :N)");
        q.ParamByName("N").SetInteger(numero);
        q.ExecSQL();
        q.SQL().SetText("INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (:ID, 1, 1, :N)");
        q.ParamByName("ID").SetString(id);
        q.ParamByName("N").SetInteger(numero);
        q.ExecSQL();
        query.GetTransaction().Commit();
        std::lock_guard<std::mutex> lock(FMutex);
        importados.push_back(id);
        return {1, numero};
    }

    std::vector<TTrabajo> Ejecutados() {
        std::lock_guard<std::mutex> lock(FMutex);
        return ejecutados;
    }
    std::vector<std::string> Importados() {
        std::lock_guard<std::mutex> lock(FMutex);
        return importados;
    }
    // Waits until the condition on the jobs run so far holds.
    bool Esperar(const std::function<bool(const std::vector<TTrabajo>&)>& condicion,
                 std::chrono::seconds tope = std::chrono::seconds(30)) {
        std::unique_lock<std::mutex> lock(FMutex);
        return FCambio.wait_for(lock, tope, [&] { return condicion(ejecutados); });
    }
    int MaxEnCurso() {
        std::lock_guard<std::mutex> lock(FMutex);
        return maxEnCurso;
    }

    std::function<void(TTrabajo, const std::atomic<bool>&)> alEjecutar;
    // Run after alEjecutar, with the data module the job was given.
    std::function<void(TTrabajo, TPrestaShopServerData&)> conDatos;
    std::function<void(pugi::xml_node, db::Query&)> alImportar;
    std::string fallo;

private:
    std::mutex FMutex;
    std::condition_variable FCambio;
    std::vector<TTrabajo> ejecutados;
    std::vector<std::string> importados;
    int FEnCurso = 0;
    int maxEnCurso = 0;
};
