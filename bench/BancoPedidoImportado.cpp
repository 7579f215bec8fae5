#include "bench/BancoPedidoImportado.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "service/PrestaShopServerMethods.h"
#include "service/ServidorREST.h"
#include "tests/service/ConexionesCrudas.h"
#include "tests/service/IniSesion.h"
#include "tests/service/LlamadorInsistente.h"
#include "tests/service/TrabajosFalsos.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/support/Espera.h"
#include "tests/support/EsquemaPrueba.h"
#include "tests/support/PrestaShopStandIn.h"

namespace {

using std::chrono::milliseconds;

// The status of one call from `desde` on a connection of its own (0: no
// answer within a minute).
int Llamar(uint16_t puerto, const std::string& desde, const std::string& metodo) {
    const int fd = conexionescrudas::Conectar(desde, puerto);
    if (fd < 0) return 0;
    // Asking for the close lets the reader below take the end of the connection as the end of the
    // answer.
    conexionescrudas::EnviarTodo(fd, std::string("GET ") + llamadorinsistente::kRuta + metodo +
                                         " HTTP/1.1\r\nHost: tienda\r\nConnection: close\r\n\r\n");
    const std::string r = conexionescrudas::LeerHastaCierre(fd, milliseconds(60000));
    close(fd);
    // The status is the three characters after the version: "HTTP/1.1 200 OK" gives 200. An answer
    // that is too short or starts otherwise gives 0.
    return r.rfind("HTTP/1.1 ", 0) == 0 && r.size() >= 12 ? std::stoi(r.substr(9, 3)) : 0;
}

long long Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<milliseconds>(d).count();
}

}  // namespace

bool TBancoPedidoImportado::Medir(int direcciones, int llamadas, TResultado& r) {
    r = TResultado{};
    r.direcciones = direcciones;
    instalacion::TBDSistema sistema;
    inisesion::Escribir(inisesion::SistemaLocal(sistema.carpeta));
    esquemaprueba::BaseConEsquema erp;
    testsupport::PrestaShopStandIn shop;
    avisos::TEntorno env(instalacion::IniConBases(erp.Path(), sistema.carpeta,
                                                  "URL PrestaShop=" + shop.ShopUrl() +
                                                      "\nWebservice API Key=" + shop.Key() +
                                                      "\n[DataSnap Server]\nDireccion=127.0.0.1\nHttpPort=0\n"),
                         TTipoPrograma::Servicio);
    // The order the shop calls for, imported before (by the desktop
    // program, say: the service has not seen it).
    erp.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);\n"
             "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (77, 1, 1, 900);\n");
    std::timed_mutex bloqueo;
    std::atomic<bool> parada{false};
    TTrabajosFalsos trabajos;
    TContextoServidor contexto;
    contexto.dm = env.dm.get();
    contexto.bloqueoTrabajos = &bloqueo;
    contexto.trabajos = &trabajos;
    contexto.parada = &parada;
    TServidorREST servidor(contexto);
    try {
        servidor.Iniciar();
    } catch (const std::exception&) {
        return false;
    }
    // Known only now: the settings ask for port 0, which leaves the choice to the system.
    const uint16_t puerto = servidor.Puerto();

    std::atomic<bool> fin{false};
    std::atomic<long> inundacion{0};
    std::vector<std::thread> hilos;
    const auto desde = conexionescrudas::Direcciones(direcciones);
    // One thread for each address. `h` is captured by value, since the loop changes it while the
    // threads start; the rest is shared by reference and outlives the join below.
    for (int h = 0; h < direcciones; ++h)
        hilos.emplace_back([&, h] {
            llamadorinsistente::Llamar(puerto, desde[static_cast<size_t>(h)], static_cast<uint32_t>(h) + 1, fin,
                                       inundacion);
        });
    // Waits for an average of four flood answers per caller, 40 for 10 addresses, so the timed
    // calls meet a flood already running.
    testsupport::Esperar([&] { return inundacion.load() >= 4L * direcciones; }, milliseconds(120000));
    // Answers from the warm-up are taken off, so the rate covers the span of the timed calls
    // alone: 500 more answers in 10 s give 50 a second.
    const long antes = inundacion.load();
    const auto inicio = std::chrono::steady_clock::now();
    std::vector<long long> esperas;
    for (int i = 0; i < llamadas; ++i) {
        const auto t = std::chrono::steady_clock::now();
        const int status = Llamar(puerto, "127.0.0.2", "RecibirPedido/77");
        ++r.llamadas;
        // Only a 200 gives a wait; other calls show as the difference between `llamadas` and
        // `respondidas`.
        if (status == 200) {
            ++r.respondidas;
            esperas.push_back(Ms(std::chrono::steady_clock::now() - t));
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    r.inundacionPorSegundo = static_cast<double>(inundacion.load() - antes) / segundos;
    // The flag ends the callers' loops, without which the joins would not return. The server stops
    // after them, so no caller loses it in the middle of a call.
    fin = true;
    for (auto& h : hilos) h.join();
    servidor.Detener();
    std::sort(esperas.begin(), esperas.end());
    if (!esperas.empty()) {
        // With 10 answers these are indexes 5 and 9, so the 90th percentile is then the longest
        // wait as well. With none, all three stay 0.
        r.medianaMs = esperas[esperas.size() / 2];
        r.p90Ms = esperas[std::min(esperas.size() - 1, esperas.size() * 9 / 10)];
        r.maximaMs = esperas.back();
    }
    return true;
}
