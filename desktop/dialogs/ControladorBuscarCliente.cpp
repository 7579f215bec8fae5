/*
 * Searches customers or prospects in one dialog: FModoPosibles picks the statement, and both
 * statements return the same field names in the same order, so one grid, one key and one ordering
 * serve both. A change of text, check box, mode or order ends in ConstruirConsulta, which joins
 * the conditions in force, binds the typed text and hands the statement to Abrir in the base
 * class. Accepting leaves one code in FValor or, in multi-selection, several in FSeleccionados.
 * The caller's options must be set before Mostrar, which reads the starting mode; Cerrar resets
 * them.
 */
#include "desktop/dialogs/ControladorBuscarCliente.h"

namespace {

// The grid's columns, in the order of both lists' select lists.
const std::vector<TColumnaBusqueda>& ColumnasCliente() {
    // The constructor copies these names into FCampos, and ClausulaOrden orders by a field's
    // position there. An entry moved here but not in both statements would sort by the wrong
    // column: NOMBRE, third here and in both, gives ORDER BY 3.
    static const std::vector<TColumnaBusqueda> columnas = {
        {"CODIGO", "Código", 0, true, 0},          {"NIF", "", 74, true, 0},
        {"NOMBRE", "Nombre", 240, true, 0},        {"NOMCOMERCIAL", "Nombre Comercial", 0, false, 0},
        {"DIRECCION", "Dirección", 200, true, 0},  {"CPOSTAL", "C.P.", 60, true, 0},
        {"POBLACION", "Población", 90, true, 0},   {"PROVINCIA", "Provincia", 90, true, 0},
        {"PAIS", "Pais", 0, false, 0},             {"TLFFIJO", "Teléfono", 0, false, 0},
        {"TLFMOVIL", "Movil", 0, false, 0},        {"FAX", "Fax", 0, false, 0},
        {"EMAIL", "Email", 0, false, 0},           {"WWW", "Web", 0, false, 0},
        {"DTO", "Dto.", 0, false, 1},              {"SALDO", "Saldo", 0, false, 1},
        {"OBSERVACIONES", "Observaciones", 0, false, 0}, {"CONRECARGO", "Con Recargo", 0, false, 0},
        {"EXENTOIVA", "Exento de IVA", 0, false, 0}, {"ENTIDAD", "Entidad", 0, false, 0},
        {"SUCURSAL", "Sucursal", 0, false, 0},     {"CUENTA_", "Cuenta", 0, false, 0},
        {"RECFINANCIERO", "Recargo Financiero", 0, false, 1}, {"GRUPO", "Grupo", 0, false, 0},
        {"RUTA_", "Ruta", 0, false, 0},            {"PORRETENCION", "% Retencion", 0, false, 1},
    };
    return columnas;
}

const char* kClientes =
    "SELECT C.CLIENTE_ AS CODIGO, C.NIF, C.NOMBRE, C.NOMCOMERCIAL, C.DIRECCION, C.CPOSTAL, C.POBLACION, "
    "C.PROVINCIA, C.PAIS, C.TLFFIJO, C.TLFMOVIL, C.FAX, C.EMAIL, C.WWW, C.DTO, C.SALDO, C.OBSERVACIONES, "
    "C.CONRECARGO, C.EXENTOIVA, C.ENTIDAD, C.SUCURSAL, C.CUENTA_, C.RECFINANCIERO, C.GRUPO, C.RUTA_, "
    "C.PORRETENCION FROM CLIENTE C";
// Each customer once, however many documents it has.
const char* kClientesConDocumentos =
    " EXISTS (SELECT 1 FROM SALIDAALMACEN S WHERE S.CLIENTE_ = C.CLIENTE_)";
// The typed nulls keep names and positions equal to those of kClientes. This text already has its
// WHERE, which leaves out prospects linked to a customer, so further conditions must be joined
// with AND.
const char* kPosibles =
    "SELECT C.POSIBLECLIENTE_ AS CODIGO, C.NIF, C.NOMBRE, C.NOMCOMERCIAL, C.DIRECCION, C.CPOSTAL, C.POBLACION, "
    "C.PROVINCIA, C.PAIS, C.TLFFIJO, C.TLFMOVIL, C.FAX, C.EMAIL, CAST(NULL AS VARCHAR(100)) AS WWW, "
    "CAST(NULL AS DOUBLE PRECISION) AS DTO, CAST(NULL AS DOUBLE PRECISION) AS SALDO, C.OBSERVACIONES, "
    "CAST(NULL AS CHAR(1)) AS CONRECARGO, CAST(NULL AS CHAR(1)) AS EXENTOIVA, CAST(NULL AS VARCHAR(4)) AS ENTIDAD, "
    "CAST(NULL AS VARCHAR(4)) AS SUCURSAL, CAST(NULL AS VARCHAR(15)) AS CUENTA_, "
    "CAST(NULL AS DOUBLE PRECISION) AS RECFINANCIERO, CAST(NULL AS VARCHAR(10)) AS GRUPO, "
    "CAST(NULL AS VARCHAR(5)) AS RUTA_, CAST(NULL AS DOUBLE PRECISION) AS PORRETENCION "
    "FROM POSIBLECLIENTE C WHERE C.CLIENTE_ IS NULL";
const char* kPosiblesConDocumentos =
    " EXISTS (SELECT 1 FROM SALIDAALMACEN S WHERE S.POSIBLECLIENTE_ = C.POSIBLECLIENTE_)";

const std::vector<std::string> kCamposCliente = {"C.NOMBRE",    "C.NOMCOMERCIAL", "C.NIF",     "C.DIRECCION",
                                                 "C.POBLACION", "C.CPOSTAL",      "C.PROVINCIA", "C.PAIS",
                                                 "C.TLFFIJO",   "C.TLFMOVIL",     "C.FAX",     "C.EMAIL"};
const std::vector<std::string> kCamposPosible = {"C.NIF",       "C.NOMBRE",    "C.DIRECCION",
                                                 "C.NOMCOMERCIAL", "C.CPOSTAL", "C.POBLACION",
                                                 "C.PROVINCIA", "C.TLFFIJO",   "C.TLFMOVIL"};

}  // namespace

TControladorBuscarCliente::TControladorBuscarCliente(TInterfazVentana& ui, const std::string& carpetaDatos,
                                                     db::Database& bd, db::Transaction& tr, int decimales)
    : TControladorBusqueda(ui, carpetaDatos, "FBuscarCliente", bd, tr, decimales) {
    FColumnas = ColumnasCliente();
    for (const auto& c : FColumnas) FCampos.push_back(c.Campo);
    FCamposBusqueda = kCamposCliente;
    // CondicionPalabras skips a field found in neither FCampos nor FCamposBusqueda. The names with
    // the C. prefix are not in FCampos, so both lists must be here or the words would give no
    // condition. Repeated names do no harm, as the list just serves for that check.
    for (const auto& c : kCamposPosible) FCamposBusqueda.push_back(c);
    FCampoClave = "CODIGO";
    FValor = rtl::Variant(-1);
    FBloqueados = LeerLogico("cbBloqueados.Checked", false);
    EstablecerOrdenInicial();
}

std::string TControladorBuscarCliente::Titulo() const {
    return FModoPosibles ? "Buscar Posible Cliente..." : "Buscar Cliente...";
}

void TControladorBuscarCliente::EstablecerOrdenInicial() {
    FAscendente = true;
    FCampoOrden = "CODIGO";
}

void TControladorBuscarCliente::Mostrar() {
    // Set before the base call, which builds the query and needs to know which statement to use.
    FModoPosibles = FIniciarPosibles;
    TControladorBusqueda::Mostrar();
}

void TControladorBuscarCliente::SetSoloConDocumentos(bool v) {
    FSoloCon = v;
    // Running the unchanged text again rebuilds the list with the new condition, and also puts the
    // order back to ascending code.
    CambiarTexto(Texto());
}

void TControladorBuscarCliente::SetBloqueados(bool v) {
    FBloqueados = v;
    GuardarLogico("cbBloqueados.Checked", v);
    CambiarTexto(Texto());
}

void TControladorBuscarCliente::SetPosibles(bool v) {
    FModoPosibles = v;
    FTexto.clear();
    EstablecerOrdenInicial();
    ConstruirConsulta("");
    // Abrir has already chosen a row; the caller's key takes precedence if the new list holds it,
    // otherwise that row stays.
    const int f = BuscarClave(FValor);
    if (f >= 0) SetFilaActual(f);
}

void TControladorBuscarCliente::ConstruirConsulta(const std::string& orden) {
    FParametros.clear();
    std::vector<std::string> condiciones;
    std::string sentencia;
    if (!FModoPosibles) {
        sentencia = kClientes;
        if (FSoloCon) condiciones.push_back(kClientesConDocumentos);
        // A null ACTIVO counts as active. The null test is needed because NULL <> 'N' is not true
        // in SQL, and such customers would drop out.
        if (!FBloqueados) condiciones.push_back("(C.ACTIVO IS NULL OR C.ACTIVO <> 'N')");
        if (!FTexto.empty()) {
            FParametros.emplace_back("TEXTO", rtl::Variant(FTexto));
            const std::string palabras = CondicionPalabras(kCamposCliente, PartirPalabras(FTexto, false), "P");
            // The whole text is sought in the code, or its words in the other fields. Commas stay
            // inside words in this mode. A lone quote gives no words and leaves just the code
            // test.
            condiciones.push_back("(CAST(C.CLIENTE_ AS VARCHAR(10)) CONTAINING CAST(:TEXTO AS VARCHAR(400))" +
                                  (palabras.empty() ? std::string() : " OR " + palabras) + ")");
        }
    } else {
        sentencia = kPosibles;
        if (FSoloCon) condiciones.push_back(kPosiblesConDocumentos);
        if (!FTexto.empty()) {
            const std::string palabras = CondicionPalabras(kCamposPosible, PartirPalabras(FTexto, true), "P");
            if (!palabras.empty()) condiciones.push_back(palabras);
        }
    }
    // kPosibles brings its own WHERE and kClientes has none, so the first added condition starts
    // with AND in one case and WHERE in the other.
    bool hayWhere = FModoPosibles;
    for (const std::string& c : condiciones) {
        sentencia += (hayWhere ? " AND " : " WHERE ") + c;
        hayWhere = true;
    }
    sentencia += " " + ClausulaOrden(orden.empty() ? "CODIGO" : orden);
    Abrir(sentencia, FParametros);
}

void TControladorBuscarCliente::Aceptar() {
    FSeleccionados.clear();
    if (FMultiSeleccion) {
        // The set gives row numbers in ascending order, so the codes follow the list's order.
        // Numbers outside the list are passed over, and FValor is not touched.
        for (int f : FFilasMarcadas)
            if (f >= 0 && f < NumFilas()) FSeleccionados.push_back(Valor(f, "CODIGO").AsString());
        if (FSeleccionados.empty()) {
            FResultado = mrCancel;
            return;
        }
        FResultado = mrOk;
        return;
    }
    TControladorBusqueda::Aceptar();
}

void TControladorBuscarCliente::Cancelar() {
    FSeleccionados.clear();
    FValor = rtl::Variant(-1);
    FResultado = mrCancel;
}

void TControladorBuscarCliente::Cerrar() {
    FIniciarPosibles = false;
    FMostrarPosibles = false;
    FMultiSeleccion = false;
}
