/*
 * Holds a bank branch, keyed by ENTIDAD and SUCURSAL, together with the accounts it owns, and
 * reads, writes and browses them. Its text columns live in one array indexed by kTextos, and the
 * SQL for loading and saving is built from kEscritas, so the two tables must agree. Cargar reads
 * the branch and then its accounts; Insertar and Actualizar write the branch and then call
 * GuardarCuentas. FCuentasCargadasDe remembers for which branch the complete account list was
 * loaded, and it alone permits a save to delete stored accounts. The navigation methods need
 * FDataSet to be assigned and move just the key.
 */
#include "business/masterdata/Banco.h"

#include <stdexcept>

#include "business/core/CamposBD.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace {

// The position of a name here is its index in FTextos, so the order matters: LeerDeDataSet treats
// the last four apart. Each name must also appear in kEscritas, since VincularFila binds a
// parameter for every one of them.
const char* const kTextos[TBanco::NTextos] = {
    "NOMBREENTIDAD",     "NOMBRESUCURSAL",   "DIRECCION",        "POBLACION",       "PROVINCIA",
    "TELEFONO",          "FAX",              "EMAIL",            "NOMBRECONTACTO1", "CARGOCONTACTO1",
    "TELEFONOCONTACTO1", "EMAILCONTACTO1",   "NOMBRECONTACTO2",  "CARGOCONTACTO2",  "TELEFONOCONTACTO2",
    "EMAILCONTACTO2",    "SUFIJOCUADERNO19", "SUFIJOCUADERNO58", "CTACONTABLE",     "BIC",
};

// The columns the writes name besides ENTIDAD and SUCURSAL.
const char* const kEscritas[] = {
    "NOMBREENTIDAD",   "NOMBRESUCURSAL",    "TELEFONO",       "FAX",
    "EMAIL",           "DIRECCION",         "POBLACION",      "PROVINCIA",
    "NOMBRECONTACTO1", "CARGOCONTACTO1",    "TELEFONOCONTACTO1", "EMAILCONTACTO1",
    "NOMBRECONTACTO2", "CARGOCONTACTO2",    "TELEFONOCONTACTO2", "EMAILCONTACTO2",
    "CTACONTABLE",     "IDCEDENTECUADERNO32", "SUFIJOCUADERNO19", "SUFIJOCUADERNO58",
    "BIC",             "CODIGO_ABA",        "PROVINCIA_",     "PAIS_",
};

// Turns a missing navigation dataset into an exception, so that the callers can use the reference
// without checking it.
db::Query& Navegacion(db::Query* ds) {
    if (!ds) throw rtl::Exception("No hay un conjunto de datos de navegación asignado");
    return *ds;
}

// Goes through 64 bits because an unsigned code can exceed the signed 32-bit range; the cast then
// keeps the low 32 bits.
uint32_t Codigo(const rtl::Variant& v) { return static_cast<uint32_t>(v.AsInt64()); }

}  // namespace

TBanco::TBanco() {
    FCaption = "Banco";
    FTipo = "BANCO";
    FTabla = "BANCO";
    FCamposClave = "ENTIDAD;SUCURSAL";
    FCodigoNumerico = true;
}

// The body runs before the members are destroyed, so the accounts, which were given a pointer to
// this bank, go while it is still whole.
TBanco::~TBanco() { LimpiarCuentas(); }

// ----------------------------------------------------------------- texts

size_t TBanco::IndiceTexto(std::string_view columna) const {
    // Upper-casing lets callers write the column in any case: "bic" finds BIC at index 19. A
    // column that is not a text, such as CODIGO_ABA, raises below.
    std::string c = rtl::UpperCase(columna);
    for (size_t i = 0; i < NTextos; ++i)
        if (c == kTextos[i]) return i;
    throw rtl::Exception("El banco no tiene la columna de texto " + std::string(columna));
}

const std::string& TBanco::GetTexto(std::string_view columna) const { return FTextos[IndiceTexto(columna)]; }

// Changes the text without marking the bank as modified.
void TBanco::SetTexto(std::string_view columna, const std::string& valor) { FTextos[IndiceTexto(columna)] = valor; }

// ------------------------------------------------------------------- key

std::vector<rtl::Variant> TBanco::GetClaveBanco() const {
    // Entity first, branch second: SetClaveBanco relies on this order.
    return {rtl::Variant(static_cast<int64_t>(FEntidad)), rtl::Variant(static_cast<int64_t>(FSucursal))};
}

void TBanco::SetClaveBanco(const std::vector<rtl::Variant>& clave) {
    if (clave.empty()) throw rtl::Exception("La clave del banco está vacía");
    // The first element is the entity and the last the branch, so {2100, 345} gives FEntidad 2100
    // and FSucursal 345. An empty key raises before either field changes.
    FEntidad = Codigo(clave.front());
    FSucursal = Codigo(clave.back());
}

void TBanco::SetClave(const rtl::Variant& clave) { SetClaveBanco({clave}); }

// ------------------------------------------------------------- navigation

bool TBanco::LocalizarFila(db::Query& ds) {
    db::Field& e = ds.FieldByName("ENTIDAD");
    db::Field& s = ds.FieldByName("SUCURSAL");
    // The codes are turned into text once, and each row's fields are compared as text.
    const std::string entidad = std::to_string(FEntidad), sucursal = std::to_string(FSucursal);
    // Remembered so that a failed search can put the cursor back. Row numbers start at 1: from row
    // 3, the code below goes to the first row and steps twice.
    int volver = ds.RecNo();
    for (ds.First(); !ds.Eof(); ds.Next())
        if (e.AsString() == entidad && s.AsString() == sucursal) return true;
    ds.First();
    for (int i = 1; i < volver; ++i) ds.Next();
    return false;
}

void TBanco::TomarClave(db::Query& ds) {
    FEntidad = static_cast<uint32_t>(ds.FieldByName("ENTIDAD").AsLargeInt());
    FSucursal = static_cast<uint32_t>(ds.FieldByName("SUCURSAL").AsLargeInt());
}

// The result is ignored on purpose of the search alone: when the bank is not in the dataset, the
// cursor ends where it was.
void TBanco::Localizar() { LocalizarFila(Navegacion(FDataSet)); }

bool TBanco::Siguiente() {
    db::Query& ds = Navegacion(FDataSet);
    // Puts the cursor on this bank's row first, so the step starts from the bank and not from
    // wherever the dataset was left. Just the key is then taken; the other fields still belong to
    // the former bank until a load.
    LocalizarFila(ds);
    ds.Next();
    TomarClave(ds);
    return true;
}

bool TBanco::Anterior() {
    db::Query& ds = Navegacion(FDataSet);
    LocalizarFila(ds);
    ds.Prior();
    TomarClave(ds);
    return true;
}

bool TBanco::Primero() {
    db::Query& ds = Navegacion(FDataSet);
    // An empty dataset has no key to take, so the bank keeps its own and the caller gets false.
    if (ds.IsEmpty()) return false;
    ds.First();
    TomarClave(ds);
    return true;
}

bool TBanco::Ultimo() {
    db::Query& ds = Navegacion(FDataSet);
    if (ds.IsEmpty()) return false;
    ds.Last();
    TomarClave(ds);
    return true;
}

// ------------------------------------------------------------------ state

void TBanco::Limpiar() {
    LimpiarCuentas();
    // Forgets the loaded branch as well as its accounts. LimpiarCuentas alone keeps this mark, and
    // a save after it would delete all the stored accounts of the branch.
    FCuentasCargadasDe.reset();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
    FEntidad = 0;
    FSucursal = 0;
    for (auto& t : FTextos) t.clear();
    FIdCedenteCuaderno32 = 0;
    FCodigoABA = 0;
    FProvincia.Limpiar();
    FPais.Limpiar();
}

void TBanco::LeerDeDataSet(db::Query& ds) {
    if (db::Field* f = ds.FindField("ENTIDAD")) FEntidad = static_cast<uint32_t>(f->AsLargeInt());
    if (db::Field* f = ds.FindField("SUCURSAL")) FSucursal = static_cast<uint32_t>(f->AsLargeInt());
    // The sixteen texts up to EMAILCONTACTO2 are read before IDCEDENTECUADERNO32 and the last four
    // after it. Should that number raise, the first sixteen are already stored and the last four
    // keep their old values.
    for (size_t i = 0; i < NTextos - 4; ++i) CamposBD::LeerTexto(ds, kTextos[i], FTextos[i]);
    CamposBD::LeerEntero(ds, "IDCEDENTECUADERNO32", FIdCedenteCuaderno32);
    for (size_t i = NTextos - 4; i < NTextos; ++i) CamposBD::LeerTexto(ds, kTextos[i], FTextos[i]);
    CamposBD::LeerEntero(ds, "CODIGO_ABA", FCodigoABA);
    if (db::Field* f = ds.FindField("PROVINCIA_")) FProvincia.SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("PAIS_")) {
        // The country goes both to the province and to FPais; VincularFila stores the one in
        // FPais.
        FProvincia.GetPais().SetCodigo(f->AsInteger());
        FPais.SetCodigo(f->AsInteger());
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// --------------------------------------------------------------- database

int TBanco::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    std::string columnas = "ENTIDAD, SUCURSAL";
    // The same list serves reading and writing, so a column added to kEscritas is selected here
    // too.
    for (const char* c : kEscritas) columnas += std::string(", ") + c;
    q.SQL().Add("SELECT " + columnas + " FROM BANCO");
    q.SQL().Add("WHERE ENTIDAD = :ENTIDAD AND SUCURSAL = :SUCURSAL");
    q.ParamByName("ENTIDAD").SetInteger(FEntidad);
    q.ParamByName("SUCURSAL").SetInteger(FSucursal);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = 0;
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
        // Taken before the calls below, which reuse q for the accounts, the province and the
        // country.
        filas = q.RecordCount();
        // False asks for every account, which lets a later save delete those removed from the list
        // in the meantime.
        CargarCuentas(q, false);
        FProvincia.Cargar(q);
        FPais.Cargar(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Binds the key and the 24 columns of kEscritas, so the SQL must already name them all. In an
// UPDATE the key selects the row, so changing it in memory makes Actualizar address another
// branch.
void TBanco::VincularFila(db::Statement& s) {
    s.ParamByName("ENTIDAD").SetInteger(FEntidad);
    s.ParamByName("SUCURSAL").SetInteger(FSucursal);
    for (size_t i = 0; i < NTextos; ++i) s.ParamByName(kTextos[i]).SetString(FTextos[i]);
    s.ParamByName("IDCEDENTECUADERNO32").SetInteger(FIdCedenteCuaderno32);
    s.ParamByName("CODIGO_ABA").SetInteger(FCodigoABA);
    CamposBD::EnteroONulo(s.ParamByName("PROVINCIA_"), FProvincia.GetCodigo());
    CamposBD::EnteroONulo(s.ParamByName("PAIS_"), FPais.GetCodigo());
}

int TBanco::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    std::string columnas = "ENTIDAD, SUCURSAL", valores = ":ENTIDAD, :SUCURSAL";
    for (const char* c : kEscritas) {
        columnas += std::string(", ") + c;
        valores += std::string(", :") + c;
    }
    s.SQL().Add("INSERT INTO BANCO (" + columnas + ")");
    s.SQL().Add("VALUES (" + valores + ")");
    VincularFila(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    // Read before GuardarCuentas reuses the statement; the result counts the bank's row and not
    // its accounts.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    GuardarCuentas(s);
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TBanco::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE BANCO SET");
    // Each column gets its own line with a comma after all but the last: "PROVINCIA_ =
    // :PROVINCIA_," is followed by "PAIS_ = :PAIS_" and then the WHERE.
    for (size_t i = 0; i < std::size(kEscritas); ++i)
        s.SQL().Add(std::string("  ") + kEscritas[i] + " = :" + kEscritas[i] + (i + 1 < std::size(kEscritas) ? "," : ""));
    s.SQL().Add("WHERE ENTIDAD = :ENTIDAD AND SUCURSAL = :SUCURSAL");
    VincularFila(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    GuardarCuentas(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TBanco::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM BANCO WHERE ENTIDAD = :ENTIDAD AND SUCURSAL = :SUCURSAL");
    s.ParamByName("ENTIDAD").SetInteger(FEntidad);
    s.ParamByName("SUCURSAL").SetInteger(FSucursal);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Stores the BIC alone: other fields changed in memory are not written by this call, nor are the
// accounts.
int TBanco::ActualizarBic(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE BANCO SET BIC = :BIC WHERE ENTIDAD = :ENTIDAD AND SUCURSAL = :SUCURSAL");
    s.ParamByName("ENTIDAD").SetInteger(FEntidad);
    s.ParamByName("SUCURSAL").SetInteger(FSucursal);
    s.ParamByName("BIC").SetString(GetBic());
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// --------------------------------------------------------------- accounts

int TBanco::LimpiarCuentas() {
    // Returns how many accounts were dropped. References obtained from AnadirCuenta or GetCuenta
    // are invalid from here on.
    int n = static_cast<int>(FCuentas.size());
    FCuentas.clear();
    return n;
}

TCuentaBancaria& TBanco::AnadirCuenta() {
    // Each account is allocated separately, so a reference returned here stays valid when the
    // vector grows.
    FCuentas.push_back(std::make_unique<TCuentaBancaria>());
    FCuentas.back()->SetBanco(this);
    return *FCuentas.back();
}

TCuentaBancaria& TBanco::GetCuenta(int indice) const {
    // With three accounts the valid indices are 0 to 2; the negative test comes first so that the
    // cast sees no negative number.
    if (indice < 0 || static_cast<size_t>(indice) >= FCuentas.size())
        throw std::out_of_range("Índice de cuenta bancaria fuera de rango");
    return *FCuentas[static_cast<size_t>(indice)];
}

int TBanco::CargarCuentas(db::Query& q, bool soloPropias) {
    LimpiarCuentas();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT C.ENTIDAD, C.SUCURSAL, C.CUENTA_, C.DC, C.CTACONTABLE, C.PROPIA, C.IBAN");
    q.SQL().Add("FROM CUENTABANCARIA C JOIN BANCO B ON B.ENTIDAD = C.ENTIDAD AND B.SUCURSAL = C.SUCURSAL");
    q.SQL().Add("WHERE C.ENTIDAD = :ENTIDAD AND C.SUCURSAL = :SUCURSAL");
    if (soloPropias) q.SQL().Add("AND C.PROPIA = 'S'");
    // Fixes the order of the list, so the index given to GetCuenta follows the account number
    // after a load.
    q.SQL().Add("ORDER BY C.ENTIDAD ASC, C.SUCURSAL ASC, C.CUENTA_ ASC");
    q.ParamByName("ENTIDAD").SetInteger(FEntidad);
    q.ParamByName("SUCURSAL").SetInteger(FSucursal);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) AnadirCuenta().LeerDeDataSet(q);
    int filas = q.RecordCount();
    q.Close();
    // Only a list of every account of the branch may stand for the stored
    // accounts when they are saved.
    if (soloPropias) FCuentasCargadasDe.reset();
    else FCuentasCargadasDe = std::make_pair(FEntidad, FSucursal);
    return filas;
}

void TBanco::GuardarCuentas(db::Statement& s) {
    // Without a complete load, or when the key has changed since, nothing is deleted. After
    // loading 2100/345 and changing the branch to 346, the pairs differ and the accounts stored
    // for 346 stay.
    if (FCuentasCargadasDe == std::make_pair(FEntidad, FSucursal)) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("DELETE FROM CUENTABANCARIA WHERE ENTIDAD = :ENTIDAD AND SUCURSAL = :SUCURSAL");
        // Spares the accounts still in the list: three of them give "NOT IN (:CUENTA0, :CUENTA1,
        // :CUENTA2)". With an empty list the condition is left out, and every stored account of
        // the branch is deleted.
        if (!FCuentas.empty()) {
            std::string lista;
            for (size_t i = 0; i < FCuentas.size(); ++i) lista += (i ? ", :CUENTA" : ":CUENTA") + std::to_string(i);
            s.SQL().Add("AND CUENTA_ NOT IN (" + lista + ")");
        }
        s.ParamByName("ENTIDAD").SetInteger(FEntidad);
        s.ParamByName("SUCURSAL").SetInteger(FSucursal);
        // Must produce the same parameter names, from the same indices, as the list built above.
        for (size_t i = 0; i < FCuentas.size(); ++i)
            s.ParamByName("CUENTA" + std::to_string(i)).SetInteger(static_cast<int64_t>(FCuentas[i]->GetCuenta()));
        if (!s.Prepared()) s.Prepare();
        s.ExecQuery();
        s.Close();
    }
    for (auto& cuenta : FCuentas) {
        // An account both new and modified is inserted, as it has no row to update yet; one with
        // neither flag costs no statement. This part runs even when the deletion was skipped.
        if (cuenta->GetNuevo()) cuenta->Insertar(s);
        else if (cuenta->GetModificado()) cuenta->Actualizar(s);
    }
}
