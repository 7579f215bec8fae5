/*
 * Stores and browses a record made of three units with the same layout, identified by their three
 * codes together, plus a list of proposing bodies kept in a second table under the same key. The
 * repeated layout is handled by prefix: the helpers join OC, OG or UT with a column suffix to
 * read, bind and build SQL. Browsing works on the shared FDataSet and, except in BuscarPrimero,
 * takes over only the codes, so Cargar has to follow. Loading and saving reuse the one query or
 * statement passed in, so each step must finish with it before the next begins.
 */
#include "business/customers/CentrosAdministrativos.h"

#include "business/core/CamposBD.h"
#include "platform/rtl/Exception.h"

namespace {

// Joined with a suffix, each prefix gives both a column and its parameter, as in OC_NOMBRE and
// :OC_NOMBRE.
const char* const kPrefijos[] = {"OC", "OG", "UT"};

// Used on both tables, always together with VincularClave. The columns are unqualified, so a table
// joined to such a query must not have columns of the same names.
const char* const kCondicion = "WHERE OC_CODIGO=:OC_CODIGO AND OG_CODIGO=:OG_CODIGO AND UT_CODIGO=:UT_CODIGO";

// The browsing methods get their dataset through here, so a missing one raises an exception
// instead of a null dereference.
db::Query& Navegacion(db::Query* ds) {
    if (!ds) throw rtl::Exception("No hay un conjunto de datos de navegación asignado");
    return *ds;
}

void Preparar(db::Command& c) {
    if (!c.Prepared()) c.Prepare();
}

// The methods call this as ::Limpiar, because inside the class the member of the same name hides
// it; the same goes for ::Asignar.
void Limpiar(TCentroAdministrativo& c) {
    c.Codigo.clear();
    c.Nombre.clear();
    c.Direccion.clear();
    c.CodPostal.clear();
    c.Poblacion.clear();
    c.Provincia.Limpiar();
    c.Pais.Limpiar();
}

// With p = "oc" it looks for oc_codigo, oc_nombre and so on. Of the province and country only the
// code is set here; Cargar loads the rest afterwards.
void Leer(db::Query& ds, const std::string& p, TCentroAdministrativo& c) {
    using namespace CamposBD;
    LeerTexto(ds, p + "_codigo", c.Codigo);
    LeerTexto(ds, p + "_nombre", c.Nombre);
    LeerTexto(ds, p + "_direccion", c.Direccion);
    LeerTexto(ds, p + "_poblacion", c.Poblacion);
    LeerTexto(ds, p + "_codpostal", c.CodPostal);
    if (db::Field* f = ds.FindField(p + "_provincia")) c.Provincia.SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField(p + "_pais")) c.Pais.SetCodigo(f->AsInteger());
}

void Asignar(TCentroAdministrativo& a, const TCentroAdministrativo& b) {
    a.Codigo = b.Codigo;
    a.Nombre = b.Nombre;
    a.Direccion = b.Direccion;
    a.Poblacion = b.Poblacion;
    a.CodPostal = b.CodPostal;
    a.Provincia.Asignar(b.Provincia);
    a.Pais.Asignar(b.Pais);
}

// The non-key columns of a unit; the code is bound with the key.
void VincularDatos(db::Statement& s, const std::string& p, const TCentroAdministrativo& c) {
    s.ParamByName(p + "_NOMBRE").SetString(c.Nombre);
    s.ParamByName(p + "_DIRECCION").SetString(c.Direccion);
    s.ParamByName(p + "_POBLACION").SetString(c.Poblacion);
    s.ParamByName(p + "_CODPOSTAL").SetString(c.CodPostal);
    s.ParamByName(p + "_PROVINCIA").SetInteger(c.Provincia.GetCodigo());
    s.ParamByName(p + "_PAIS").SetInteger(c.Pais.GetCodigo());
}

// The suffixes Actualizar may set, without _CODIGO because the codes are the key. They must match
// the parameters bound in VincularDatos, and the longer list in Insertar has to be kept in step.
const char* const kDatos[] = {"_NOMBRE", "_DIRECCION", "_POBLACION", "_CODPOSTAL", "_PROVINCIA", "_PAIS"};

}  // namespace

TCentrosAdministrativos::TCentrosAdministrativos() {
    FCaption = "Banco";
    FTabla = "FACE_CENTROS_ADMINISTRATIVOS";
    FCamposClave = "OC_CODIGO;OG_CODIGO;UT_CODIGO";
    FCodigoNumerico = false;
    // Gives the units the same cleared state as the method Limpiar, without touching the flags.
    for (TCentroAdministrativo* c : {&FOC, &FOG, &FUT}) ::Limpiar(*c);
}

TCentrosAdministrativos::~TCentrosAdministrativos() = default;

// ---------------------------------------------------------------- browsing

void TCentrosAdministrativos::VincularClave(db::Command& c) const {
    // Binding is by name, so the SQL text must already be in place when this is called.
    c.ParamByName("OC_CODIGO").SetString(FOC.Codigo);
    c.ParamByName("OG_CODIGO").SetString(FOG.Codigo);
    c.ParamByName("UT_CODIGO").SetString(FUT.Codigo);
}

// Walks the dataset from its first row, so the cost grows with the number of rows, and leaves the
// cursor on the match.
bool TCentrosAdministrativos::LocalizarFila(db::Query& ds) const {
    // Exact comparison of the three codes; the cursor stays where it was
    // when no row matches.
    int previa = ds.RecNo();
    // Fetched once before the loop; the same field objects give the values of each row as the
    // cursor moves.
    db::Field& oc = ds.FieldByName("oc_codigo");
    db::Field& og = ds.FieldByName("og_codigo");
    db::Field& ut = ds.FieldByName("ut_codigo");
    for (ds.First(); !ds.Eof(); ds.Next())
        if (oc.AsString() == FOC.Codigo && og.AsString() == FOG.Codigo && ut.AsString() == FUT.Codigo) return true;
    // Row numbers count from 1, so returning to row 4 takes First and three Next calls.
    ds.First();
    for (int i = 1; i < previa; ++i) ds.Next();
    return false;
}

// Only the key changes: names, addresses and proposing bodies still belong to the previous record
// until Cargar runs.
void TCentrosAdministrativos::TomarCodigos(db::Query& ds) {
    FOC.Codigo = ds.FieldByName("oc_codigo").AsString();
    FOG.Codigo = ds.FieldByName("og_codigo").AsString();
    FUT.Codigo = ds.FieldByName("ut_codigo").AsString();
}

void TCentrosAdministrativos::Localizar() { LocalizarFila(Navegacion(FDataSet)); }

// Unlike Primero, reads all the unit columns the dataset has and marks the object as loaded; the
// proposing bodies are not read.
bool TCentrosAdministrativos::BuscarPrimero() {
    db::Query& ds = Navegacion(FDataSet);
    ds.First();
    if (ds.IsEmpty()) return false;
    LeerDeDataSet(ds);
    return true;
}

bool TCentrosAdministrativos::Siguiente() {
    db::Query& ds = Navegacion(FDataSet);
    // Places the cursor on the held codes before moving, as the shared dataset may stand
    // elsewhere. If they are not found, the move starts from the current row.
    Localizar();
    ds.Next();
    // Past the end the cursor returns to the last row, so repeated calls stay there and still
    // return true.
    if (ds.Eof()) ds.Last();
    TomarCodigos(ds);
    return true;
}

bool TCentrosAdministrativos::Anterior() {
    db::Query& ds = Navegacion(FDataSet);
    Localizar();
    ds.Prior();
    // The mirror of Siguiente: before the first row the cursor goes back to it, and the result is
    // true as well.
    if (ds.Bof()) ds.First();
    TomarCodigos(ds);
    return true;
}

bool TCentrosAdministrativos::Primero() {
    db::Query& ds = Navegacion(FDataSet);
    // Tested before moving, so on an empty dataset the held codes are kept.
    if (ds.IsEmpty()) return false;
    ds.First();
    TomarCodigos(ds);
    return true;
}

bool TCentrosAdministrativos::Ultimo() {
    db::Query& ds = Navegacion(FDataSet);
    if (ds.IsEmpty()) return false;
    ds.Last();
    TomarCodigos(ds);
    return true;
}

// ------------------------------------------------------------------ record

void TCentrosAdministrativos::Limpiar() {
    for (TCentroAdministrativo* c : {&FOC, &FOG, &FUT}) ::Limpiar(*c);
    LimpiarOrganosProponentes();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// Leaves the proposing bodies alone, as they live in another table and need a query of their own.
void TCentrosAdministrativos::LeerDeDataSet(db::Query& ds) {
    Leer(ds, "oc", FOC);
    Leer(ds, "og", FOG);
    Leer(ds, "ut", FUT);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TCentrosAdministrativos::Cargar(db::Query& q) {
    // Done before the search, so no bodies of a previous key remain even when no row is found.
    LimpiarOrganosProponentes();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM FACE_CENTROS_ADMINISTRATIVOS");
    q.SQL().Add(kCondicion);
    VincularClave(q);
    Preparar(q);
    q.Open();
    int filas = 0;
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
        // Counted now because the loads below run their own SQL on the same query, which loses
        // this result. For the same reason the row has to be fully read into the units first.
        filas = q.RecordCount();
        for (TCentroAdministrativo* c : {&FOC, &FOG, &FUT}) {
            c->Provincia.Cargar(q);
            c->Pais.Cargar(q);
        }
        SetNuevo(false);
        SetModificado(false);
        CargarOrganosProponentes(q);
    }
    q.Close();
    return filas;
}

// Builds the column and value lists in one pass, 3 prefixes by 7 suffixes, so 21 columns:
// "OC_CODIGO, OC_NOMBRE, ..." against ":OC_CODIGO, :OC_NOMBRE, ...".
int TCentrosAdministrativos::Insertar(db::Statement& s) {
    std::string columnas, valores;
    for (const char* p : kPrefijos) {
        for (const char* sufijo : {"_CODIGO", "_NOMBRE", "_DIRECCION", "_POBLACION", "_CODPOSTAL", "_PROVINCIA", "_PAIS"}) {
            std::string c = std::string(p) + sufijo;
            columnas += (columnas.empty() ? "" : ", ") + c;
            valores += (valores.empty() ? ":" : ", :") + c;
        }
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO FACE_CENTROS_ADMINISTRATIVOS (" + columnas + ") VALUES (" + valores + ")");
    VincularClave(s);
    VincularDatos(s, "OC", FOC);
    VincularDatos(s, "OG", FOG);
    VincularDatos(s, "UT", FUT);
    Preparar(s);
    s.ExecQuery();
    // Kept before the bodies are inserted, because they reuse the statement and the result counts
    // centre rows only.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    InsertarOrganosProponentes(s);
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// The SET list has 3 by 6 entries of the form OC_NOMBRE=:OC_NOMBRE. The codes appear only in the
// condition, so this cannot change the key of a stored row.
int TCentrosAdministrativos::Actualizar(db::Statement& s) {
    std::string asignaciones;
    for (const char* p : kPrefijos)
        for (const char* sufijo : kDatos) {
            std::string c = std::string(p) + sufijo;
            asignaciones += (asignaciones.empty() ? "" : ", ") + c + "=:" + c;
        }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE FACE_CENTROS_ADMINISTRATIVOS SET " + asignaciones);
    s.SQL().Add(kCondicion);
    VincularClave(s);
    VincularDatos(s, "OC", FOC);
    VincularDatos(s, "OG", FOG);
    VincularDatos(s, "UT", FUT);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The stored bodies are deleted and the held list is written in their place. The list must
    // therefore be complete: updating an object whose bodies were not loaded removes them from the
    // table.
    EliminarOrganosProponentes(s);
    InsertarOrganosProponentes(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TCentrosAdministrativos::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM FACE_CENTROS_ADMINISTRATIVOS");
    s.SQL().Add(kCondicion);
    VincularClave(s);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // Only the flags change; the units and bodies remain in memory.
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

TCentrosAdministrativos& TCentrosAdministrativos::Asignar(const TCentrosAdministrativos& otro) {
    ::Asignar(FOC, otro.FOC);
    ::Asignar(FOG, otro.FOG);
    ::Asignar(FUT, otro.FUT);
    LimpiarOrganosProponentes();
    // Each body is copied into a new object, since both lists own their elements and must not
    // share them.
    for (const auto& o : otro.FOrganos) {
        auto copia = std::make_unique<TOrganoProponente>();
        copia->Asignar(*o);
        FOrganos.push_back(std::move(copia));
    }
    return *this;
}

// --------------------------------------------------------- proposing bodies

int TCentrosAdministrativos::CargarOrganosProponentes(db::Query& q) {
    LimpiarOrganosProponentes();
    q.Close();
    q.SQL().Clear();
    // The outer joins add the country and province names to each row and keep bodies whose codes
    // have no match in those tables.
    q.SQL().Add("SELECT O.*, P.PAIS, PR.PROVINCIA");
    q.SQL().Add("FROM FACE_ORG_PROPONENTE O LEFT OUTER JOIN PAIS P ON O.OP_PAIS=P.PAIS_ LEFT OUTER JOIN PROVINCIA PR ON O.OP_PROVINCIA=PR.PROVINCIA_");
    q.SQL().Add(kCondicion);
    VincularClave(q);
    Preparar(q);
    q.Open();
    int filas = q.RecordCount();
    for (q.First(); !q.Eof(); q.Next()) {
        auto o = std::make_unique<TOrganoProponente>();
        o->LeerDeDataSet(q);
        FOrganos.push_back(std::move(o));
    }
    q.Close();
    return filas;
}

// Each body is a separate INSERT with the SQL set anew, under the centre's current codes. With an
// empty list the statement is just closed.
void TCentrosAdministrativos::InsertarOrganosProponentes(db::Statement& s) {
    for (const auto& o : FOrganos) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO FACE_ORG_PROPONENTE (OC_CODIGO, OG_CODIGO, UT_CODIGO, OP_CODIGO, OP_NOMBRE, "
                    "OP_DIRECCION, OP_POBLACION, OP_CODPOSTAL, OP_PROVINCIA, OP_PAIS) VALUES (:OC_CODIGO, "
                    ":OG_CODIGO, :UT_CODIGO, :OP_CODIGO, :OP_NOMBRE, :OP_DIRECCION, :OP_POBLACION, :OP_CODPOSTAL, "
                    ":OP_PROVINCIA, :OP_PAIS)");
        VincularClave(s);
        s.ParamByName("OP_CODIGO").SetString(o->GetCodigo());
        s.ParamByName("OP_NOMBRE").SetString(o->GetNombre());
        s.ParamByName("OP_DIRECCION").SetString(o->GetDireccion());
        s.ParamByName("OP_POBLACION").SetString(o->GetPoblacion());
        s.ParamByName("OP_CODPOSTAL").SetString(o->GetCodPostal());
        CamposBD::EnteroONulo(s.ParamByName("OP_PROVINCIA"), o->GetProvincia().GetCodigo());
        CamposBD::EnteroONulo(s.ParamByName("OP_PAIS"), o->GetPais().GetCodigo());
        Preparar(s);
        s.ExecQuery();
    }
    s.Close();
}

// Deletes every stored body of the three codes, whether or not it is in the held list.
void TCentrosAdministrativos::EliminarOrganosProponentes(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM FACE_ORG_PROPONENTE");
    s.SQL().Add(kCondicion);
    VincularClave(s);
    Preparar(s);
    s.ExecQuery();
    s.Close();
}

// Returns how many bodies were dropped. They are destroyed here, so pointers taken from
// GetOrganosProponentes become invalid.
int TCentrosAdministrativos::LimpiarOrganosProponentes() {
    int n = static_cast<int>(FOrganos.size());
    FOrganos.clear();
    return n;
}
