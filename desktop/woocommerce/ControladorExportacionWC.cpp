/*
 * Runs the export of the marked rows to WooCommerce, one at a time, on the main thread. Exportar
 * checks the settings, lets the user back out, copies the visible rows and hands each marked one
 * to ExportarFila, which picks the export by element kind. Messages are processed between rows,
 * and the cancel flag of the wait is what stops the walk early.
 */
#include "desktop/woocommerce/ControladorExportacionWC.h"

#include "desktop/window/InterfazVentana.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"

TControladorExportacionWC::TControladorExportacionWC(TPrestaShopServerData& dm, TInterfazVentana& ui)
    : TControladorExportacion(dm, ui,
                              {&Tipos(),
                               {"Tarifa 1", "Tarifa 1 Esp.", "Tarifa 2", "Tarifa 2 Esp.", "Tarifa 3", "Tarifa 3 Esp."},
                               "Tarifa 1 Esp.",
                               "Iva",
                               true,
                               TConfiguracionRejilla::ExportacionWC()}) {
    auto ini = FDm.Ini();
    FUrl = ini->ReadString("PrestaShop", "URL PrestaShop", "");
    FClave = FDm.LeerCredencial("PrestaShop", "Webservice API Key");
    FSecreto = FDm.LeerCredencial("Woocommerce", "Client secret");
    FVersionWC = ini->ReadInteger("WooCommerce", "Version WC", 2);
    // Requests of this client run the wait's turns, which is how a cancel reaches one that is
    // under way.
    FCliente.SetProgress(FEspera.Observador());
}

const std::vector<std::string>& TControladorExportacionWC::Tipos() {
    static const std::vector<std::string> tipos = {"-- SELECCIONAR --", "Productos", "Propiedades",
                                                   "Valores de propiedades", "Combinaciones - Desgloses"};
    return tipos;
}

void TControladorExportacionWC::Exportar() {
    // Nor from inside another window's request that waits for its answer.
    if (FOcupado || rtl::AnswerPending()) return;
    const int tipo = TipoElemento();
    // The "-- SELECCIONAR --" item is kind -1, so nothing is exported until a kind is chosen.
    if (tipo < 0) return;
    if (FUrl.empty() || FClave.empty() || FSecreto.empty()) {
        // Said, not silent: the button seems to do nothing otherwise.
        Info("No se puede exportar: falta la dirección de la tienda, la clave o el secreto de WooCommerce en la "
             "configuración.");
        return;
    }
    const TEnExportacion enCurso(*this);
    try {
        FUI.Progreso(0, 0);
        const int n = FiltrarMarcados();
        // With n = 3 the bar shows 1 of 3 at once, then 1, 2 and 3 of 3 as rows end; with n = 0
        // the total of 0 hides it.
        FUI.Progreso(n > 0 ? 1 : 0, n);
        bool seguir = n > 0;
        // The count runs only for products and only when there is something to export, as the
        // conditions before it cut the test short.
        if (seguir && FSubfamiliaAsociada && tipo == Productos && ContarProductosSinCategoria() > 0)
            seguir = FUI.Pregunta(
                "Existen productos que no tienen asociada la subfamilia con una categoría en PrestaShop. Está seguro "
                "de continuar?");
        if (seguir) {
            // The rows are taken before the walk: nothing the exports do
            // changes which rows the run handles.
            std::vector<std::size_t> filas;
            for (std::size_t p = 0; p < FRejilla.Lista().NumVisibles(); ++p)
                filas.push_back(FRejilla.Lista().FilaVisible(p));
            int hechas = 0;
            for (const std::size_t f : filas) {
                rtl::ProcessMessages();
                if (Cancelada()) break;
                // The list holds the visible rows whether marked or not; the mark is read when the
                // row's turn comes, and a skipped row does not move the progress.
                if (FRejilla.Lista().Valor(f, "EXPORTAR") != "S") continue;
                ExportarFila(f);
                // A cancel that the row's export caught itself shows only in this flag; the row is
                // then not counted as done.
                if (Cancelada()) break;
                FUI.Progreso(++hechas, n);
                rtl::ProcessMessages();
            }
        }
        // Reached after a full walk, a cancel seen between rows or a "no" to the question alike,
        // so the list is loaded again in each case.
        FTodosMarcados = false;
        FUI.Progreso(n, n);
        rtl::ProcessMessages();
        Recargar();
        FUI.Progreso(0, 0);
    } catch (const std::exception& e) {
        FUI.Progreso(0, 0);
        // A cancel also arrives here as an exception, but it is the user's choice and is not shown
        // as an export error.
        if (!TEsperaCancelable::EsCancelacion(e)) Info(std::string("Error exportando elementos a WooCommerce: ") + e.what());
    }
}

void TControladorExportacionWC::ExportarFila(std::size_t fila) {
    switch (TipoElemento()) {
        case Productos: ExportarFilaProducto(fila); break;
        case Propiedades: ExportarFilaPropiedad(fila); break;
        case Valores: ExportarFilaValor(fila); break;
        case Combinaciones: ExportarFilaCombinacion(fila); break;
        default: break;
    }
}
