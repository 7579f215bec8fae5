/*
 * Keeps a variant property and its owned list of values in step with PROPIEDAD and VALOR_PROP.
 * Loading reads the property row first, because its dynamic flag decides which query fetches the
 * values. Saving writes the row and then the values, and an update replaces the stored list with
 * the one in memory. The automatic value is built from the mask and the counter in memory, while
 * the counter is advanced separately in the database, so a caller has to combine the two steps.
 */
#include "business/catalogue/Propiedad.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

namespace {

// Exactly 1 means set; 0, 2 or -1 all read as false. VincularCampos writes 1 and 0 to match.
bool Bandera(db::Query& ds, const char* columna) { return ds.FieldByName(columna).AsInteger() == 1; }

// The searched text must not be empty, since an empty text is found at every position and the loop
// would not end.
void ReemplazarTodo(std::string& texto, const std::string& buscado, const std::string& nuevo) {
    size_t pos = 0;
    while ((pos = texto.find(buscado, pos)) != std::string::npos) {
        texto.replace(pos, buscado.size(), nuevo);
        // Skipping the inserted text keeps a replacement that contains the searched text from
        // being replaced again without end.
        pos += nuevo.size();
    }
}

}  // namespace

TPropiedad::TPropiedad() {
    FCaption = "Propiedad";
    FTipo = "PROPIE";
    FTabla = "PROPIEDAD";
    FCamposClave = "PROPIEDAD_";
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
}

TPropiedad::~TPropiedad() = default;

void TPropiedad::LimpiarValores() { Valores.clear(); }

void TPropiedad::Limpiar() {
    LimpiarValores();
    FCodigo.clear();
    FNombre.clear();
    FDescripcion.clear();
    FImagen.clear();
    FMascara.clear();
    FValoresVariables = FValoresNumericos = FValoresFecha = FValoresFechaCad = FValoresDinamicos = false;
    FContador = 1;
    FDigitosContador = 4;
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TPropiedad::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("PROPIEDAD_").AsString();
    FNombre = ds.FieldByName("NOMBRE").AsString();
    FDescripcion = ds.FieldByName("DESCRIPCION").AsString();
    FValoresVariables = Bandera(ds, "VALORESVARIABLES");
    FValoresNumericos = Bandera(ds, "VALORESNUMERICOS");
    FValoresDinamicos = Bandera(ds, "VALORESDINAMICOS");
    FValoresFecha = Bandera(ds, "VALORESFECHA");
    FValoresFechaCad = Bandera(ds, "VALORESFECHACAD");
    FImagen = ds.FieldByName("IMAGEN").AsString();
    FContador = ds.FieldByName("CONTADOR_GA").AsInteger();
    FMascara = ds.FieldByName("MASCARA_GA").AsString();
    FDigitosContador = static_cast<int16_t>(ds.FieldByName("NUMDIGITCONTADOR").AsInteger());
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// More than a test: when the row exists, its columns overwrite any unsaved edits in this object
// and the flags become those of a loaded one. When it does not, the object is left as it was.
bool TPropiedad::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM PROPIEDAD WHERE propiedad_ = :propiedad_");
    q.ParamByName("propiedad_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    bool existe = !q.IsEmpty();
    if (existe) {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    return existe;
}

// The empty code switches off the filter by article, so even a dynamic property gets its complete
// list of values.
int TPropiedad::Cargar(db::Query& q) { return CargarParaArticulo(q, ""); }

int TPropiedad::CargarParaArticulo(db::Query& q, const std::string& articulo) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESVARIABLES, VALORESNUMERICOS, VALORESDINAMICOS, "
                "VALORESFECHA, VALORESFECHACAD, IMAGEN, CONTADOR_GA, MASCARA_GA, NUMDIGITCONTADOR");
    q.SQL().Add("FROM PROPIEDAD");
    q.SQL().Add("WHERE PROPIEDAD_ = :PROPIEDAD_");
    q.ParamByName("PROPIEDAD_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.OpenReference();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        // The fields must be read before this call, for two reasons: it closes the query and gives
        // it new SQL, and it chooses that SQL by the dynamic flag just loaded. The row count was
        // also taken beforehand, so the result counts properties, not values.
        CargarValores(q, articulo);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

int TPropiedad::CargarValores(db::Query& q, const std::string& articulo) {
    LimpiarValores();
    q.Close();
    q.SQL().Clear();
    // A dynamic property with article "A1" reads only the values joined to that article; the same
    // property with an empty code, or a property that is not dynamic, reads them all.
    bool soloDelArticulo = FValoresDinamicos && !articulo.empty();
    if (soloDelArticulo) {
        q.SQL().Add("SELECT VP.PROPIEDAD_, VP.VALOR, VP.DESCRIPCION, VP.ORDEN, VP.VALCOMBINABLE");
        q.SQL().Add("FROM VALOR_PROP VP JOIN DESG_PROP_VAL DPV ON VP.PROPIEDAD_=DPV.PROPIEDAD_ AND VP.VALOR=DPV.VALOR_");
        q.SQL().Add("WHERE VP.PROPIEDAD_=:PROPIEDAD_ AND DPV.ARTICULO_=:ARTICULO_");
    } else {
        q.SQL().Add("SELECT PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE");
        q.SQL().Add("FROM VALOR_PROP");
        q.SQL().Add("WHERE PROPIEDAD_=:PROPIEDAD_");
    }
    q.SQL().Add("ORDER BY ORDEN ASC;");
    q.ParamByName("PROPIEDAD_").SetString(FCodigo);
    // Only the joined query contains this parameter, so the binding follows the same condition.
    if (soloDelArticulo) q.ParamByName("ARTICULO_").SetString(articulo);
    if (!q.Prepared()) q.Prepare();
    q.OpenReference();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto valor = std::make_unique<TValorPropiedad>();
        valor->LeerDeDataSet(q);
        // Going through AgregarValor, not straight into the vector, gives the value its link back
        // to this property.
        AgregarValor(std::move(valor));
    }
    q.Close();
    return filas;
}

// Insertar and Actualizar use the same parameter names, so one routine serves both. The SQL text
// must be set before it is called.
void TPropiedad::VincularCampos(db::Statement& s) {
    s.ParamByName("propiedad_").SetString(FCodigo);
    s.ParamByName("nombre").SetString(FNombre);
    s.ParamByName("descripcion").SetString(FDescripcion);
    s.ParamByName("valoresvariables").SetInteger(FValoresVariables ? 1 : 0);
    s.ParamByName("valoresnumericos").SetInteger(FValoresNumericos ? 1 : 0);
    s.ParamByName("VALORESDINAMICOS").SetInteger(FValoresDinamicos ? 1 : 0);
    s.ParamByName("VALORESFECHA").SetInteger(FValoresFecha ? 1 : 0);
    s.ParamByName("VALORESFECHACAD").SetInteger(FValoresFechaCad ? 1 : 0);
    s.ParamByName("imagen").SetString(FImagen);
    s.ParamByName("CONTADOR_GA").SetInteger(FContador);
    s.ParamByName("MASCARA_GA").SetString(FMascara);
    s.ParamByName("NUMDIGITCONTADOR").SetInteger(FDigitosContador);
}

int TPropiedad::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO PROPIEDAD (propiedad_, nombre, descripcion, valoresvariables, valoresnumericos, "
                "VALORESDINAMICOS, VALORESFECHA, VALORESFECHACAD, imagen, CONTADOR_GA, MASCARA_GA, NUMDIGITCONTADOR)");
    s.SQL().Add("VALUES (:propiedad_, :nombre, :descripcion, :valoresvariables, :valoresnumericos, "
                ":VALORESDINAMICOS, :VALORESFECHA, :VALORESFECHACAD, :imagen, :CONTADOR_GA, :MASCARA_GA, "
                ":NUMDIGITCONTADOR)");
    VincularCampos(s);
    s.ExecQuery();
    // Taken before the values are written through the same statement, so the result counts the
    // PROPIEDAD row alone.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    InsertarValores(s);
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// The counter becomes the larger of the stored and the given one: stored 12 and memory 9 leave 12,
// stored 12 and memory 15 give 15. COALESCE covers a stored NULL, which would otherwise make the
// whole MAXVALUE NULL; with 9 in memory the result is then 9. The counter in memory is not
// refreshed, so it may stay behind the row.
int TPropiedad::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    // The counter is shared by every user of the property: a stale object
    // must not hand out automatic values that were already given.
    s.SQL().Add("UPDATE PROPIEDAD SET nombre = :nombre, descripcion = :descripcion, "
                "valoresvariables = :valoresvariables, valoresnumericos = :valoresnumericos, "
                "VALORESDINAMICOS = :VALORESDINAMICOS, VALORESFECHA = :VALORESFECHA, "
                "VALORESFECHACAD = :VALORESFECHACAD, imagen = :imagen, "
                "CONTADOR_GA = MAXVALUE(COALESCE(CONTADOR_GA, CAST(:CONTADOR_GA AS INTEGER)), "
                "CAST(:CONTADOR_GA AS INTEGER)), "
                "MASCARA_GA = :MASCARA_GA, NUMDIGITCONTADOR = :NUMDIGITCONTADOR");
    s.SQL().Add("WHERE propiedad_ = :propiedad_");
    VincularCampos(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The list in memory becomes the complete stored list: a value present in VALOR_PROP but
    // absent from Valores is gone afterwards. Deleting first also keeps unchanged values from
    // being inserted a second time.
    EliminarValores(s);
    InsertarValores(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TPropiedad::EliminarValores(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM VALOR_PROP WHERE TRIM(propiedad_) = :propiedad_");
    s.ParamByName("propiedad_").SetString(rtl::Trim(FCodigo));
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

int TPropiedad::InsertarValores(db::Statement& s) {
    for (auto& valor : Valores) valor->Insertar(s);
    // The number of values in memory, not a count of rows reported by the database.
    return static_cast<int>(Valores.size());
}

int TPropiedad::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM PROPIEDAD WHERE propiedad_ = :propiedad_");
    s.ParamByName("propiedad_").SetString(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // Only the flags change; the fields and the values stay in memory after the row is deleted.
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

TPropiedad& TPropiedad::Asignar(const TPropiedad& otro) {
    // Needed because LimpiarValores below would empty the source list before it could be copied.
    if (&otro == this) return *this;
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    FDescripcion = otro.FDescripcion;
    FImagen = otro.FImagen;
    FValoresVariables = otro.FValoresVariables;
    FValoresNumericos = otro.FValoresNumericos;
    FValoresFecha = otro.FValoresFecha;
    FValoresFechaCad = otro.FValoresFechaCad;
    FValoresDinamicos = otro.FValoresDinamicos;
    FContador = otro.FContador;
    FMascara = otro.FMascara;
    FDigitosContador = otro.FDigitosContador;
    LimpiarValores();
    for (const auto& origen : otro.Valores) {
        auto valor = std::make_unique<TValorPropiedad>();
        valor->Asignar(*origen);
        // Linking comes after the copy, so the new value points to this property whatever its
        // Asignar has taken over from the source.
        AgregarValor(std::move(valor));
    }
    return *this;
}

bool TPropiedad::Distinta(const TPropiedad& otra) const { return rtl::Trim(FCodigo) != rtl::Trim(otra.FCodigo); }

int TPropiedad::BuscarValor(const std::string& texto) const {
    for (size_t i = 0; i < Valores.size(); ++i)
        if (Valores[i]->EsIgualTexto(texto)) return static_cast<int>(i);
    return -1;
}

// Only the description of the given value is used, never its own value text. "Rojo" thus finds an
// entry whose value is "Rojo" even if its description is "Red". Both tests are made entry by
// entry, so an earlier match on the value text wins over a later match on the description. An
// empty description matches the first entry where either text is blank.
int TPropiedad::BuscarValorTexto(const TValorPropiedad& buscado) const {
    std::string descripcion = rtl::Trim(buscado.GetDescripcion());
    for (size_t i = 0; i < Valores.size(); ++i) {
        if (rtl::Trim(Valores[i]->GetDescripcion()) == descripcion || rtl::Trim(Valores[i]->GetValor()) == descripcion)
            return static_cast<int>(i);
    }
    return -1;
}

// The pointer must not be null. The returned reference survives later growth of the vector,
// because the vector moves only the owning pointers and the value itself stays where it is on the
// heap.
TValorPropiedad& TPropiedad::AgregarValor(std::unique_ptr<TValorPropiedad> valor) {
    valor->Propiedad = this;
    Valores.push_back(std::move(valor));
    return *Valores.back();
}

// The addition happens inside the database, so it starts from the stored counter and not from the
// possibly older one in memory. To see the new number the property has to be loaded again.
int TPropiedad::IncrementarContador(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE PROPIEDAD SET CONTADOR_GA = CONTADOR_GA+1 WHERE PROPIEDAD_ = :PROPIEDAD_");
    s.ParamByName("PROPIEDAD_").SetString(FCodigo);
    s.ExecQuery();
    // The counter is in the row that a pass's reference reads may keep.
    s.GetDatabase().ClearReferenceReads();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// With the mask "L<ANO>-<CONTADOR>", counter 7 and 4 digits, the result in the year 2031 is
// "L2031-0007". Nothing is advanced here, so a second call with the same counter yields the same
// number.
std::string TPropiedad::GenerarValorAutomatico() const {
    std::string valor = FMascara;
    ReemplazarTodo(valor, "<ANO>", rtl::FormatDateTime("yyyy", rtl::Now()));
    ReemplazarTodo(valor, "<MES>", rtl::FormatDateTime("mm", rtl::Now()));
    ReemplazarTodo(valor, "<DIA>", rtl::FormatDateTime("dd", rtl::Now()));
    ReemplazarTodo(valor, "<HORA>", rtl::FormatDateTime("hh", rtl::Now()));
    // Minutes are "nn" in this format notation, as "mm" already stands for the month above.
    ReemplazarTodo(valor, "<MIN>", rtl::FormatDateTime("nn", rtl::Now()));
    std::string contador = std::to_string(FContador);
    if (FDigitosContador > 0) {
        // The sign is set aside so that the zeros go behind it: -7 with 4 digits becomes "-0007".
        // The width is a minimum, so 12345 keeps its five digits, and a width of 0 or less turns
        // the padding off.
        bool negativo = !contador.empty() && contador[0] == '-';
        std::string digitos = negativo ? contador.substr(1) : contador;
        if (digitos.size() < static_cast<size_t>(FDigitosContador))
            digitos.insert(0, static_cast<size_t>(FDigitosContador) - digitos.size(), '0');
        contador = negativo ? "-" + digitos : digitos;
    }
    ReemplazarTodo(valor, "<CONTADOR>", contador);
    return valor;
}
