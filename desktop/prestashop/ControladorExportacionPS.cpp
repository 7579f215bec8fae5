/*
 * Runs the export of the marked rows to the shop. Exportar fetches a blank XML record for the
 * chosen kind once, then hands each marked visible row its own copy through ExportarFila to the
 * export of that kind. The kind number ties the parts together: it picks the web service resource,
 * the export method, and whether the list's columns and SQL come from here or from the base class.
 * Events are processed between rows, so a cancel takes effect there.
 */
#include "desktop/prestashop/ControladorExportacionPS.h"

#include "desktop/window/InterfazVentana.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// Indexed by the kind number, so the order must follow the kinds: PreciosEspecificos is 4 and
// gives "specific_prices".
const char* const kRecursos[] = {"products", "product_options", "product_option_values", "combinations",
                                 "specific_prices"};

}  // namespace

TControladorExportacionPS::TControladorExportacionPS(TPrestaShopServerData& dm, TInterfazVentana& ui)
    : TControladorExportacion(dm, ui,
                              {&Tipos(),
                               {"Tarifa 1", "Tarifa 1 esp.", "Tarifa 2", "Tarifa 2 esp.", "Tarifa 3", "Tarifa 3 esp."},
                               "Tarifa 1 esp.",
                               "IVA",
                               false,
                               TConfiguracionRejilla::Exportacion()}) {
    // Exportar returns at once while the URL or the key kept here is empty.
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(FDm);
    FUrlPrestaShop = a.url;
    FApiKey = a.clave;
    FCliente.SetProgress(FEspera.Observador());
}

// An item's position is its kind plus one: "Precios específicos (Ofertas Dto.)" stands at 5 and is
// kind 4.
const std::vector<std::string>& TControladorExportacionPS::Tipos() {
    static const std::vector<std::string> tipos = {"-- SELECCIONAR --",      "Productos",
                                                   "Propiedades",            "Valores de propiedades",
                                                   "Combinaciones - Desgloses", "Precios específicos (Ofertas Dto.)"};
    return tipos;
}

// --- run ----------------------------------------------------------------------

void TControladorExportacionPS::Exportar() {
    // Nor from inside another window's request that waits for its answer.
    if (FOcupado || rtl::AnswerPending()) return;
    const int tipo = TipoElemento();
    if (FUrlPrestaShop.empty() || FApiKey.empty() || tipo < 0) return;
    const TEnExportacion enCurso(*this);
    try {
        const WebServicePS::TAjustes a = Ajustes();
        // Kind 1 asks for "product_options?schema=blank", the empty record that the row exports
        // fill in.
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
            // A "no" to the question skips the rows, but the list is still loaded again below.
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
                    // Lets the window handle its events, a cancel among them, which is why
                    // Cancelada() is asked straight after.
                    rtl::ProcessMessages();
                    if (Cancelada()) break;
                    if (FRejilla.Lista().Valor(f, "EXPORTAR") != "S") continue;
                    // A fresh copy for each row, so that values filled in for one never reach the
                    // next.
                    pugi::xml_document copia;
                    copia.append_copy(plantilla.document_element());
                    ExportarFila(f, copia.document_element());
                    // The cancel may have come during the export itself; such a row does not move
                    // the bar.
                    if (Cancelada()) break;
                    // Offers do not move the bar; the end of the run sets it.
                    if (tipo != PreciosEspecificos) FUI.Progreso(++hechas, n);
                    rtl::ProcessMessages();
                }
            }
            // A cancelled loop also comes through here, so the rows exported before the cancel
            // show their new state.
            FTodosMarcados = false;
            FUI.Progreso(n, n);
            rtl::ProcessMessages();
            // The new link and synchronisation states; the marks go.
            Recargar();
            FUI.Progreso(0, 0);
        } else {
            Info("Error enviando petición al servicio web (" + std::to_string(r.status) + "): " + r.body);
        }
    } catch (const std::exception& e) {
        FUI.Progreso(0, 0);
        // A cancel by the user is not reported as an error. Whatever the exception, the reload
        // above has been skipped.
        if (!TEsperaCancelable::EsCancelacion(e))
            Info(std::string("Excepción enviando petición al servicio web: ") + e.what());
    }
}

// The kind must still be the one Exportar fetched the template for, or the document would not fit
// the method chosen here.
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

void TControladorExportacionPS::ConfigurarColumnas(TControladorRejilla& r) {
    if (TipoElemento() != PreciosEspecificos) {
        TControladorExportacion::ConfigurarColumnas(r);
        return;
    }
    // The names must match the columns that SentenciaLista selects for this kind.
    r.DefinirColumnas({{"EXPORTAR", "Exportar", 50, true},      {"OFERTA_", "Cód. Oferta", 80, true},
                       {"FECHAINI", "Fecha desde", 80, true},   {"HORAINI", "Hora desde", 80, true},
                       {"FECHAFIN", "Fecha hasta", 80, true},   {"HORAFIN", "Hora hasta", 80, true},
                       {"PRECIO", "Precio", 60, true},          {"DTO", "Descuento", 60, true},
                       {"ARTICULO", "Cód. Artículo", 80, true}, {"NOMBRE", "Nombre", 150, true},
                       {"PS_SINC", "Sincronizado", 80, true}});
}

// The other kinds get an empty statement here.
std::string TControladorExportacionPS::SentenciaLista(int tipo) {
    if (tipo != PreciosEspecificos) return {};
    // One row for each offer and article, so an offer on three linked articles gives three rows.
    // Articles without a shop product are left out, since a special price needs one. The LEFT JOIN
    // keeps offers not exported yet, with PS_SINC null. EXPORTAR starts as 'N', and Exportar
    // handles only rows holding "S".
    return "SELECT CAST('N' AS CHAR(1)) AS EXPORTAR, O.TIPO_, O.OFERTA_, O.FECHAINI, O.HORAINI, O.FECHAFIN, "
           "O.HORAFIN, O.PRECIO, O.DTO, OD.ARTICULO, A.NOMBRE, PSP.PS_SINC "
           "FROM OFERTA_DTO O "
           "JOIN OFERTADETALLE OD ON OD.OFERTA_ = O.OFERTA_ "
           "JOIN ARTICULO A ON A.ARTICULO_ = OD.ARTICULO "
           "JOIN PS_ARTICULO PSA ON PSA.ARTICULO_ = A.ARTICULO_ "
           "LEFT JOIN PS_PRECIOESPECIFICO PSP ON PSP.ARTICULO_ = OD.ARTICULO AND PSP.OFERTA_ = OD.OFERTA_ "
           "WHERE OD.ARTICULO IS NOT NULL AND PSA.ID_PRODUCT IS NOT NULL AND O.FECHAFIN >= 'NOW'";
}
