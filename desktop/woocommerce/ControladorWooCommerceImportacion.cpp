/*
 * Gives the import window its grid columns for each element kind, reads the connection settings
 * once and switches the grid from one kind to another. If the settings cannot be read, the reason
 * is kept in FErrorAjustes instead of leaving the constructor, and later loads and runs look at
 * that text before asking the shop for anything. A change of kind goes through the grid, whose
 * callback sets the columns first and then loads the list, so rows are added to columns that
 * already fit them.
 */
#include "desktop/woocommerce/ControladorWooCommerceImportacion.h"

#include <exception>
#include <utility>

#include "desktop/window/InterfazVentana.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace {

// The first text of each column is the field name that the Agregar... methods give to Asignar, so
// a key renamed here has to be renamed there too. A kind without a case gets an empty list.
std::vector<TColumnaRejilla> ColumnasWC(int tipo) {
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

TControladorWooCommerceImportacion::TControladorWooCommerceImportacion(TPrestaShopServerData& dm,
                                                                       TInterfazVentana* ui)
    : TControladorImportacion(dm, ui, TConfiguracionRejilla::ImportacionWC()) {
    try {
        FAjustes = RestWC::LeerAjustes(dm);
    } catch (const std::exception& e) {
        // Said again at every load and run: nothing is requested.
        FErrorAjustes = e.what();
        Info(FErrorAjustes);
    }
    // The base is fully built by now, so a virtual call made from here reaches the overrides of
    // this class; from the base constructor it would not.
    Iniciar();
}

TControladorWooCommerceImportacion::~TControladorWooCommerceImportacion() = default;

std::vector<TColumnaRejilla> TControladorWooCommerceImportacion::ColumnasTipo(int tipo) const { return ColumnasWC(tipo); }

// --- kind --------------------------------------------------------------------------

bool TControladorWooCommerceImportacion::CambiarTipoElemento(int tipo) {
    // The range test has to come before Tipos() is indexed with tipo + 1 below. A refused change
    // returns false with the grid untouched.
    if (!PuedeEmpezar() || tipo < kSeleccionar || tipo > kPedidos) return false;
    // Both objects live until the method returns, so they also cover the load that the callback
    // starts.
    TEnCurso enCurso(*this);
    TCargaCancelable carga(*this);
    if (FUI) FUI->Habilitar(kGrupoIva, tipo == kProductos);
    FRejilla.CambiarTipoElemento(tipo, Tipos()[static_cast<std::size_t>(tipo + 1)], [this](TControladorRejilla&) {
        ConfigurarColumnas();
        CargarElementos();
    });
    return true;
}
