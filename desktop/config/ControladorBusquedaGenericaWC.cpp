/*
 * Builds the grid for one WooCommerce element kind and fills it from the shop in the background.
 * Values and variations exist only under a parent, so the constructors settle whether one is
 * required before Construir puts it into the resource path. CargarDatos prepares the client on the
 * main thread and starts the task, whose messages, rows and end come back through EnPrincipal. The
 * grid's filter is applied once the rows are in, and Cerrar hands back the id of the current row.
 */
#include "desktop/config/ControladorBusquedaGenericaWC.h"

#include "desktop/config/WooCommerceGetElementsTask.h"
#include "platform/net/TransferStop.h"
#include "platform/rtl/Exception.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"

namespace {

struct TTipoBusqueda {
    const char* caption;
    const char* recurso;  // kinds 2 and 3: around the parent id
    std::vector<TColumnaRejilla> columnas;  // after "Id"
};

// Indexed by element kind, so entries may not be reordered without changing the kind numbers used
// in Construir. The resources of kinds 2 and 3 end in a slash and the caption of kind 3 in a
// space, because the parent id is appended to them.
const std::vector<TTipoBusqueda>& Tipos() {
    static const std::vector<TTipoBusqueda> t = {
        {"Productos (Artículos)", "products", {{"name", "Nombre", 150}, {"reference", "Referencia", 100}}},
        {"Grupos de atributos (Propiedades)", "products/attributes", {{"name", "Nombre", 150}}},
        {"Atributos (Valores de propiedades)", "products/attributes/", {{"name", "Nombre", 150}}},
        {"Combinaciones (Desgloses) del artículo ",
         "products/",
         {{"id_product", "ID Producto", 80},
          {"id_product_option_value1", "ID Propiedad 1", 80},
          {"valor1", "Valor 1", 80},
          {"id_product_option_value2", "ID Propiedad 2", 80},
          {"valor2", "Valor 2", 80}}},
        {"Clientes (Clientes)", "customers", {{"firstname", "Nombre", 150}, {"lastname", "Apellidos", 150}}},
        {"Impuestos (IVAs)", "taxes/classes", {{"name", "Nombre", 150}}},
        {"Categorias de productos", "products/categories", {{"name", "Nombre", 150}}},
        {"Formas de Pago", "payment_gateways", {{"name", "Nombre", 150}}},
        {"Transportistas", "shipping_methods", {{"name", "Nombre", 150}}},
    };
    return t;
}

}  // namespace

TControladorBusquedaGenericaWC::TControladorBusquedaGenericaWC(TPrestaShopServerData& dm, int tipo)
    : TControladorBusquedaGenerica(dm, tipo) {
    // These two kinds have no resource without a parent: the path of a variation list would come
    // out as "products//variations".
    if (tipo == Valores || tipo == Combinaciones)
        throw rtl::Exception("Tipo de elemento sin elemento padre: " + std::to_string(tipo));
    Construir();
}

TControladorBusquedaGenericaWC::TControladorBusquedaGenericaWC(TPrestaShopServerData& dm, int tipo,
                                                               const std::string& idPadre)
    : TControladorBusquedaGenerica(dm, tipo), FIdPadre(idPadre) {
    // The parent goes into the resource's path: digits only.
    if ((tipo != Valores && tipo != Combinaciones) || idPadre.empty() ||
        idPadre.find_first_not_of("0123456789") != std::string::npos)
        throw rtl::Exception("Elemento padre no válido: " + idPadre);
    Construir();
}

// Stops the load while FIdPadre and the rest of this class still exist, as the load's functions
// capture this object.
TControladorBusquedaGenericaWC::~TControladorBusquedaGenericaWC() {
    DetenerCarga();
}

void TControladorBusquedaGenericaWC::Construir() {
    // Checked before the cast and the table access, for which a negative kind would become a huge
    // index.
    if (FTipo < 0 || FTipo >= kNumTipos) throw rtl::Exception("Tipo de elemento desconocido: " + std::to_string(FTipo));
    const TTipoBusqueda& t = Tipos()[static_cast<std::size_t>(FTipo)];
    FCaption = t.caption;
    FRecurso = t.recurso;
    // With parent 7 the values are read from "products/attributes/7/terms" and the variations from
    // "products/7/variations".
    if (FTipo == Valores) FRecurso += FIdPadre + "/terms";
    if (FTipo == Combinaciones) {
        FRecurso += FIdPadre + "/variations";
        FCaption += FIdPadre;
    }
    std::vector<TColumnaRejilla> columnas{{"id", "Id", 60, true}};
    columnas.insert(columnas.end(), t.columnas.begin(), t.columnas.end());
    // The id sorts as a number, except the kinds whose ids are texts (tax
    // classes, payment gateways, shipping methods).
    const bool idNumerico = FTipo != 5 && FTipo != 7 && FTipo != 8;
    FRejilla.CambiarTipoElemento(FTipo, FRecurso, [&columnas, idNumerico](TControladorRejilla& r) {
        r.DefinirColumnas(columnas);
        std::vector<TCampoLista> campos;
        // As a number 9 sorts before 10; as text "10" would come first. Only the id field can get
        // the numeric flag, every other column sorts as text.
        for (const auto& c : columnas) campos.push_back({c.Campo, 255, idNumerico && c.Campo == "id"});
        r.Lista().Abrir(campos);
    });
    // Only kinds 2 and 3 carry a parent; for the others the controls stay as the grid has them.
    if (!FIdPadre.empty()) {
        TControlesFiltro c = FRejilla.Controles();
        c.Buscar.clear();
        c.Desde = c.Hasta = FIdPadre;
        FRejilla.Controles(c);
    }
}

void TControladorBusquedaGenericaWC::CargarDatos() {
    RestWC::TAjustes a;
    // A failure to read the settings ends the load here with a message. FCargando has to be
    // cleared on each early return, or the button would stay on "Cancelar" with no load behind it.
    try {
        a = RestWC::LeerAjustes(FDm);
    } catch (const std::exception& e) {
        FCargando = false;
        FRejilla.MostrarInfo(std::string("Excepcion enviando petición al servicio web: ") + e.what());
        return;
    }
    if (a.clave.empty()) {
        FCargando = false;
        FRejilla.MostrarInfo("Falta la clave del servicio web (Webservice API Key): no se ha pedido nada a la tienda.");
        return;
    }
    const TControlesFiltro& c = FRejilla.Controles();
    // The notice needs a complete filter: a text with its column, or an upper end with its column.
    // A search text without a column, or a lower end alone, gives no notice.
    FAvisoFiltro = (!c.Buscar.empty() && !c.CampoFiltro.empty()) || (!c.Hasta.empty() && !c.CampoRango.empty())
                       ? "* Datos previamente filtrados. Cargar datos sin filtrar para obtener lista completa."
                       : "";

    // The client is set up here, on the main thread; the load only uses it.
    // The secret goes with the key as Basic credentials in every key mode.
    auto cliente = std::make_shared<net::HttpClient>();
    // Client, request and task are shared pointers because they must outlive this method: the
    // function given to Iniciar holds them while the load runs.
    auto peticion = std::make_shared<RestWC::TPeticion>(
        RestWC::PrepararLectura(FDm, *cliente, a, RestWC::TCredenciales::ClaveSecreto));
    // One stop for two holders: the client gets it here and the cancel function below raises it.
    auto parada = std::make_shared<net::TransferStop>();
    cliente->SetStop(parada);

    // A load still ending (cancelled) is joined first: its late messages
    // must not land on the new one.
    FTarea.reset();
    FTarea = std::make_unique<TTareaSegundoPlano>();
    auto tarea = std::make_shared<TWooCommerceGetElementsTask>(FTipo, FRecurso, FIdPadre, a);
    FTarea->Iniciar(
        [this, tarea, cliente, peticion](TTareaSegundoPlano& t) {
            // The task gets its ways out as functions: one for messages, one for the rows, and one
            // it can ask whether the load was cancelled. The first two only queue work for the
            // main thread, where the grid may be changed.
            tarea->Ejecutar(
                *cliente, *peticion,
                [this, &t](const std::string& m) { t.EnPrincipal([this, m] { FRejilla.MostrarInfo(m); }); },
                [this, &t](std::vector<TWooCommerceGetElementsTask::TFila> filas) {
                    t.EnPrincipal([this, filas = std::move(filas)] {
                        TModeloRejilla& l = FRejilla.Lista();
                        // The fields are copied before the list is opened again with them, so
                        // Abrir does not read from the object it is setting up.
                        std::vector<TCampoLista> campos = l.Campos();
                        l.Abrir(campos);
                        for (const auto& f : filas) {
                            const std::size_t n = l.Agregar({});
                            // Values whose field is not a column of this kind are dropped, so the
                            // rows may carry more than the grid shows.
                            for (const auto& [campo, valor] : f)
                                if (l.IndiceCampo(campo) >= 0) l.Asignar(n, campo, valor);
                        }
                        // Set even when the shop returned no rows; Cerrar then finds no current
                        // row and gives no choice.
                        FListaCargada = true;
                        FRejilla.ListaModificada();
                        FRejilla.AplicarFiltro();
                    });
                },
                [&t] { return t.Cancelada(); });
            t.EnPrincipal([this, &t] {
                // A cancelled load already handed the button back.
                if (!t.Cancelada()) FCargando = false;
                if (FAlCambiarEstado) FAlCambiarEstado();
            });
        },
        [parada] { parada->Raise(); });
}

std::optional<std::string> TControladorBusquedaGenericaWC::Cerrar(bool aceptado) {
    if (!aceptado || !FListaCargada) return std::nullopt;
    const TModeloRejilla& l = FRejilla.Lista();
    const int fila = l.Actual();
    // A current row hidden by the filter is not on screen, so OK must not pick it.
    if (fila < 0 || l.PosicionVisible(static_cast<std::size_t>(fila)) < 0) return std::nullopt;
    const std::string& id = l.Valor(static_cast<std::size_t>(fila), "id");
    if (id.empty()) return std::nullopt;
    // Returned as text and not converted, because the ids of tax classes, payment gateways and
    // shipping methods are not numbers.
    return id;
}
