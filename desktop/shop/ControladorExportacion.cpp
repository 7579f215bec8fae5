/*
 * Turns the settings, the clicks on the list and the outcome of each export into the state that
 * the derived windows work with. The constructor reads the settings once; a kind change then loads
 * the list through ConfigurarColumnas and CargarElementos. Marks are the texts "S" and "N" in the
 * list's own EXPORTAR and ACTIVO columns, and FiltrarMarcados reduces the view to the marked rows.
 * FOcupado is shared by loads and runs, and the methods that change the kind or the marks return
 * at once while it is set. Link rows are written on FTransaccion, and an id whose row failed waits
 * in FEnlacesPendientes under its element's key.
 */
#include "desktop/shop/ControladorExportacion.h"

#include <set>

#include "desktop/window/InterfazVentana.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextoRespuesta.h"

namespace {

// Indexed by "TarifaAdicional", in the same order as kColumnasTarifa: 3 is " (Tarifa 2 especial)"
// here and TARIFA2S there. Both tables must change together.
const char* const kNombresAdicional[] = {" (Tarifa 1)", " (Tarifa 1 especial)", " (Tarifa 2)",
                                         " (Tarifa 2 especial)", " (Tarifa 3)", " (Tarifa 3 especial)"};

// Whatever is not "S" turns into "S", the empty mark of a synchronised product included.
std::string Invertida(const std::string& marca) { return marca == "S" ? "N" : "S"; }

}  // namespace

// Members are built in the order the class declares them, so FVariante already holds the moved
// value when FRejilla takes its layout from it; the parameter itself is empty-handed by then. With
// "nowait" a lock held by another connection fails at once instead of freezing the window.
TControladorExportacion::TControladorExportacion(TPrestaShopServerData& dm, TInterfazVentana& ui, TVariante variante)
    : FDm(dm),
      FUI(ui),
      FVariante(std::move(variante)),
      FRejilla(FVariante.rejilla, dm.FRutaIniConfig),
      FTransaccion(dm.AlmacenDB, {"read_committed", "rec_version", "nowait"}),
      FQuery(dm.AlmacenDB, FTransaccion),
      FTransaccion2(dm.AlmacenDB, {"read_committed", "rec_version", "nowait"}),
      FQuery2(dm.AlmacenDB, FTransaccion2) {
    auto ini = FDm.Ini();
    FProductosVisibles = ini->ReadInteger("PrestaShop", "Productos Visibles", 0) != 0;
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
        // Ends the read here, so that an open window does not hold a transaction while nothing is
        // being loaded.
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
    } catch (const std::exception&) {
        FAlmacenesExportacion.clear();
    }

    const auto& nombres = FVariante.nombresTarifa;
    // A value outside the names only changes the label; the window still opens, and ColumnaTarifa
    // refuses the value when a list that needs it is loaded. With six names, 2 takes the third and
    // 6 takes tarifaFueraDeRango.
    FTextoTarifa = FTarifaExportar >= 0 && static_cast<size_t>(FTarifaExportar) < nombres.size()
                       ? nombres[static_cast<size_t>(FTarifaExportar)]
                       : FVariante.tarifaFueraDeRango;
    if (FTraspasarTarifaAdicional && FTarifaAdicional >= 0 && FTarifaAdicional <= 5)
        FTextoTarifa += kNombresAdicional[FTarifaAdicional];
    // Export warehouses win over "Stock a Exportar": "01" and "02" give "01, 02" whatever that
    // setting says. Without them 0 means the sum, 1 or more the default warehouse, and a negative
    // value leaves the label empty.
    if (!FAlmacenesExportacion.empty()) {
        for (size_t i = 0; i < FAlmacenesExportacion.size(); ++i)
            FTextoStock += (i ? ", " : "") + FAlmacenesExportacion[i];
    } else if (FStockExportar == 0) {
        FTextoStock = "Suma de todos los almacenes.";
    } else if (FStockExportar >= 1) {
        FTextoStock = FAlmacenPrestaShop;
    }
    try {
        // A failure is told in the memo and does not stop the window from being made.
        FDm.LeerNDecimales();
    } catch (const std::exception& e) {
        Info(std::string("Exception: ") + e.what());
    }
    FRejilla.CargarConfiguracionGrid();
}

// Work left uncommitted is rolled back, after the queries on it are closed. An exception must not
// leave a destructor, as that would end the program.
TControladorExportacion::~TControladorExportacion() {
    try {
        FQuery.Close();
        FQuery2.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        if (FTransaccion2.InTransaction()) FTransaccion2.Rollback();
    } catch (...) {
        // A lost attachment has dropped them already.
    }
}

// A memo line may carry a shop's answer: without the keys, and short.
void TControladorExportacion::Info(const std::string& texto) {
    FRejilla.MostrarInfo(TextoRespuesta::ParaMostrar(texto, Claves()));
}

void TControladorExportacion::Log(uint8_t nivel, const std::string& texto) {
    FDm.EscribirLog(nivel, true, "Sistema", "-", TextoRespuesta::SinClaves(texto, Claves()));
}

const std::vector<std::string>& TControladorExportacion::Claves() {
    // The optional tells "not read yet" from "read and empty", so an empty set of keys is not read
    // again for every line.
    if (!FClaves) FClaves = TextoRespuesta::Claves(FDm);
    return *FClaves;
}

const std::string& TControladorExportacion::Valor(std::size_t fila, const char* campo) const {
    return FRejilla.Lista().Valor(fila, campo);
}

// "Cancelar" is left out because TEnExportacion switches it the opposite way. The check boxes and
// the tariff labels are left out too, as they depend on the kind and not on the window being busy.
void TControladorExportacion::Habilitar(bool habilitado) {
    for (const char* g : {kTipo, kRefrescar, kExportar, kBuscar, kRejilla}) FUI.Habilitar(g, habilitado);
    FRejilla.BloquearFiltros(!habilitado);
}

TControladorExportacion::TEnExportacion::TEnExportacion(TControladorExportacion& c) : FC(c) {
    // The flag goes up before anything else, and "Cancelar" is enabled last, once the wait it acts
    // on has begun and the data module reports to it.
    FC.FOcupado = true;
    FC.Habilitar(false);
    FC.FEspera.Empezar();
    FC.FDm.InstalarEspera(FC.FEspera.Observador());
    FC.FUI.Habilitar(kCancelar, true);
}

TControladorExportacion::TEnExportacion::~TEnExportacion() {
    // An exception in this block is swallowed so that the lines after it still run and the window
    // does not stay busy. Cancelada() is asked before Terminar() closes the wait.
    try {
        FC.FUI.Habilitar(kCancelar, false);
        FC.FDm.QuitarEspera();
        if (FC.FEspera.Cancelada()) {
            FC.Info(TEsperaCancelable::kCancelado);
            FC.Log(1, TEsperaCancelable::kCancelado);
        }
    } catch (...) {
    }
    FC.FEspera.Terminar();
    FC.FOcupado = false;
    FC.Habilitar(true);
}

bool TControladorExportacion::CambiarTipoElemento(int tipo) {
    if (FOcupado) return false;
    // The kind box has the placeholder first, so kind k is item k + 1. With five items, kind 3 is
    // item 4 and valid, while kind 4 would be item 5 and falls back to -1.
    if (tipo < -1 || tipo + 1 >= static_cast<int>(ListaTipos().size())) tipo = -1;
    // CargarElementos handles window messages between rows, so a click can arrive in the middle of
    // a load. This flag makes it return before it touches a half-filled list.
    FOcupado = true;
    Habilitar(false);
    FRejilla.CambiarTipoElemento(tipo, ListaTipos()[static_cast<size_t>(tipo + 1)], [this](TControladorRejilla& r) {
        // The kind change has unblocked the filter: blocked again while the
        // list is loaded.
        r.BloquearFiltros(true);
        ConfigurarColumnas(r);
        CargarElementos(r);
    });
    FUI.Habilitar(kCasillas, tipo != Valores);
    // The kinds a shop adds beyond 3 show the tariff and stock labels as well.
    FUI.Habilitar(kTarifaStock, tipo == Productos || tipo >= Combinaciones);
    FOcupado = false;
    Habilitar(true);
    return true;
}

void TControladorExportacion::Recargar() {
    // Neither tests nor sets FOcupado, so it works while a run still keeps the window busy, when
    // CambiarTipoElemento would refuse. The filter set by FiltrarMarcados is removed first, since
    // its row numbers belong to the old list.
    const int tipo = TipoElemento();
    FRejilla.Lista().Filtrar({});
    FRejilla.CambiarTipoElemento(tipo, ListaTipos()[static_cast<size_t>(tipo + 1)], [this](TControladorRejilla& r) {
        r.BloquearFiltros(true);
        ConfigurarColumnas(r);
        CargarElementos(r);
    });
}

// --- marks --------------------------------------------------------------------

void TControladorExportacion::PulsarCelda(std::size_t fila, const std::string& campo) {
    if (FOcupado || campo != "EXPORTAR" || fila >= FRejilla.Lista().NumFilas()) return;
    TModeloRejilla& l = FRejilla.Lista();
    if (TipoElemento() == Valores) {
        // Every value of the same property that the list shows.
        const std::string propiedad = l.Valor(fila, "PROPIEDAD_");
        // Each row flips its own mark rather than taking the clicked one's: marks S, N, N of one
        // property become N, S, S.
        for (const std::size_t f : l.FilasVisibles())
            if (l.Valor(f, "PROPIEDAD_") == propiedad) l.Asignar(f, "EXPORTAR", Invertida(l.Valor(f, "EXPORTAR")));
    } else if (l.Valor(fila, "PS_SINC") != "S") {
        l.Asignar(fila, "EXPORTAR", Invertida(l.Valor(fila, "EXPORTAR")));
    }
    FRejilla.ListaModificada();
}

void TControladorExportacion::PulsarEspacio(std::size_t fila, const std::string& campo) {
    if (FOcupado || campo != "EXPORTAR" || fila >= FRejilla.Lista().NumFilas()) return;
    TModeloRejilla& l = FRejilla.Lista();
    // Space flips a single row, also for property values, where a click flips the whole property.
    if (MarcaLibre(TipoElemento()) || l.Valor(fila, "PS_SINC") != "S") {
        l.Asignar(fila, "EXPORTAR", Invertida(l.Valor(fila, "EXPORTAR")));
        FRejilla.ListaModificada();
    }
}

void TControladorExportacion::PulsarTituloMarca(const std::string& campo) {
    if (FOcupado || (campo != "EXPORTAR" && campo != "ACTIVO")) return;
    TModeloRejilla& l = FRejilla.Lista();
    // A reference, so the flip at the end lands in the flag of the title clicked. After a load,
    // the first click marks on EXPORTAR and unmarks on ACTIVO.
    bool& todos = campo == "EXPORTAR" ? FTodosMarcados : FTodosActivo;
    // The rows shown when the title was clicked; the view is rebuilt once,
    // after the last of them.
    for (const std::size_t f : l.FilasVisibles()) {
        // Unmarking takes in every row shown, while marking passes over synchronised ones.
        // Property values need their own test because their list has no PS_SINC column.
        if (todos)
            l.Asignar(f, campo, "N");
        else if ((campo == "EXPORTAR" && TipoElemento() == Valores) || l.Valor(f, "PS_SINC") != "S")
            l.Asignar(f, campo, "S");
    }
    todos = !todos;
    if (l.NumVisibles() > 0) l.IrA(0);
    FRejilla.ListaModificada();
}

std::optional<TControladorExportacion::TColor> TControladorExportacion::ColorFila(std::size_t fila) const {
    const int tipo = TipoElemento();
    if (tipo < 0 || tipo == Valores || fila >= FRejilla.Lista().NumFilas()) return std::nullopt;
    const std::string& sinc = FRejilla.Lista().Valor(fila, "PS_SINC");
    if (sinc == "S") return kVerde;
    if (sinc == "N") return kNaranja;
    // An element without a link row has a null PS_SINC, which reaches the list as empty text and
    // ends here.
    return kGris;
}

bool TControladorExportacion::MarcaInactiva(std::size_t fila) const {
    const int tipo = TipoElemento();
    return (tipo == Productos || tipo == Combinaciones) && fila < FRejilla.Lista().NumFilas() &&
           FRejilla.Lista().Valor(fila, "PS_SINC") == "S";
}

// --- run ----------------------------------------------------------------------

int TControladorExportacion::FiltrarMarcados() {
    TModeloRejilla& l = FRejilla.Lista();
    // The rows are collected before filtering, because the filter changes the very view this loop
    // walks. With rows 2, 5 and 7 shown and 5 and 7 marked, those two stay and 2 is returned. A
    // marked row that the user's filter hides is left out of the run.
    std::set<std::size_t> marcados;
    for (std::size_t p = 0; p < l.NumVisibles(); ++p) {
        const std::size_t f = l.FilaVisible(p);
        if (l.Valor(f, "EXPORTAR") == "S") marcados.insert(f);
    }
    // The set is captured by value, so the filter does not depend on this local, and marks changed
    // later do not alter the narrowed view.
    l.Filtrar([marcados](const TModeloRejilla&, std::size_t f) { return marcados.count(f) != 0; });
    if (l.NumVisibles() > 0) l.IrA(0);
    FRejilla.ListaModificada();
    return static_cast<int>(marcados.size());
}

int TControladorExportacion::ContarProductosSinCategoria() {
    TModeloRejilla& l = FRejilla.Lista();
    int n = 0;
    for (std::size_t p = 0; p < l.NumVisibles(); ++p) {
        const std::size_t f = l.FilaVisible(p);
        if (l.Valor(f, "EXPORTAR") != "S") continue;
        FQuery.Close();
        FQuery.SQL().SetText("SELECT ID_CATEGORIA FROM PS_CATEGORIA WHERE SUBFAMILIA_ = :SUBFAMILIA_");
        FQuery.ParamByName("SUBFAMILIA_").SetString(l.Valor(f, "SUBFAMILIA_"));
        FQuery.Open();
        // Counts products, not subfamilies: two marked products of one subfamily without a
        // category add 2.
        if (FQuery.Eof()) ++n;
        FQuery.Close();
    }
    if (FTransaccion.InTransaction()) FTransaccion.Commit();
    return n;
}

// --- link rows ------------------------------------------------------------------

bool TControladorExportacion::EscribirEnlace(const std::string& clave, const std::string& id,
                                             const std::function<void(const std::string& id)>& escribir,
                                             const std::string& error) {
    std::string mensaje;
    for (int intento = 0; intento < 2; ++intento) {
        try {
            escribir(id);
            // The commit is inside the try, so a commit that fails is rolled back and tried again
            // like a failed statement.
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
            // Drops an id kept by an earlier export of the same element, now that its link is
            // stored.
            FEnlacesPendientes.erase(clave);
            return true;
        } catch (const std::exception& e) {
            mensaje = e.what();
            // An error while rolling back is ignored; the message kept is that of the write
            // itself.
            try {
                FQuery.Close();
                if (FTransaccion.InTransaction()) FTransaccion.Rollback();
            } catch (...) {
            }
        }
    }
    // The record is in the shop: its id is kept, and the next export of the
    // element writes the link instead of creating the record again.
    FEnlacesPendientes[clave] = id;
    const std::string texto = error + mensaje + " (ID en la tienda: " + id +
                              "; se volverá a intentar al exportarlo de nuevo sin crearlo otra vez)";
    Info(texto);
    Log(0, texto);
    return false;
}

bool TControladorExportacion::EnlazarArticulo(const std::string& articulo, const std::string& id,
                                              const std::string& tienda) {
    std::string linea;
    const bool escrito = EscribirEnlace(
        "A:" + articulo, id,
        [&](const std::string& idTexto) {
            // This may run twice, so it begins by closing the query and looks the row up afresh
            // each time.
            FQuery.Close();
            FQuery.SQL().SetText("SELECT ID_PRODUCT FROM PS_ARTICULO PSA WHERE PSA.ARTICULO_ = :CODPRODUCTO");
            FQuery.ParamByName("CODPRODUCTO").SetString(articulo);
            FQuery.Open();
            const bool hay = !FQuery.Eof();
            const bool conId = hay && !FQuery.FieldByName("ID_PRODUCT").IsNull();
            FQuery.Close();
            // An article that already has an id keeps it. Nothing is written and no line is shown,
            // yet the result is still true.
            if (conId) {
                linea.clear();
                return;
            }
            // The link and its synchronised mark in one statement, one commit.
            FQuery.SQL().SetText(hay ? "UPDATE PS_ARTICULO SET ID_PRODUCT = :ID, ENLAZADO = 'S', PS_SINC = 'S' "
                                       "WHERE ARTICULO_ = :ARTICULO"
                                     : "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) "
                                       "VALUES (:ID, :ARTICULO, 'S', 'S')");
            // A text that is not a number makes std::stoi throw, which EscribirEnlace treats like
            // a database failure: second try, then the id is kept.
            FQuery.ParamByName("ID").SetInteger(std::stoi(idTexto));
            FQuery.ParamByName("ARTICULO").SetString(articulo);
            FQuery.ExecSQL();
            linea = (hay ? "Producto actualizado en la tabla de enlace a " + tienda + ", con el ID "
                         : "Producto enlazado a " + tienda + ", con el ID ") +
                    idTexto;
        },
        "Error al enlazar el artículo " + articulo + ": ");
    // Shown only after the commit, as the text is prepared before it and the write could still
    // fail.
    if (escrito && !linea.empty()) Info(linea);
    return escrito;
}

// Needs the exact key the writer used, such as "A:" plus the article's code. Reading the id does
// not remove it; EscribirEnlace does, once the link is committed.
std::optional<std::string> TControladorExportacion::EnlacePendiente(const std::string& clave) const {
    auto it = FEnlacesPendientes.find(clave);
    if (it == FEnlacesPendientes.end()) return std::nullopt;
    return it->second;
}
