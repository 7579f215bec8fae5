/*
 * Keeps one till in memory and moves it between its fields and its row of the CAJA table.
 * LeerDeDataSet fills the fields from a row; Insertar and Actualizar each write out their own SQL
 * and share Bind for the values. Report formats and takings accounts sit in two arrays with
 * parallel lists of column names, so reading, binding and lookup by name go through the same
 * index. The shifts are held apart from the row, and loading leaves them alone.
 */
#include "business/receivables/Caja.h"

#include "business/receivables/Turno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

// Position i names the column held in FFormatos[i]. The names serve as field names, parameter
// names and lookup keys, so a new format needs its name here, a larger NFormatos and a place in
// the SQL of both Insertar and Actualizar.
const std::array<const char*, TCaja::NFormatos>& TCaja::ColumnasFormato() {
    static const std::array<const char*, NFormatos> c = {
        "FmtTicket", "FmtTicketBorrador", "FmtTicketRegalo", "FmtResumenTicket", "FmtResumenCierre",
        "FmtResumenCierreTurno", "FmtVale", "FmtFactura", "FmtComanda", "FmtResumenIVA", "FmtCita"};
    return c;
}

const std::array<const char*, TCaja::NCuentas>& TCaja::ColumnasCuenta() {
    static const std::array<const char*, NCuentas> c = {"CCContado_Fac", "CCTarjeta_Fac", "CCContado_Tic",
                                                         "CCTarjeta_Tic", "CCContado_Ing", "CCTarjeta_Ing",
                                                         "CCContado_Ret"};
    return c;
}

TCaja::TCaja()
    : FSerie(std::make_unique<TSerie>()),
      FAlmacen(std::make_unique<TAlmacen>()),
      FVendedor(std::make_unique<TVendedor>()),
      FMovimientos(std::make_unique<TConjuntoMovimientosCaja>()) {
    FCaption = "Caja";
    FTipo = "CAJA";
    FTabla = "CAJA";
    FCamposClave = "CAJA_";
    FCodigoNumerico = true;
    for (auto& fp : FImportesFP) fp = std::make_unique<TConjuntoImportesFP>();
    FMovimientos->SetCaja(this);
}

// Defined here because the header only declares TTurno, and destroying the shifts needs the
// complete type. Clearing them in the body frees them while the till's other members still exist.
TCaja::~TCaja() { LiberarTurnos(); }

void TCaja::LiberarTurnos() { FTurnos.clear(); }

// Takes ownership. The reference stays good while more shifts are added, since the vector moves
// only the pointers, and ends with LiberarTurnos or the till. The pointer must not be null: the
// return dereferences it.
TTurno& TCaja::AnadirTurno(std::unique_ptr<TTurno> turno) {
    FTurnos.push_back(std::move(turno));
    return *FTurnos.back();
}

// Gives the stored string itself, which is how SetTexto writes through it. For "fmtvale" the first
// loop stops at index 6 and gives FFormatos[6]; "CCTarjeta_Tic" passes all the formats and gives
// FCuentas[3].
std::string& TCaja::Texto(const std::string& columna) {
    for (size_t i = 0; i < NFormatos; ++i)
        if (rtl::SameText(columna, ColumnasFormato()[i])) return FFormatos[i];
    for (size_t i = 0; i < NCuentas; ++i)
        if (rtl::SameText(columna, ColumnasCuenta()[i])) return FCuentas[i];
    throw rtl::Exception("La caja no tiene la columna " + columna);
}

const std::string& TCaja::GetTexto(const std::string& columna) const {
    return const_cast<TCaja*>(this)->Texto(columna);
}

void TCaja::SetTexto(const std::string& columna, const std::string& valor) { Texto(columna) = valor; }

void TCaja::Limpiar() {
    FCodigo = 0;
    FNombre.clear();
    FActivo = true;
    FSerie->Limpiar();
    FAlmacen->Limpiar();
    FCtaContable.clear();
    for (auto& c : FCuentas) c.clear();
    FNumIniCierre = 1;
    for (auto& f : FFormatos) f.clear();
    for (auto& fp : FImportesFP) fp->Limpiar();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TCaja::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("CAJA_").AsInteger();
    FAlmacen->SetCodigo(rtl::Trim(ds.FieldByName("ALMACEN_").AsString()));
    FSerie->SetCodigo(ds.FieldByName("SERIE_").AsInteger());
    FNombre = ds.FieldByName("NOMBRE").AsString();
    FCtaContable = ds.FieldByName("CTACONTABLE").AsString();
    for (size_t i = 0; i < NCuentas; ++i) FCuentas[i] = ds.FieldByName(ColumnasCuenta()[i]).AsString();
    FNumIniCierre = ds.FieldByName("NUMINICIERRE").AsInteger();
    for (size_t i = 0; i < NFormatos; ++i) FFormatos[i] = ds.FieldByName(ColumnasFormato()[i]).AsString();
    // Any positive number counts as active, while Bind writes back only 1 or 0: a stored 5 becomes
    // 1 at the next update.
    FActivo = ds.FieldByName("ACTIVO").AsInteger() > 0;
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

void TCaja::Bind(db::Statement& s) {
    s.ParamByName("CAJA_").SetInteger(FCodigo);
    s.ParamByName("ALMACEN_").SetString(FAlmacen->GetCodigo());
    s.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    s.ParamByName("NOMBRE").SetString(FNombre);
    s.ParamByName("CTACONTABLE").SetString(FCtaContable);
    s.ParamByName("NUMINICIERRE").SetInteger(FNumIniCierre);
    for (size_t i = 0; i < NFormatos; ++i) s.ParamByName(ColumnasFormato()[i]).SetString(FFormatos[i]);
    for (size_t i = 0; i < NCuentas; ++i) s.ParamByName(ColumnasCuenta()[i]).SetString(FCuentas[i]);
    s.ParamByName("ACTIVO").SetInteger(FActivo ? 1 : 0);
}

int TCaja::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    // Columns and VALUES pair up by position, so both lists must change together and keep the same
    // order.
    s.SQL().Add("INSERT INTO CAJA (CAJA_, ALMACEN_, SERIE_, NOMBRE, CTACONTABLE, NUMINICIERRE,FmtTicket,FmtTicketBorrador,"
                "FmtTicketRegalo,FmtResumenTicket,FmtResumenCierre,");
    s.SQL().Add("FmtResumenCierreTurno,FmtVale,FmtFactura,FmtComanda,FmtResumenIVA,FmtCita, ");
    s.SQL().Add("CCContado_Fac, CCTarjeta_Fac, CCContado_Tic, CCTarjeta_Tic, cccontado_ing, cctarjeta_ing, "
                "cccontado_ret, ACTIVO)");
    s.SQL().Add("VALUES (:CAJA_, :ALMACEN_, :SERIE_, :NOMBRE, :CTACONTABLE, :NUMINICIERRE, :FmtTicket,:FmtTicketBorrador,"
                ":FmtTicketRegalo,:FmtResumenTicket,:FmtResumenCierre,");
    s.SQL().Add(":FmtResumenCierreTurno,:FmtVale,:FmtFactura,:FmtComanda,:FmtResumenIVA,:FmtCita, ");
    s.SQL().Add(":CCContado_Fac, :CCTarjeta_Fac, :CCContado_Tic, :CCTarjeta_Tic, :cccontado_ing, :cctarjeta_ing, "
                ":cccontado_ret, :ACTIVO)");
    Bind(s);
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TCaja::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE CAJA SET ALMACEN_ = :ALMACEN_, SERIE_ = :SERIE_, NOMBRE = :NOMBRE, CTACONTABLE = :CTACONTABLE, "
                "NUMINICIERRE = :NUMINICIERRE, FmtTicket=:FmtTicket,");
    s.SQL().Add("FmtTicketBorrador=:FmtTicketBorrador,FmtTicketRegalo=:FmtTicketRegalo,FmtResumenTicket=:FmtResumenTicket,"
                "FmtResumenCierre=:FmtResumenCierre,");
    s.SQL().Add("FmtResumenCierreTurno=:FmtResumenCierreTurno,FmtVale=:FmtVale,FmtFactura=:FmtFactura,"
                "FmtComanda=:FmtComanda,FmtResumenIVA=:FmtResumenIVA,");
    s.SQL().Add("FmtCita=:FmtCita, CCContado_Fac=:CCContado_Fac, CCTarjeta_Fac=:CCTarjeta_Fac, ");
    s.SQL().Add("CCContado_Tic=:CCContado_Tic, CCTarjeta_Tic=:CCTarjeta_Tic,");
    s.SQL().Add("CCContado_Ing=:CCContado_Ing, CCTarjeta_Ing=:CCTarjeta_Ing, CCContado_Ret=:CCContado_Ret, ACTIVO=:ACTIVO");
    // The key is the current FCodigo, so after a change of code this looks for a row under the new
    // one. The text also relies on Add keeping its pieces on separate lines; joined directly, the
    // SQL would read :ACTIVOWHERE.
    s.SQL().Add("WHERE CAJA_=:CAJA_");
    Bind(s);
    s.ExecQuery();
    // A count of 0 tells the caller that no row had this code; the flags below are set whatever
    // the count.
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}
