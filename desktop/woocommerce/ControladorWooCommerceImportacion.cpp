#include "desktop/woocommerce/ControladorWooCommerceImportacion.h"

#include <exception>
#include <utility>

#include "desktop/InterfazVentana.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextoLog.h"
#include "shopdata/WebServicePS.h"

namespace {

// The kind's columns after "importar" and "id": field, title, width.
std::vector<TColumnaRejilla> ColumnasTipo(int tipo) {
    using C = TControladorWooCommerceImportacion;
    switch (tipo) {
        case C::kProductos:
            return {{"name", "Nombre", 150},
                    {"price", "Precio", 60},
                    {"description", "Descripción", 60},
                    {"description_short", "Resumen", 60},
                    {"weight", "Peso", 40}};
        case C::kPropiedades:
            return {{"name", "Nombre", 200}, {"public_name", "Descripción", 200}};
        case C::kValores:
            return {{"id_attribute_group", "Cód. Propiedad", 80}, {"name", "Valor", 100}};
        case C::kClientes:
            return {{"firstname", "Nombre", 100}, {"lastname", "Apellidos", 200}, {"email", "Email", 150}};
        case C::kCategorias:
            return {{"name", "Nombre", 200}};
        case C::kCombinaciones:
            return {{"id_product", "ID articulo", 60},
                    {"id_attribute_group1", "ID propiedad 1", 80},
                    {"id_product_option_value1", "ID valor 1", 50},
                    {"valor1", "Valor", 60},
                    {"id_attribute_group2", "ID propiedad 2", 80},
                    {"id_product_option_value2", "ID valor 2", 50},
                    {"valor2", "Valor 2", 60},
                    {"price", "Precio", 60},
                    {"stock_quantity", "Stock", 60}};
        case C::kPedidos:
            return {{"current_state", "Estado", 80},
                    {"reference", "Referencia", 120},
                    {"payment_method", "Forma de Pago", 80},
                    {"payment_method_title", "Descrip. Forma de Pago", 120},
                    {"id_customer", "ID Cliente", 60},
                    {"date_add", "Fecha pedido", 80},
                    {"shipping_total", "Total Portes", 80},
                    {"shipping_tax", "IVA Portes", 80},
                    {"discount_total", "Total Dto.", 80},
                    {"discount_tax", "IVA Dto.", 80},
                    {"total", "Importe total", 80},
                    {"total_tax", "Total IVA", 80}};
        default:
            return {};
    }
}

}  // namespace

const std::vector<std::string>& TControladorWooCommerceImportacion::Tipos() {
    static const std::vector<std::string> tipos{"-- SELECCIONAR --",      "Productos", "Propiedades",
                                                "Valores de propiedades", "Clientes",  "Categorias",
                                                "Combinaciones - Desgloses", "Pedidos"};
    return tipos;
}

TControladorWooCommerceImportacion::TControladorWooCommerceImportacion(TPrestaShopServerData& dm,
                                                                       TInterfazVentana* ui)
    : FDm(dm), FUI(ui), FRejilla(TConfiguracionRejilla::ImportacionWC(), dm.FRutaIniConfig),
      FTransaccion(dm.AlmacenDB, {"read_committed", "rec_version", "nowait"}),
      FQuery(dm.AlmacenDB, FTransaccion) {
    FRejilla.Reloj([] { return rtl::FormatDateTime("hh:nn:ss", rtl::Now()); });
    FHttp.SetConnectionShare(dm.FConexiones);
    auto ini = dm.Ini();
    try {
        FAjustes = RestWC::LeerAjustes(dm);
    } catch (const std::exception& e) {
        // Said again at every load and run: nothing is requested.
        FErrorAjustes = e.what();
        Info(FErrorAjustes);
    }
    FPedidoMinimo = rtl::Trim(ini->ReadString("PrestaShop", "Pedido minimo", "1"));
    FPedidosEstado = ini->ReadInteger("PrestaShop", "Pedidos estado", 0) != 0;
    try {
        dm.LeerNDecimales();
        FDecimales = dm.FNDecimales;
    } catch (const std::exception& e) {
        Info(std::string("Exception: ") + e.what());
    }
    FRejilla.CargarConfiguracionGrid();
    CambiarTipoElemento(kSeleccionar);
}

TControladorWooCommerceImportacion::~TControladorWooCommerceImportacion() {
    try {
        if (FTransaccion.InTransaction()) FTransaccion.Rollback();
    } catch (...) {
    }
}

// --- enabling, memo, log ----------------------------------------------------------

void TControladorWooCommerceImportacion::Habilitar(bool habilitado) {
    if (!FUI) return;
    for (const char* g : {kGrupoTipo, kGrupoRefrescar, kGrupoBuscar, kGrupoImportar, kGrupoRejilla})
        FUI->Habilitar(g, habilitado);
}

void TControladorWooCommerceImportacion::Progreso(int posicion, int total) {
    if (FUI) FUI->Progreso(posicion, total);
}

std::string TControladorWooCommerceImportacion::Limpio(std::string texto) const {
    for (const std::string* secreto : {&FAjustes.clave, &FAjustes.secreto}) {
        if (secreto->empty()) continue;
        for (std::size_t p = texto.find(*secreto); p != std::string::npos; p = texto.find(*secreto, p + 3))
            texto.replace(p, secreto->size(), "***");
    }
    return texto;
}

void TControladorWooCommerceImportacion::Info(const std::string& texto) { FRejilla.MostrarInfo(Limpio(texto)); }

void TControladorWooCommerceImportacion::Log(int nivel, const std::string& texto) {
    // Shop and database messages may hold commas and line breaks, which
    // would split the log's records.
    FDm.EscribirLog(static_cast<uint8_t>(nivel), true, "Sistema", "-", TextoLog::Limpio(Limpio(texto)));
}

// --- kind --------------------------------------------------------------------------

bool TControladorWooCommerceImportacion::CambiarTipoElemento(int tipo) {
    if (FOcupado || tipo < kSeleccionar || tipo > kPedidos) return false;
    TEnCurso enCurso(*this);
    if (FUI) FUI->Habilitar(kGrupoIva, tipo == kProductos);
    FRejilla.CambiarTipoElemento(tipo, Tipos()[static_cast<std::size_t>(tipo + 1)], [this](TControladorRejilla&) {
        ConfigurarColumnas();
        CargarElementos();
    });
    return true;
}

void TControladorWooCommerceImportacion::ConfigurarColumnas() {
    std::vector<TColumnaRejilla> columnas;
    const int tipo = FRejilla.TipoElemento();
    if (tipo == kSeleccionar) {
        columnas.push_back({"", "Seleccionar tipo de elemento", 658});
    } else {
        columnas.push_back({"importar", "Importar", 50});
        columnas.push_back({"id", "ID", 30});
        for (auto& c : ColumnasTipo(tipo)) columnas.push_back(std::move(c));
    }
    FRejilla.DefinirColumnas(std::move(columnas));
    std::vector<TCampoLista> campos;
    if (tipo != kSeleccionar)
        for (const auto& c : FRejilla.Columnas())
            campos.push_back({c.Campo, c.Campo == "description" ? std::size_t{1000} : std::size_t{255}});
    if (campos.empty())
        FRejilla.Lista().Cerrar();
    else
        FRejilla.Lista().Abrir(std::move(campos));
    FRejilla.ListaModificada();
}

// --- marks -------------------------------------------------------------------------

void TControladorWooCommerceImportacion::ClickCelda(std::size_t fila, const std::string& campo) {
    TModeloRejilla& lista = FRejilla.Lista();
    if (FOcupado || campo != "importar" || fila >= lista.NumFilas()) return;
    auto alternar = [&](std::size_t f) { lista.Asignar(f, "importar", lista.Valor(f, "importar") == "S" ? "N" : "S"); };
    if (FRejilla.TipoElemento() == kValores) {
        // Every term of the attribute changes with the one clicked.
        const std::string atributo = lista.Valor(fila, "id_attribute_group");
        for (std::size_t p = 0; p < lista.NumVisibles(); ++p) {
            const std::size_t f = lista.FilaVisible(p);
            if (lista.Valor(f, "id_attribute_group") == atributo) alternar(f);
        }
    } else {
        alternar(fila);
    }
    FRejilla.ListaModificada();
}

void TControladorWooCommerceImportacion::ClickTituloMarca() {
    TModeloRejilla& lista = FRejilla.Lista();
    if (FOcupado || !lista.Abierta() || lista.IndiceCampo("importar") < 0) return;
    FTodosMarcados = !FTodosMarcados;
    for (std::size_t p = 0; p < lista.NumVisibles(); ++p)
        lista.Asignar(lista.FilaVisible(p), "importar", FTodosMarcados ? "S" : "N");
    if (lista.NumVisibles() > 0) lista.IrA(0);
    FRejilla.ListaModificada();
}
