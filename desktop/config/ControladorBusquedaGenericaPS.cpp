/*
 * Builds the grid for one PrestaShop element type and fills it from the shop in the background.
 * Construir picks the type's resource and columns from a fixed table; CargarDatos copies the
 * settings and filter controls into a parameter block and starts the task. The worker never
 * touches the grid itself: messages, rows and the end of the load are handed to the main thread
 * through EnPrincipal. Cerrar then turns the current row into the choice, provided a load has
 * delivered its list.
 */
#include "desktop/config/ControladorBusquedaGenericaPS.h"

#include <memory>

#include "desktop/config/PrestaShopGetElementsTask.h"
#include "platform/net/TransferStop.h"
#include "platform/rtl/Exception.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace {

struct TTipoBusqueda {
    const char* caption;
    const char* recurso;
    std::vector<TColumnaRejilla> columnas;  // after "Id"
};

// Indexed by element type, so the order of the entries is the numbering and their count must stay
// equal to kNumTipos; the combinations are type 3. In a column the first text is the field that
// loaded values are matched on, the second is the title shown to the user.
const std::vector<TTipoBusqueda>& Tipos() {
    static const std::vector<TTipoBusqueda> t = {
        {"Productos (Artículos)", "products", {{"name", "Nombre", 150}, {"reference", "Referencia", 100}}},
        {"Grupos de atributos (Propiedades)", "product_options", {{"name", "Nombre", 150}}},
        {"Atributos (Valores de propiedades)", "product_option_values", {{"name", "Nombre", 150}}},
        {"Combinaciones (Desgloses)",
         "combinations",
         {{"id_product", "ID Producto", 80},
          {"id_product_option_value1", "ID Propiedad 1", 80},
          {"valor1", "Valor 1", 80},
          {"id_product_option_value2", "ID Propiedad 2", 80},
          {"valor2", "Valor 2", 80}}},
        {"Clientes (Clientes)", "customers", {{"firstname", "Nombre", 150}, {"lastname", "Apellidos", 150}}},
        {"Tasas (IVAs)", "tax_rule_groups", {{"name", "Nombre", 150}}},
        {"Categorias de productos", "categories", {{"name", "Nombre", 150}}},
        {"Fabricantes (Marcas)", "manufacturers", {{"name", "Nombre", 150}}},
        {"Estado de pedidos", "order_states", {{"name", "Nombre", 150}}},
        {"Módulos de pago", "orders", {{"name", "Nombre", 150}}},
        {"Transportistas", "carriers", {{"name", "Nombre", 150}}},
        {"Grupos de clientes", "groups", {{"name", "Nombre", 150}}},
    };
    return t;
}

}  // namespace

TControladorBusquedaGenericaPS::TControladorBusquedaGenericaPS(TPrestaShopServerData& dm, int tipo)
    : TControladorBusquedaGenerica(dm, tipo) {
    Construir();
}

TControladorBusquedaGenericaPS::TControladorBusquedaGenericaPS(TPrestaShopServerData& dm, int tipo,
                                                               const std::string& idProducto)
    : TControladorBusquedaGenerica(dm, tipo), FUnProducto(true), FIdProducto(idProducto) {
    Construir();
}

// The load's functions capture this object, so it has to be stopped here, while the members of
// this class still exist.
TControladorBusquedaGenericaPS::~TControladorBusquedaGenericaPS() {
    DetenerCarga();
}

void TControladorBusquedaGenericaPS::Construir() {
    // Checked before the table is indexed: the cast would turn -1 into a huge position.
    if (FTipo < 0 || FTipo >= kNumTipos) throw rtl::Exception("Tipo de elemento desconocido: " + std::to_string(FTipo));
    const TTipoBusqueda& t = Tipos()[static_cast<std::size_t>(FTipo)];
    FRecurso = t.recurso;
    FCaption = t.caption;
    if (FUnProducto) FCaption = "Combinaciones (Desgloses) del artículo " + FIdProducto;
    std::vector<TColumnaRejilla> columnas{{"id", "Id", 40, true}};
    columnas.insert(columnas.end(), t.columnas.begin(), t.columnas.end());
    FRejilla.CambiarTipoElemento(FTipo, FRecurso, [&columnas](TControladorRejilla& r) {
        r.DefinirColumnas(columnas);
        std::vector<TCampoLista> campos;
        // The id is an integer: it sorts as a number.
        for (const auto& c : columnas) campos.push_back({c.Campo, 255, c.Campo == "id"});
        r.Lista().Abrir(campos);
    });
    if (FUnProducto) {
        TControlesFiltro c = FRejilla.Controles();
        c.Buscar.clear();
        c.Desde = c.Hasta = FIdProducto;
        // This is the column's title, not its field, and must match the text in the table. For
        // product 27 the controls then read 27 to 27 on "ID Producto".
        c.CampoRango = "ID Producto";
        FRejilla.Controles(c);
    }
}

void TControladorBusquedaGenericaPS::CargarDatos() {
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(FDm);
    // Nothing can be asked without both url and key. Clearing FCargando gives the button back, as
    // PulsarCargar reports the state once this returns.
    if (a.url.empty() || a.clave.empty()) {
        FCargando = false;
        return;
    }
    auto ini = FDm.Ini();
    const TControlesFiltro& c = FRejilla.Controles();
    // A filter counts only with both its text and its column, and a range only with its upper end
    // and its column. "mesa" on "Nombre" sets the notice; "mesa" with no column, or a lower end
    // alone, leaves it empty.
    FAvisoFiltro = (!c.Buscar.empty() && !c.CampoFiltro.empty()) || (!c.Hasta.empty() && !c.CampoRango.empty())
                       ? "* Datos previamente filtrados. Cargar datos sin filtrar para obtener lista completa."
                       : "";
    TPrestaShopGetElementsTask::TParametros p;
    p.tipo = FTipo;
    p.recurso = FRecurso;
    p.url = a.url;
    p.clave = a.clave;
    p.idioma = ini->ReadString("PrestaShop", "Id lang", "1");
    p.urlWebservice = a.urlWebservice;
    p.pedidoMinimo = ini->ReadString("PrestaShop", "Pedido minimo", "1");
    p.pedidoMaximo = ini->ReadString("PrestaShop", "Pedido maximo", "50000000000");
    // The controls hold column titles and the request needs field names, so "Nombre" becomes
    // "name" here.
    p.campoFiltro = FRejilla.ObtenerCampoColumna(c.CampoFiltro);
    p.textoFiltro = c.Buscar;
    p.campoRango = FRejilla.ObtenerCampoColumna(c.CampoRango);
    p.desde = c.Desde;
    p.hasta = c.Hasta;
    // Overrides whatever the user has put in the controls since Construir: the request for product
    // 27 keeps the range 27 to 27 on id_product and carries no filter field.
    if (FUnProducto) {
        p.campoFiltro.clear();
        p.campoRango = "id_product";
        p.desde = p.hasta = FIdProducto;
    }

    // The client is set up here, on the main thread; the load only uses it.
    auto cliente = std::make_shared<net::HttpClient>();
    // Client, request and task are held by shared pointers because the load goes on after this
    // method returns; the function given to Iniciar keeps them alive.
    auto peticion = std::make_shared<WebServicePS::TPeticion>(
        WebServicePS::Preparar(FDm, *cliente, WebServicePS::TUso::Lectura, a));
    // Shared by the client and the cancel function below, which raises it.
    auto parada = std::make_shared<net::TransferStop>();
    cliente->SetStop(parada);

    // A load still ending (cancelled) is joined first: its late messages
    // must not land on the new one.
    FTarea.reset();
    FTarea = std::make_unique<TTareaSegundoPlano>();
    auto tarea = std::make_shared<TPrestaShopGetElementsTask>(p);
    FTarea->Iniciar(
        [this, tarea, cliente, peticion](TTareaSegundoPlano& t) {
            tarea->Ejecutar(
                *cliente, *peticion, [this, &t](const std::string& m) { t.EnPrincipal([this, m] { FRejilla.MostrarInfo(m); }); },
                [this, &t](std::vector<TPrestaShopGetElementsTask::TFila> filas) {
                    // The rows are moved into the function that runs on the main thread, since the
                    // worker's own variable is gone once its callback returns.
                    t.EnPrincipal([this, filas = std::move(filas)] {
                        TModeloRejilla& l = FRejilla.Lista();
                        // Copied first, so that Abrir is not handed the field list of the very
                        // object it is setting up.
                        std::vector<TCampoLista> campos = l.Campos();
                        l.Abrir(campos);
                        for (const auto& f : filas) {
                            const std::size_t n = l.Agregar({});
                            // A value whose field has no column in this type is skipped, so the
                            // task may return more fields than the grid shows.
                            for (const auto& [campo, valor] : f)
                                if (l.IndiceCampo(campo) >= 0) l.Asignar(n, campo, valor);
                        }
                        FListaCargada = true;
                        FRejilla.ListaModificada();
                        FRejilla.AplicarFiltro();
                    });
                });
            // FCargando changes before the callback, which can then read the new button text from
            // TextoBoton.
            t.EnPrincipal([this] {
                FCargando = false;
                if (FAlCambiarEstado) FAlCambiarEstado();
            });
        },
        [parada] { parada->Raise(); });
}

std::optional<TControladorBusquedaGenericaPS::TEleccion> TControladorBusquedaGenericaPS::Cerrar(bool aceptado) {
    if (!aceptado || !FListaCargada) return std::nullopt;
    const TModeloRejilla& l = FRejilla.Lista();
    const int fila = l.Actual();
    // The current row can be one that the filter hides; the user does not see it, so it is no
    // choice.
    if (fila < 0 || l.PosicionVisible(static_cast<std::size_t>(fila)) < 0) return std::nullopt;
    TEleccion e;
    const std::string& id = l.Valor(static_cast<std::size_t>(fila), "id");
    // A row without an id cannot be linked, and std::stoi would throw on the empty text.
    if (id.empty()) return std::nullopt;
    e.Id = std::stoi(id);
    e.Nombre = l.Valor(static_cast<std::size_t>(fila), "name");
    return e;
}
