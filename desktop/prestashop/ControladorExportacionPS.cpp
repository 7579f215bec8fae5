#include "desktop/prestashop/ControladorExportacionPS.h"

#include <set>

#include "desktop/InterfazVentana.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

const char* const kNombresTarifa[] = {"Tarifa 1", "Tarifa 1 esp.", "Tarifa 2", "Tarifa 2 esp.", "Tarifa 3",
                                      "Tarifa 3 esp."};
const char* const kNombresAdicional[] = {" (Tarifa 1)", " (Tarifa 1 especial)", " (Tarifa 2)",
                                         " (Tarifa 2 especial)", " (Tarifa 3)", " (Tarifa 3 especial)"};
const char* const kRecursos[] = {"products", "product_options", "product_option_values", "combinations",
                                 "specific_prices"};

}  // namespace

TControladorExportacionPS::TControladorExportacionPS(TPrestaShopServerData& dm, TInterfazVentana& ui)
    : FDm(dm),
      FUI(ui),
      FRejilla(TConfiguracionRejilla::Exportacion(), dm.FRutaIniConfig),
      FTransaccion(dm.AlmacenDB, {"read_committed", "rec_version", "nowait"}),
      FQuery(dm.AlmacenDB, FTransaccion),
      FTransaccion2(dm.AlmacenDB, {"read_committed", "rec_version", "nowait"}),
      FQuery2(dm.AlmacenDB, FTransaccion2) {
    auto ini = FDm.Ini();
    FProductosVisibles = ini->ReadInteger("PrestaShop", "Productos Visibles", 0) != 0;
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(FDm);
    FUrlPrestaShop = a.url;
    FApiKey = a.clave;
    FStockExportar = ini->ReadInteger("PrestaShop", "Stock a Exportar", -1);
    FAlmacenPrestaShop = ini->ReadString("PrestaShop", "Almacen PrestaShop", "");
    FTarifaExportar = ini->ReadInteger("PrestaShop", "Tarifa exportar", 0);
    FSubfamiliaAsociada = ini->ReadInteger("PrestaShop", "Subfamilia asociada", 0) != 0;
    FTraspasarTarifaAdicional = ini->ReadInteger("PrestaShop", "TraspasarTarifaAdicional", 0) != 0;
    FTarifaAdicional = ini->ReadInteger("PrestaShop", "TarifaAdicional", 0);

    // A failed read is logged by the data module; the window then works as
    // if no export warehouse were configured.
    try {
        FAlmacenesExportacion = FDm.ObtenerAlmacenesExportacion(FQuery);
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
    } catch (const std::exception&) {
        FAlmacenesExportacion.clear();
    }

    FTextoTarifa = FTarifaExportar >= 0 && FTarifaExportar <= 5 ? kNombresTarifa[FTarifaExportar] : "Tarifa 1 esp.";
    if (FTraspasarTarifaAdicional && FTarifaAdicional >= 0 && FTarifaAdicional <= 5)
        FTextoTarifa += kNombresAdicional[FTarifaAdicional];
    if (!FAlmacenesExportacion.empty()) {
        for (size_t i = 0; i < FAlmacenesExportacion.size(); ++i)
            FTextoStock += (i ? ", " : "") + FAlmacenesExportacion[i];
    } else if (FStockExportar == 0) {
        FTextoStock = "Suma de todos los almacenes.";
    } else if (FStockExportar >= 1) {
        FTextoStock = FAlmacenPrestaShop;
    }
    try {
        FDm.LeerNDecimales();
    } catch (const std::exception& e) {
        Info(std::string("Exception: ") + e.what());
    }
    FRejilla.CargarConfiguracionGrid();
}

TControladorExportacionPS::~TControladorExportacionPS() {
    try {
        FQuery.Close();
        FQuery2.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        if (FTransaccion2.InTransaction()) FTransaccion2.Rollback();
    } catch (...) {
        // A lost attachment has dropped them already.
    }
}

const std::vector<std::string>& TControladorExportacionPS::Tipos() {
    static const std::vector<std::string> tipos = {"-- SELECCIONAR --",      "Productos",
                                                   "Propiedades",            "Valores de propiedades",
                                                   "Combinaciones - Desgloses", "Precios específicos (Ofertas Dto.)"};
    return tipos;
}

void TControladorExportacionPS::Info(const std::string& texto) { FRejilla.MostrarInfo(texto); }

void TControladorExportacionPS::Log(uint8_t nivel, const std::string& texto) {
    FDm.EscribirLog(nivel, true, "Sistema", "-", texto);
}

const std::string& TControladorExportacionPS::Valor(std::size_t fila, const char* campo) const {
    return FRejilla.Lista().Valor(fila, campo);
}

void TControladorExportacionPS::Habilitar(bool habilitado) {
    for (const char* g : {kTipo, kRefrescar, kExportar, kBuscar, kRejilla}) FUI.Habilitar(g, habilitado);
    FRejilla.BloquearFiltros(!habilitado);
}

bool TControladorExportacionPS::CambiarTipoElemento(int tipo) {
    if (FOcupado) return false;
    if (tipo < -1 || tipo > 4) tipo = -1;
    FOcupado = true;
    Habilitar(false);
    FRejilla.CambiarTipoElemento(tipo, Tipos()[static_cast<size_t>(tipo + 1)], [this](TControladorRejilla& r) {
        // The kind change has unblocked the filter: blocked again while the
        // list is loaded.
        r.BloquearFiltros(true);
        ConfigurarColumnas(r);
        CargarElementos(r);
    });
    FUI.Habilitar(kCasillas, tipo != Valores);
    FUI.Habilitar(kTarifaStock, tipo == Productos || tipo == Combinaciones || tipo == PreciosEspecificos);
    FOcupado = false;
    Habilitar(true);
    return true;
}

// --- marks --------------------------------------------------------------------

namespace {

std::string Invertida(const std::string& marca) { return marca == "S" ? "N" : "S"; }

}  // namespace

void TControladorExportacionPS::PulsarCelda(std::size_t fila, const std::string& campo) {
    if (FOcupado || campo != "EXPORTAR" || fila >= FRejilla.Lista().NumFilas()) return;
    TModeloRejilla& l = FRejilla.Lista();
    if (TipoElemento() == Valores) {
        // Every value of the same property that the list shows.
        const std::string propiedad = l.Valor(fila, "PROPIEDAD_");
        for (std::size_t p = 0; p < l.NumVisibles(); ++p) {
            const std::size_t f = l.FilaVisible(p);
            if (l.Valor(f, "PROPIEDAD_") == propiedad) l.Asignar(f, "EXPORTAR", Invertida(l.Valor(f, "EXPORTAR")));
        }
    } else if (l.Valor(fila, "PS_SINC") != "S") {
        l.Asignar(fila, "EXPORTAR", Invertida(l.Valor(fila, "EXPORTAR")));
    }
    FRejilla.ListaModificada();
}

void TControladorExportacionPS::PulsarEspacio(std::size_t fila, const std::string& campo) {
    if (FOcupado || campo != "EXPORTAR" || fila >= FRejilla.Lista().NumFilas()) return;
    TModeloRejilla& l = FRejilla.Lista();
    const int tipo = TipoElemento();
    if (tipo == Valores || tipo == PreciosEspecificos || l.Valor(fila, "PS_SINC") != "S") {
        l.Asignar(fila, "EXPORTAR", Invertida(l.Valor(fila, "EXPORTAR")));
        FRejilla.ListaModificada();
    }
}

void TControladorExportacionPS::PulsarTituloMarca(const std::string& campo) {
    if (FOcupado || (campo != "EXPORTAR" && campo != "ACTIVO")) return;
    TModeloRejilla& l = FRejilla.Lista();
    bool& todos = campo == "EXPORTAR" ? FTodosMarcados : FTodosActivo;
    for (std::size_t p = 0; p < l.NumVisibles(); ++p) {
        const std::size_t f = l.FilaVisible(p);
        if (todos)
            l.Asignar(f, campo, "N");
        else if ((campo == "EXPORTAR" && TipoElemento() == Valores) || l.Valor(f, "PS_SINC") != "S")
            l.Asignar(f, campo, "S");
    }
    todos = !todos;
    if (l.NumVisibles() > 0) l.IrA(0);
    FRejilla.ListaModificada();
}

std::optional<TControladorExportacionPS::TColor> TControladorExportacionPS::ColorFila(std::size_t fila) const {
    const int tipo = TipoElemento();
    if (tipo < 0 || tipo == Valores || fila >= FRejilla.Lista().NumFilas()) return std::nullopt;
    const std::string& sinc = FRejilla.Lista().Valor(fila, "PS_SINC");
    if (sinc == "S") return kVerde;
    if (sinc == "N") return kNaranja;
    return kGris;
}

bool TControladorExportacionPS::MarcaInactiva(std::size_t fila) const {
    const int tipo = TipoElemento();
    return (tipo == Productos || tipo == Combinaciones) && fila < FRejilla.Lista().NumFilas() &&
           FRejilla.Lista().Valor(fila, "PS_SINC") == "S";
}

// --- run ----------------------------------------------------------------------

int TControladorExportacionPS::FiltrarMarcados() {
    TModeloRejilla& l = FRejilla.Lista();
    std::set<std::size_t> marcados;
    for (std::size_t p = 0; p < l.NumVisibles(); ++p) {
        const std::size_t f = l.FilaVisible(p);
        if (l.Valor(f, "EXPORTAR") == "S") marcados.insert(f);
    }
    l.Filtrar([marcados](const TModeloRejilla&, std::size_t f) { return marcados.count(f) != 0; });
    if (l.NumVisibles() > 0) l.IrA(0);
    FRejilla.ListaModificada();
    return static_cast<int>(marcados.size());
}

int TControladorExportacionPS::ContarProductosSinCategoria() {
    TModeloRejilla& l = FRejilla.Lista();
    int n = 0;
    for (std::size_t p = 0; p < l.NumVisibles(); ++p) {
        const std::size_t f = l.FilaVisible(p);
        if (l.Valor(f, "EXPORTAR") != "S") continue;
        FQuery.Close();
        FQuery.SQL().SetText("SELECT ID_CATEGORIA FROM PS_CATEGORIA WHERE SUBFAMILIA_ = :SUBFAMILIA_");
        FQuery.ParamByName("SUBFAMILIA_").SetString(l.Valor(f, "SUBFAMILIA_"));
        FQuery.Open();
        if (FQuery.Eof()) ++n;
        FQuery.Close();
    }
    if (FTransaccion.InTransaction()) FTransaccion.Commit();
    return n;
}

void TControladorExportacionPS::Exportar() {
    if (FOcupado) return;
    const int tipo = TipoElemento();
    if (FUrlPrestaShop.empty() || FApiKey.empty() || tipo < 0) return;
    FOcupado = true;
    Habilitar(false);
    try {
        const WebServicePS::TAjustes a = Ajustes();
        const std::string url = Url(a, std::string(kRecursos[tipo]) + "?schema=blank");
        Info("Enviando petición al servicio web en la url: " + WebServicePS::OcultarCredenciales(url));
        const net::HttpResponse r = Pedir(net::Method::Get, url);
        if (r.status == 200) {
            Info("Plantilla para insertar elementos recibida correctamente.");
            pugi::xml_document plantilla;
            WebServicePS::CargarXml(plantilla, r.body);
            FUI.Progreso(0, 0);
            const int n = FiltrarMarcados();
            FUI.Progreso(n > 0 ? 1 : 0, n);
            bool seguir = true;
            if (FSubfamiliaAsociada && tipo == Productos && ContarProductosSinCategoria() > 0)
                seguir = FUI.Pregunta(
                    "Existen productos que no tienen asociada la subfamilia con una categoría en PrestaShop. Está "
                    "seguro de continuar?");
            if (seguir) {
                // The rows are taken before the walk: nothing the exports do
                // changes which rows the run handles.
                std::vector<std::size_t> filas;
                for (std::size_t p = 0; p < FRejilla.Lista().NumVisibles(); ++p)
                    filas.push_back(FRejilla.Lista().FilaVisible(p));
                int hechas = 0;
                for (const std::size_t f : filas) {
                    rtl::ProcessMessages();
                    if (FRejilla.Lista().Valor(f, "EXPORTAR") != "S") continue;
                    pugi::xml_document copia;
                    copia.append_copy(plantilla.document_element());
                    ExportarFila(f, copia.document_element());
                    // Offers do not move the bar; the end of the run sets it.
                    if (tipo != PreciosEspecificos) FUI.Progreso(++hechas, n);
                    rtl::ProcessMessages();
                }
            }
            FTodosMarcados = false;
            FUI.Progreso(n, n);
            rtl::ProcessMessages();
            // The new link and synchronisation states; the marks go.
            FRejilla.Lista().Filtrar({});
            FRejilla.CambiarTipoElemento(tipo, Tipos()[static_cast<size_t>(tipo + 1)],
                                         [this](TControladorRejilla& rej) {
                                             rej.BloquearFiltros(true);
                                             ConfigurarColumnas(rej);
                                             CargarElementos(rej);
                                         });
            FUI.Progreso(0, 0);
        } else {
            Info("Error enviando petición al servicio web (" + std::to_string(r.status) + "): " + r.body);
        }
    } catch (const std::exception& e) {
        FUI.Progreso(0, 0);
        Info(std::string("Excepción enviando petición al servicio web: ") + e.what());
    }
    FOcupado = false;
    Habilitar(true);
}

void TControladorExportacionPS::ExportarFila(std::size_t fila, pugi::xml_node raiz) {
    switch (TipoElemento()) {
        case Productos: ExportarFilaProducto(fila, raiz); break;
        case Propiedades: ExportarFilaPropiedad(fila, raiz); break;
        case Valores: ExportarFilaValorPropiedad(fila, raiz); break;
        case Combinaciones: ExportarFilaCombinacion(fila, raiz); break;
        case PreciosEspecificos: ExportarFilaPrecioEspecifico(fila, raiz); break;
        default: break;
    }
}
