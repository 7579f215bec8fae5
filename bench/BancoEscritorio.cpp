/*
 * Drives the import window's controller, its grid and a Qt model with no real widgets, and times
 * single user steps on them. Abrir has to run before the steps, because it builds the ground, the
 * model and the grid's interface that they use. Each step passes through Medir, which installs the
 * message hook, runs the step and reads the row count from the model. The hook's marks and the
 * grid's interface are file-level variables, so a process can measure one bench at a time.
 */
#include "bench/BancoEscritorio.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "desktop/grid/InterfazRejilla.h"
#include "desktop/grid/ModeloTablaRejilla.h"
#include "platform/rtl/Reporter.h"

namespace {

using TReloj = std::chrono::steady_clock;

// The hook's calls during a step: the longest time between two of them
// (and from the step's start to the first, from the last to its end).
TReloj::time_point gUltima;
double gHuecoMaxMs = 0;

// Measures from the previous mark, keeps the larger gap and moves the mark to now. Marks at 0, 30
// and 100 ms leave 70.
void Anotar() {
    const auto ahora = TReloj::now();
    gHuecoMaxMs = std::max(gHuecoMaxMs, std::chrono::duration<double, std::milli>(ahora - gUltima).count());
    gUltima = ahora;
}

// The grid's widgets as far as the benchmark needs them: every change
// resets the Qt model and the view reads it again.
class TRejillaModelo : public TInterfazRejilla {
public:
    explicit TRejillaModelo(std::function<void()> recargar) : FRecargar(std::move(recargar)) {}
    void InfoCambiada() override {}
    void ListaCambiada() override { FRecargar(); }
    void ColumnasCambiadas() override { FRecargar(); }
    void ControlesCambiados() override {}
    void EstadoCambiado() override {}
    void FiltrosBloqueados(bool) override {}

private:
    // Runs inside the grid's own notification, so the model's reset and the reading of the first
    // screen count in the time of the step that caused them.
    std::function<void()> FRecargar;
};

// The grid is handed a bare pointer to this object, so it must be detached from the grid before it
// is reset.
std::unique_ptr<TRejillaModelo> gInterfaz;

}  // namespace

TBancoEscritorio::TBancoEscritorio() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "banco-escritorio-XXXXXX").string();
    // mkdtemp replaces the six X in place, which is why it gets the string's own buffer and why
    // the name has to end in them.
    if (!mkdtemp(plantilla.data())) std::abort();
    FCarpeta = plantilla;
}

// The order matters: the grid lets go of the interface before that is destroyed, the interface
// goes before the model its callback reloads, and the model goes before TearDown ends the ground
// under it. The window may be null here, when Abrir was not called.
TBancoEscritorio::~TBancoEscritorio() {
    rtl::SetProcessMessagesHook(nullptr);
    if (ventana_) ventana_->Rejilla().Interfaz(nullptr);
    gInterfaz.reset();
    FModelo.reset();
    TearDown();
    // With an error code, a folder that cannot be removed does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(FCarpeta, ec);
}

void TBancoEscritorio::Abrir() {
    // Called by hand, as is TearDown in the destructor: no test runner drives this fixture.
    SetUp();
    ImportacionPS::Abrir();
    FModelo = std::make_unique<TModeloTablaRejilla>(V().Rejilla());
    gInterfaz = std::make_unique<TRejillaModelo>([this] {
        FModelo->Recargar();
        Vista();
    });
    V().Rejilla().Interfaz(gInterfaz.get());
    // The first request of a process builds the trust store and connects:
    // a window pays it once, before the lists measured here.
    V().CambiarTipoElemento(TControladorPrestaShopImportacion::kCategorias);
}

void TBancoEscritorio::Vista() {
    const int filas = FModelo->rowCount();
    const int columnas = FModelo->columnCount();
    // Caps the reading at 40 rows: a list of 10,000 rows and 8 columns has 320 cells read, each
    // for its text and its check mark.
    for (int f = 0; f < std::min(filas, 40); ++f)
        for (int c = 0; c < columnas; ++c) {
            FModelo->data(FModelo->index(f, c), Qt::DisplayRole);
            FModelo->data(FModelo->index(f, c), Qt::CheckStateRole);
        }
}

void TBancoEscritorio::Clientes(int n) {
    // Emptied first, so that a second call does not add to the customers of the first.
    shop_.Clear("customers");
    std::string xml = "<prestashop><customers>";
    for (int i = 1; i <= n; ++i) {
        const std::string id = std::to_string(100000 + i);
        // The multiplier scatters the last names, so that sorting by them has work to do: customer
        // 1 gets 7919, customer 13 gets 102947 % 100003 = 2944.
        xml += "<customer><id>" + id + "</id><firstname>Nombre " + std::to_string(i % 977) +
               "</firstname><lastname>Apellido " + std::to_string((i * 7919) % 100003) + "</lastname><email>c" + id +
               "@example.com</email></customer>";
    }
    shop_.Seed(xml + "</customers></prestashop>");
}

void TBancoEscritorio::PedidosTienda(int n) {
    shop_.Seed("<prestashop><order_states>"
               "<order_state><id>2</id><name><language id=\"1\">En espera</language></name></order_state>"
               "<order_state><id>3</id><name><language id=\"1\">Pagado</language></name></order_state>"
               "</order_states></prestashop>");
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> pedidos;
    pedidos.reserve(static_cast<std::size_t>(n));
    // Even positions get state 3 and odd ones state 2, both seeded above: order 1001 is in state
    // 3, order 1002 in state 2.
    for (int i = 0; i < n; ++i) pedidos.push_back({std::to_string(1001 + i), {{"current_state", i % 2 ? "2" : "3"}}});
    Pedidos(pedidos);
}

template <class F>
TBancoEscritorio::TPaso TBancoEscritorio::Medir(F&& paso) {
    TPaso r;
    gHuecoMaxMs = 0;
    rtl::SetProcessMessagesHook(&Anotar);
    const auto inicio = TReloj::now();
    // The first gap starts with the step; an older mark would count the idle time before it.
    gUltima = inicio;
    r.ok = paso();
    // Closes the last gap. A step that never calls the hook thus reports its whole duration
    // instead of 0.
    Anotar();
    r.segundos = std::chrono::duration<double>(TReloj::now() - inicio).count();
    rtl::SetProcessMessagesHook(nullptr);
    r.huecoMaxMs = gHuecoMaxMs;
    r.filas = FModelo->rowCount();
    return r;
}

TBancoEscritorio::TPaso TBancoEscritorio::Cargar(int tipo) {
    // Drops the requests logged so far, so that the loop below counts this load's alone. The other
    // steps leave both counts at -1.
    shop_.ClearRequests();
    TPaso r = Medir([&] { return V().CambiarTipoElemento(tipo); });
    r.peticiones = 0;
    r.peticionesEstados = 0;
    for (const auto& q : shop_.Requests()) {
        ++r.peticiones;
        // rfind with position 0 can match only at the start, so this is a prefix test: a path such
        // as /api/order_states/3 counts too.
        if (q.path == "/api/order_states/" || q.path.rfind("/api/order_states/", 0) == 0) ++r.peticionesEstados;
    }
    return r;
}

TBancoEscritorio::TPaso TBancoEscritorio::Filtrar() {
    return Medir([&] {
        // Works on a copy of the controls and sets it back whole, so the controls not named here
        // keep their values.
        TControlesFiltro c = V().Rejilla().Controles();
        c.Buscar = "Nombre 1";
        c.CampoFiltro = "Nombre";
        V().Rejilla().Controles(c);
        V().Rejilla().AplicarFiltro();
        return true;
    });
}

TBancoEscritorio::TPaso TBancoEscritorio::QuitarFiltro() {
    return Medir([&] {
        TControlesFiltro c = V().Rejilla().Controles();
        // Only the search text is emptied; the chosen field stays as Filtrar left it.
        c.Buscar.clear();
        V().Rejilla().Controles(c);
        V().Rejilla().AplicarFiltro();
        return true;
    });
}

TBancoEscritorio::TPaso TBancoEscritorio::Ordenar() {
    return Medir([&] {
        // Finds the column by its field, not by position. A list without that field makes the step
        // report ok = false.
        const auto& columnas = V().Rejilla().Columnas();
        for (std::size_t i = 0; i < columnas.size(); ++i)
            if (columnas[i].Campo == "lastname") return V().Rejilla().ClickTitulo(i);
        return false;
    });
}

TBancoEscritorio::TPaso TBancoEscritorio::MarcarTodo() {
    return Medir([&] {
        V().ClickTituloMarca();
        return true;
    });
}

TBancoEscritorio::TPaso TBancoEscritorio::Exportar(int formato) {
    // One file for each format, under the bench's own folder, which the destructor removes: format
    // 2 writes lista2.
    const std::string fichero = FCarpeta + "/lista" + std::to_string(formato);
    return Medir([&] { return V().Rejilla().Exportar(formato, fichero, [](int, int) {}); });
}
