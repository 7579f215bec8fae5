/*
 * Stores prospective customers in their table: finds a free code, then loads, inserts, updates and
 * deletes rows by that code. Cargar passes its row through LeerDeDataSet to LeerFila, and both
 * writing methods bind their values through VincularFila, so a new column has to be added on both
 * paths and in both SQL texts. The caller supplies the query or statement, which each table
 * operation closes and refills with its own SQL before use. The new, modified and loaded flags are
 * set after the database work has succeeded.
 */
#include "business/customers/PosibleCliente.h"

#include "business/core/CamposBD.h"
#include "business/customers/Cliente.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"

namespace {

// The highest code a prospective customer takes.
constexpr int64_t kUltimoCodigo = 9999;

// A command that is already prepared is left as it is, so the SQL text has to be complete before
// this call.
void Preparar(db::Command& c) {
    if (!c.Prepared()) c.Prepare();
}

// Writes the salesperson's code as text, or NULL when there is none. Both an empty code and "0"
// count as none: "0" gives NULL, while "12" is stored as "12".
void Vendedor(db::Param& p, const TVendedor& v) {
    const std::string& codigo = v.GetVendedor();
    if (codigo.empty() || codigo == "0") p.SetNull();
    else p.SetString(codigo);
}

}  // namespace

// The salesperson and the customer are created here and live as long as the prospect, which is why
// the other methods use both pointers without a null test.
TPosibleCliente::TPosibleCliente()
    : FVendedor(std::make_unique<TVendedor>()), FCliente(std::make_unique<TCliente>()) {
    FCaption = "Posible Cliente";
    FTipo = "POSCLI";
    FTabla = "POSIBLECLIENTE";
    FCamposClave = "POSIBLECLIENTE_";
    FCodigoNumerico = true;
}

// Defined here because the header only forward-declares TVendedor and TCliente, and unique_ptr
// needs the complete types to delete them.
TPosibleCliente::~TPosibleCliente() = default;

void TPosibleCliente::Limpiar() {
    FCodigo = 0;
    FTipoDocumento.clear();
    FDatos = TDatosPosible{};
    FNomComercial.clear();
    FProvincia.Limpiar();
    FPais.Limpiar();
    FVendedor->Limpiar();
    FFechaAlta = rtl::Now();
    FCliente->Limpiar();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// Walks the existing codes in ascending order and stops at the first gap. With 1, 2 and 4 stored,
// the candidate goes from 1 to 2 to 3, then 4 is greater than 3 and the result is 3. An empty
// table gives 1.
rtl::Variant TPosibleCliente::SiguienteCodigo(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT posiblecliente_ FROM posiblecliente ORDER BY posiblecliente_ ASC;");
    Preparar(q);
    q.Open();
    int64_t codigo = 1;
    // The walk depends on the ORDER BY: an unsorted 4 ahead of 1 would end it too early. Codes
    // below the candidate, such as 0 or negatives, match neither test and are passed over.
    for (q.First(); !q.Eof(); q.Next()) {
        int64_t k = q.Fields(0).AsLargeInt();
        if (k > codigo) break;
        if (k == codigo) ++codigo;
    }
    q.Close();
    // With 1 to 9999 all taken the candidate ends at 10000, which is over the limit.
    if (codigo > kUltimoCodigo)
        throw rtl::Exception("No hay ningún código de posible cliente libre entre 1 y " + std::to_string(kUltimoCodigo));
    return rtl::Variant(codigo);
}

// FieldByName insists on the column, unlike the tolerant LeerTexto used for the document type.
// Fields are filled one by one, so an exception midway leaves a mix of new and earlier values.
void TPosibleCliente::LeerFila(db::Query& ds) {
    FCodigo = ds.FieldByName("POSIBLECLIENTE_").AsInteger();
    CamposBD::LeerTexto(ds, "TIPODOCUMENTO", FTipoDocumento);
    FDatos.NIF = ds.FieldByName("NIF").AsString();
    FDatos.Nombre = ds.FieldByName("NOMBRE").AsString();
    FDatos.Direccion = ds.FieldByName("DIRECCION").AsString();
    FDatos.Poblacion = ds.FieldByName("POBLACION").AsString();
    FDatos.CPostal = ds.FieldByName("CPOSTAL").AsString();
    FDatos.Provincia = ds.FieldByName("PROVINCIA").AsString();
    FProvincia.SetNombre(FDatos.Provincia);
    FDatos.Pais = ds.FieldByName("PAIS").AsString();
    FPais.SetNombre(FDatos.Pais);
    FProvincia.SetCodigo(ds.FieldByName("PROVINCIA_").AsInteger());
    int32_t pais = ds.FieldByName("PAIS_").AsInteger();
    FProvincia.GetPais().SetCodigo(pais);
    FPais.SetCodigo(pais);
    FDatos.Email = ds.FieldByName("EMAIL").AsString();
    FNomComercial = ds.FieldByName("NOMCOMERCIAL").AsString();
    FDatos.TlfFijo = ds.FieldByName("TLFFIJO").AsString();
    FDatos.TlfMovil = ds.FieldByName("TLFMOVIL").AsString();
    FDatos.Fax = ds.FieldByName("FAX").AsString();
    FDatos.Observaciones = ds.FieldByName("OBSERVACIONES").AsString();
    FVendedor->SetVendedor(ds.FieldByName("VENDEDOR_CLI").AsString());
    FFechaAlta = ds.FieldByName("FECHAALTA").AsDateTime();
    // A NULL leaves the customer's present code in place, so whoever reuses the object has to
    // clear the customer before reading.
    db::Field& cliente = ds.FieldByName("CLIENTE_");
    if (!cliente.IsNull()) FCliente->SetCodigo(cliente.AsInteger());
}

void TPosibleCliente::LeerDeDataSet(db::Query& ds) {
    // Only rtl::Exception is absorbed; the caller learns of the failed read from the loaded flag,
    // which is set solely after a full read.
    try {
        LeerFila(ds);
    } catch (const rtl::Exception&) {
        return;  // the columns read so far keep their new values
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

bool TPosibleCliente::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT POSIBLECLIENTE_ FROM POSIBLECLIENTE WHERE posiblecliente_ = :posiblecliente_");
    q.ParamByName("posiblecliente_").SetString(std::to_string(FCodigo));
    Preparar(q);
    q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

// Returns the number of rows found for the current code. With none, the object and its flags stay
// untouched.
int TPosibleCliente::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM POSIBLECLIENTE WHERE posiblecliente_ = :posiblecliente_");
    q.ParamByName("posiblecliente_").SetString(std::to_string(FCodigo));
    Preparar(q);
    q.Open();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        // LeerFila skips a NULL CLIENTE_, so without this the customer of a previously loaded
        // prospect would remain.
        FCliente->Limpiar();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Binds one value for each parameter that Insertar and Actualizar name, so their SQL must already
// be set and must keep the same parameter names.
void TPosibleCliente::VincularFila(db::Statement& s) {
    s.ParamByName("POSIBLECLIENTE_").SetInteger(FCodigo);
    s.ParamByName("NOMBRE").SetString(FDatos.Nombre);
    s.ParamByName("NIF").SetString(FDatos.NIF);
    s.ParamByName("DIRECCION").SetString(FDatos.Direccion);
    s.ParamByName("POBLACION").SetString(FDatos.Poblacion);
    s.ParamByName("PROVINCIA").SetString(FDatos.Provincia);
    s.ParamByName("CPOSTAL").SetString(FDatos.CPostal);
    s.ParamByName("PAIS").SetString(FDatos.Pais);
    s.ParamByName("EMAIL").SetString(FDatos.Email);
    s.ParamByName("NOMCOMERCIAL").SetString(FNomComercial);
    s.ParamByName("TLFFIJO").SetString(FDatos.TlfFijo);
    s.ParamByName("TLFMOVIL").SetString(FDatos.TlfMovil);
    s.ParamByName("FAX").SetString(FDatos.Fax);
    s.ParamByName("OBSERVACIONES").SetString(FDatos.Observaciones);
    Vendedor(s.ParamByName("VENDEDOR_CLI"), *FVendedor);
    s.ParamByName("FECHAALTA").SetDate(FFechaAlta);
    CamposBD::EnteroONulo(s.ParamByName("CLIENTE_"), FCliente->GetCodigo());
    // The code comes from the province object but the name bound above comes from FDatos, so a
    // caller changing the province has to set both. The country works the same way.
    CamposBD::EnteroONulo(s.ParamByName("PROVINCIA_"), FProvincia.GetCodigo());
    CamposBD::EnteroONulo(s.ParamByName("PAIS_"), FPais.GetCodigo());
    s.ParamByName("TIPODOCUMENTO").SetString(FTipoDocumento);
}

int TPosibleCliente::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF, DIRECCION, POBLACION, PROVINCIA, CPOSTAL, "
                "PAIS, EMAIL, NOMCOMERCIAL, TLFFIJO, TLFMOVIL, FAX, OBSERVACIONES, VENDEDOR_CLI, FECHAALTA, CLIENTE_, "
                "PROVINCIA_, PAIS_, TIPODOCUMENTO) VALUES (:POSIBLECLIENTE_, :NOMBRE, :NIF, :DIRECCION, :POBLACION, "
                ":PROVINCIA, :CPOSTAL, :PAIS, :EMAIL, :NOMCOMERCIAL, :TLFFIJO, :TLFMOVIL, :FAX, :OBSERVACIONES, "
                ":VENDEDOR_CLI, :FECHAALTA, :CLIENTE_, :PROVINCIA_, :PAIS_, :TIPODOCUMENTO)");
    // The date is replaced in the object itself and before binding, so the prospect and its row
    // agree.
    if (FFechaAlta == 0) FFechaAlta = rtl::Now();
    VincularFila(s);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // An exception while executing skips these lines and leaves the flags as they were.
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Rewrites every column except the code, which selects the row. The code itself therefore cannot
// be changed here, and the result is 0 when no row has it.
int TPosibleCliente::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE POSIBLECLIENTE SET NOMBRE = :NOMBRE, NIF = :NIF, DIRECCION = :DIRECCION, "
                "POBLACION = :POBLACION, PROVINCIA = :PROVINCIA, CPOSTAL = :CPOSTAL, PAIS = :PAIS, EMAIL = :EMAIL, "
                "NOMCOMERCIAL = :NOMCOMERCIAL, TLFFIJO = :TLFFIJO, TLFMOVIL = :TLFMOVIL, FAX = :FAX, "
                "OBSERVACIONES = :OBSERVACIONES, VENDEDOR_CLI = :VENDEDOR_CLI, FECHAALTA = :FECHAALTA, "
                "CLIENTE_ = :CLIENTE_, PROVINCIA_ = :PROVINCIA_, PAIS_ = :PAIS_, TIPODOCUMENTO = :TIPODOCUMENTO");
    s.SQL().Add("WHERE POSIBLECLIENTE_ = :POSIBLECLIENTE_");
    VincularFila(s);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(true);
    return filas;
}

// Deletes by code alone and returns the rows removed. The object keeps its data in memory; just
// the flags change.
int TPosibleCliente::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM POSIBLECLIENTE WHERE posiblecliente_ = :posiblecliente_");
    s.ParamByName("posiblecliente_").SetInteger(FCodigo);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

TPosibleCliente& TPosibleCliente::Asignar(const TPosibleCliente& o) {
    FCodigo = o.FCodigo;
    FTipoDocumento = o.FTipoDocumento;
    FDatos = o.FDatos;
    FNomComercial = o.FNomComercial;
    FFechaAlta = o.FFechaAlta;
    // Copies into the owned objects instead of sharing pointers, so each prospect keeps its own
    // salesperson and customer.
    FVendedor->Asignar(*o.FVendedor);
    FCliente->Asignar(*o.FCliente);
    FProvincia.Asignar(o.FProvincia);
    FPais.Asignar(o.FPais);
    return *this;
}
