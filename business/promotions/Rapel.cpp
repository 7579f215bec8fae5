/*
 * Keeps a customer rebate in step with its RAPEL row and RAPEL_TRAMO tranches, and works out what
 * it pays. Recalcular totals the customer's sales in one query, picks the tranche that holds the
 * total, and stores amount and measure through Actualizar. CalcularImporteLinea then rates single
 * lines from that stored measure, so it depends on an earlier Recalcular or load. The tranche list
 * is shared by both paths and is rewritten whole on each update, so it has to be loaded before a
 * rebate is recalculated or updated.
 */
#include "business/promotions/Rapel.h"

#include "business/catalogue/SubFamilia.h"
#include "business/core/CamposBD.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Familia.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/Usentencias.h"

namespace {

// The line sources that count towards a rebate: each gives per line its
// quantity, litres, net and gross amount, for the customer within the
// period. "%AMBITO%" takes the scope condition on the line (alias L).
const char* const kFuentes[] = {
    // Delivery notes whose stock is applied.
    "SELECT L.CANTIDAD AS CANTIDAD, L.CANTIDAD * COALESCE(A.LITROS, 0) AS LITROS, L.BASE AS NETO, "
    "COALESCE(L.BASE, 0) + COALESCE(L.IMPORTEIVA, 0) AS BRUTO "
    "FROM LINEASALIDA L JOIN SALIDAALMACEN S ON S.TIPO_ = L.TIPO_ AND S.SERIE_ = L.SERIE_ "
    "AND S.NUMEROSALIDA_ = L.NUMERO_ LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_ = L.ARTICULO_ "
    "WHERE S.TIPO_ = 10 AND S.STOCK = 'S' AND S.CLIENTE_ = :CLIENTE_ "
    "AND CAST(S.FECHA AS DATE) BETWEEN :FECHAINI AND :FECHAFIN%AMBITO%",
    // Point-of-sale tickets.
    "SELECT L.CANTIDAD, L.CANTIDAD * COALESCE(A.LITROS, 0), L.BASE, "
    "COALESCE(L.BASE, 0) + COALESCE(L.CUANTIAIVA, 0) "
    "FROM LINEAVENTA L JOIN TICKET T ON T.TICKET_ = L.TICKET_ AND T.SERIE_ = L.SERIE_ AND T.CAJA_ = L.CAJA_ "
    "LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_ = L.ARTICULO_ "
    "WHERE T.CLIENTE_ = :CLIENTE_ AND CAST(T.FECHA_APERTURA AS DATE) BETWEEN :FECHAINI AND :FECHAFIN%AMBITO%",
    // Point-of-sale invoices.
    "SELECT L.CANTIDAD, L.CANTIDAD * COALESCE(A.LITROS, 0), L.BASE, "
    "COALESCE(L.BASE, 0) + COALESCE(L.CUANTIAIVA, 0) "
    "FROM LINEAFACTURA L JOIN FACTURA F ON F.FACTURA_ = L.FACTURA_ AND F.SERIE_ = L.SERIE_ "
    "LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_ = L.ARTICULO_ "
    "WHERE F.CLIENTE_ = :CLIENTE_ AND CAST(F.FECHA_APERTURA AS DATE) BETWEEN :FECHAINI AND :FECHAFIN%AMBITO%",
};

// Puts the scope condition, or an empty text, where the mark stands. Only the first mark is
// replaced, and a source without one would make replace throw std::out_of_range, so each entry of
// kFuentes has to carry it exactly once.
std::string ConAmbito(std::string sql, const std::string& ambito) {
    const std::string marca = "%AMBITO%";
    return sql.replace(sql.find(marca), marca.size(), ambito);
}

}  // namespace

TRapel::TRapel() {
    FTabla = "RAPEL";
    FCamposClave = "RAPEL_";
    FCodigoNumerico = true;
}

TRapel::~TRapel() = default;

// Creates a customer that holds just its code; no database is read here, and Cargar fills in the
// rest later. Any previous customer object is destroyed, so pointers obtained from GetCliente stop
// being valid.
void TRapel::SetCliente(int32_t codigo) {
    FCliente = std::make_unique<TCliente>();
    FCliente->SetCodigo(codigo);
}

void TRapel::SetArticulo(const std::string& codigo) {
    FArticulo = TKit::NuevoArticulo(false);
    FArticulo->SetCodigo(codigo);
}

void TRapel::SetFamilia(const std::string& codigo) {
    FFamilia = std::make_unique<TFamilia>();
    FFamilia->SetCodigo(codigo);
}

// The subfamily points to its family through a raw pointer, so the rebate owns that family
// separately from FFamilia, which is a scope of its own. The new subfamily replaces the old one
// before the old family is released, so no live subfamily is left pointing to a destroyed family.
void TRapel::SetSubFamilia(const std::string& codigo) {
    auto familia = std::make_unique<TFamilia>();
    FSubFamilia = std::make_unique<TSubFamilia>();
    FSubFamilia->Familia = familia.get();
    FFamiliaDeSubFamilia = std::move(familia);
    FSubFamilia->SetCodigo(codigo);
}

void TRapel::QuitarCliente() { FCliente.reset(); }

// The subfamily goes before the family it points to, for the same reason as in SetSubFamilia.
void TRapel::QuitarAmbito() {
    FArticulo.reset();
    FFamilia.reset();
    FSubFamilia.reset();
    FFamiliaDeSubFamilia.reset();
}

void TRapel::Limpiar() {
    FCodigo = 0;
    FNombre.clear();
    FPeriodicidad.clear();
    FFechaIni = rtl::EncodeDate(1899, 1, 1);
    FFechaFin = rtl::EncodeDate(2999, 1, 1);
    QuitarCliente();
    QuitarAmbito();
    FTipoRapel = 0;
    FImporteGenerado = 0;
    FImportePagado = 0;
    FCantidadVendida = 0;
    LimpiarTramos();
    // With both bounds at 0 this tranche has no upper limit and holds every measure above 0, but
    // its CUANTIA of 0 pays nothing. The list must be emptied first, or old tranches would come
    // before it.
    AnadirTramo(0, 0, 0).SetTramo(1);
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TRapel::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("RAPEL_").AsInteger();
    FNombre = ds.FieldByName("NOMBRE").AsString();
    SetCliente(ds.FieldByName("CLIENTE_").IsNull() ? 0 : ds.FieldByName("CLIENTE_").AsInteger());
    FFechaIni = ds.FieldByName("FECHAINI").AsDateTime();
    FFechaFin = ds.FieldByName("FECHAFIN").AsDateTime();
    FPeriodicidad = ds.FieldByName("PERIODICIDAD").AsString();
    // Clears the scope of an earlier row first, because the three tests below only set what is not
    // NULL and would otherwise leave the old article, family or subfamily in place.
    QuitarAmbito();
    if (!ds.FieldByName("ARTICULO_").IsNull()) SetArticulo(ds.FieldByName("ARTICULO_").AsString());
    if (!ds.FieldByName("SUBFAMILIA_").IsNull()) SetSubFamilia(ds.FieldByName("SUBFAMILIA_").AsString());
    if (!ds.FieldByName("FAMILIA_").IsNull()) SetFamilia(ds.FieldByName("FAMILIA_").AsString());
    FTipoRapel = ds.FieldByName("TIPO_RAPEL").AsInteger();
    FImporteGenerado = ds.FieldByName("IMPORTE_GENERADO").AsFloat();
    FImportePagado = ds.FieldByName("IMPORTE_PAGADO").AsFloat();
    FReferenciaPago = ds.FieldByName("REFERENCIA_PAGO").AsString();
    FCantidadVendida = ds.FieldByName("CANTIDAD_VENDIDA").AsFloat();
    FCerrado = ds.FieldByName("CERRADO").AsString() == "S";
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// The same query object serves every step, so the row is copied into the fields and closed before
// the customer, the scope objects and the tranches reuse it. The code must be set beforehand; when
// no row has it, the method returns before touching any field.
int TRapel::Cargar(db::Query& q) {
    Usentencias::Preparar(
        q, {"SELECT RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, PERIODICIDAD, ARTICULO_, SUBFAMILIA_, "
            "FAMILIA_, TIPO_RAPEL, IMPORTE_GENERADO, IMPORTE_PAGADO, REFERENCIA_PAGO, CANTIDAD_VENDIDA, CERRADO",
            "FROM RAPEL R WHERE R.RAPEL_ = :rapel_"});
    q.ParamByName("rapel_").SetInteger(FCodigo);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        return 0;
    }
    q.First();
    LeerDeDataSet(q);
    q.Close();
    if (FCliente) FCliente->Cargar(q);
    if (FArticulo) FArticulo->Cargar(q);
    if (FSubFamilia) FSubFamilia->Cargar(q);
    if (FFamilia) FFamilia->Cargar(q);
    CargarTramos(q, FCodigo);
    SetNuevo(false);
    SetModificado(false);
    return 1;
}

// Binds the parameters shared by Insertar and Actualizar, so both statements must name the same
// fifteen; a column added to one has to be added to the other and here. A customer or scope object
// that is absent is written as NULL.
void TRapel::Vincular(db::Statement& s) const {
    using namespace CamposBD;
    s.ParamByName("RAPEL_").SetInteger(FCodigo);
    s.ParamByName("NOMBRE").SetString(FNombre);
    if (FCliente) s.ParamByName("CLIENTE_").SetInteger(FCliente->GetCodigo());
    else s.ParamByName("CLIENTE_").SetNull();
    s.ParamByName("FECHAINI").SetDate(FFechaIni);
    s.ParamByName("FECHAFIN").SetDate(FFechaFin);
    s.ParamByName("PERIODICIDAD").SetString(FPeriodicidad);
    if (FArticulo) s.ParamByName("ARTICULO_").SetString(FArticulo->GetCodigo());
    else s.ParamByName("ARTICULO_").SetNull();
    if (FSubFamilia) s.ParamByName("SUBFAMILIA_").SetString(FSubFamilia->GetCodigo());
    else s.ParamByName("SUBFAMILIA_").SetNull();
    if (FFamilia) s.ParamByName("FAMILIA_").SetString(FFamilia->GetCodigo());
    else s.ParamByName("FAMILIA_").SetNull();
    s.ParamByName("TIPO_RAPEL").SetInteger(FTipoRapel);
    s.ParamByName("IMPORTE_GENERADO").SetFloat(FImporteGenerado);
    s.ParamByName("IMPORTE_PAGADO").SetFloat(FImportePagado);
    s.ParamByName("REFERENCIA_PAGO").SetString(FReferenciaPago);
    s.ParamByName("CANTIDAD_VENDIDA").SetFloat(FCantidadVendida);
    s.ParamByName("CERRADO").SetString(SN(FCerrado));
}

int TRapel::Insertar(db::Statement& s) {
    Usentencias::Preparar(
        s, {"INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, PERIODICIDAD, ARTICULO_, "
            "SUBFAMILIA_, FAMILIA_, TIPO_RAPEL, IMPORTE_GENERADO, IMPORTE_PAGADO, REFERENCIA_PAGO, "
            "CANTIDAD_VENDIDA, CERRADO)",
            "VALUES (:RAPEL_, :NOMBRE, :CLIENTE_, :FECHAINI, :FECHAFIN, :PERIODICIDAD, :ARTICULO_, "
            ":SUBFAMILIA_, :FAMILIA_, :TIPO_RAPEL, :IMPORTE_GENERADO, :IMPORTE_PAGADO, :REFERENCIA_PAGO, "
            ":CANTIDAD_VENDIDA, :CERRADO)"});
    Vincular(s);
    // The count is that of the RAPEL row alone. The tranches follow it, reusing the same
    // statement, so their rebate row is already there when they are written.
    int filas = Usentencias::Ejecutar(s);
    InsertarTramos(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TRapel::Actualizar(db::Statement& s) {
    Usentencias::Preparar(
        s, {"UPDATE RAPEL SET NOMBRE=:NOMBRE, CLIENTE_=:CLIENTE_, FECHAINI=:FECHAINI, FECHAFIN=:FECHAFIN, "
            "PERIODICIDAD=:PERIODICIDAD, ARTICULO_=:ARTICULO_, SUBFAMILIA_=:SUBFAMILIA_, FAMILIA_=:FAMILIA_, "
            "TIPO_RAPEL=:TIPO_RAPEL, IMPORTE_GENERADO=:IMPORTE_GENERADO, IMPORTE_PAGADO=:IMPORTE_PAGADO, "
            "REFERENCIA_PAGO=:REFERENCIA_PAGO, CANTIDAD_VENDIDA=:CANTIDAD_VENDIDA, CERRADO=:CERRADO",
            "WHERE RAPEL_=:RAPEL_"});
    Vincular(s);
    int filas = Usentencias::Ejecutar(s);
    // The stored tranches must go before the new ones are inserted, since renumbering from 1 uses
    // the same keys again. An empty list therefore leaves the rebate with no stored tranches.
    EliminarTramos(s);
    InsertarTramos(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TRapel::Eliminar(db::Statement& s) {
    // Overwritten on each pass, so the value returned is the count of the last statement, the one
    // on RAPEL, and not the tranches deleted before it.
    int filas = 0;
    for (const char* sql :
         {"DELETE FROM RAPEL_TRAMO WHERE RAPEL_ = :rapel_", "DELETE FROM RAPEL WHERE RAPEL_ = :rapel_"}) {
        Usentencias::Preparar(s, {sql});
        s.ParamByName("rapel_").SetInteger(FCodigo);
        filas = Usentencias::Ejecutar(s);
    }
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

void TRapel::LimpiarTramos() { FTramos.clear(); }

// Appends a tranche numbered by its position, so the third one gets 3. The reference stays valid
// while the list grows, because the vector holds pointers, but not after LimpiarTramos.
TRapelTramo& TRapel::AnadirTramo(double udsInicial, double udsFinal, double cuantia) {
    auto tramo = std::make_unique<TRapelTramo>();
    tramo->SetRapel(FCodigo);
    tramo->SetTramo(static_cast<int32_t>(FTramos.size()) + 1);
    tramo->SetUdsInicial(udsInicial);
    tramo->SetUdsFinal(udsFinal);
    tramo->SetCuantia(cuantia);
    FTramos.push_back(std::move(tramo));
    return *FTramos.back();
}

int TRapel::CargarTramos(db::Query& q, int32_t codigo) {
    LimpiarTramos();
    Usentencias::Preparar(q, {"SELECT TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA FROM RAPEL_TRAMO WHERE RAPEL_ = :RAPEL_",
                              "ORDER BY TRAMO_ ASC"});
    q.ParamByName("RAPEL_").SetInteger(codigo);
    q.Open();
    int filas = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        TRapelTramo& t = AnadirTramo(q.FieldByName("UDS_INICIAL").AsInteger(), q.FieldByName("UDS_FINAL").AsInteger(),
                                     q.FieldByName("CUANTIA").AsFloat());
        // Replaces what AnadirTramo assigned: the code asked for may differ from FCodigo, and the
        // stored numbers may have gaps.
        t.SetRapel(codigo);
        t.SetTramo(q.FieldByName("TRAMO_").AsInteger());
        ++filas;
    }
    q.Close();
    return filas;
}

// Code and number are assigned again at this point, so tranches added before the rebate had its
// final code are stored under the right one, and loaded numbers 1, 3, 4 become 1, 2, 3. Returns
// how many tranches were written.
int TRapel::InsertarTramos(db::Statement& s) {
    int32_t numero = 0;
    for (auto& tramo : FTramos) {
        tramo->SetRapel(FCodigo);
        tramo->SetTramo(++numero);
        tramo->Insertar(s);
    }
    return numero;
}

int TRapel::EliminarTramos(db::Statement& s) {
    Usentencias::Preparar(s, {"DELETE FROM RAPEL_TRAMO WHERE RAPEL_=:RAPEL_"});
    s.ParamByName("RAPEL_").SetInteger(FCodigo);
    return Usentencias::Ejecutar(s);
}

// List order decides when ranges overlap. With tranches 0 to 100 and 100 to 200, a measure of 100
// gets the first and 101 the second; a total of 0 or below reaches neither and gives 0.
double TRapel::BuscarTramo(double medida) const {
    for (const auto& tramo : FTramos)
        if (tramo->Contiene(medida)) return tramo->GetCuantia();
    return 0;
}

double TRapel::CalcularImporteLinea(const TLineaAlmacen& linea) const {
    const double cuantia = BuscarTramo(FCantidadVendida);
    switch (FTipoRapel) {
        case Unidades: return cuantia * linea.GetCantidad();
        case Litros: return cuantia * linea.GetCantidad() * linea.GetArticulo().GetLitros();
        case Neto: return cuantia / 100 * linea.GetBase();
        case Bruto: return cuantia / 100 * (linea.GetBase() + linea.GetImporteIva());
        default: return 0;
    }
}

// The tranches must already be in memory: they fix the rate, and the Actualizar at the end
// replaces the stored ones with this list.
void TRapel::Recalcular(db::Query& q) {
    // The article wins over the family, the family over the subfamily.
    std::string columnaAmbito, valorAmbito;
    if (FArticulo) {
        columnaAmbito = "ARTICULO_";
        valorAmbito = FArticulo->GetCodigo();
    } else if (FFamilia) {
        columnaAmbito = "FAMILIA_";
        valorAmbito = FFamilia->GetCodigo();
    } else if (FSubFamilia) {
        columnaAmbito = "SUBFAMILIA_";
        valorAmbito = FSubFamilia->GetCodigo();
    }
    // Only the column name, taken from the literals above, goes into the SQL text; the code itself
    // is bound as :AMBITO.
    const std::string ambito = columnaAmbito.empty() ? "" : " AND L." + columnaAmbito + " = :AMBITO";

    // The outer COALESCE turns the NULL sum of a period without sales into 0. The inner column
    // names come from the first source, the only one that gives aliases, so it has to stay first.
    Usentencias::Preparar(q, {"SELECT COALESCE(SUM(CANTIDAD), 0) AS CANTIDAD, COALESCE(SUM(LITROS), 0) AS LITROS, "
                              "COALESCE(SUM(NETO), 0) AS NETO, COALESCE(SUM(BRUTO), 0) AS BRUTO FROM ("});
    bool primera = true;
    for (const char* fuente : kFuentes) {
        // UNION ALL keeps identical lines: two lines of 1 unit with equal amounts count as 2,
        // where a plain UNION would merge them into one.
        if (!primera) q.SQL().Add("UNION ALL");
        primera = false;
        q.SQL().Add(ConAmbito(fuente, ambito));
    }
    q.SQL().Add(") V");
    q.ParamByName("CLIENTE_").SetInteger(FCliente ? FCliente->GetCodigo() : 0);
    q.ParamByName("FECHAINI").SetDate(FFechaIni);
    q.ParamByName("FECHAFIN").SetDate(FFechaFin);
    // The parameter exists in the text only when a scope was set, hence the condition.
    if (!ambito.empty()) q.ParamByName("AMBITO").SetString(valorAmbito);
    q.Open();
    q.First();
    const char* const medidas[] = {"CANTIDAD", "LITROS", "NETO", "BRUTO"};
    const double importeAnterior = FImporteGenerado;
    const double cantidadAnterior = FCantidadVendida;
    // The kinds run from 1 to 4 and the array from 0, so Neto (3) reads medidas[2], "NETO". The
    // range test keeps any other kind from indexing outside the array; such a kind gets amount 0
    // and keeps its measure.
    if (FTipoRapel >= Unidades && FTipoRapel <= Bruto) {
        const double x = q.FieldByName(medidas[FTipoRapel - 1]).AsFloat();
        const double cuantia = BuscarTramo(x);
        // The whole total is paid at the one rate reached, not step by step: 120 units at 0.5 give
        // 60, and a net total of 2000 at 3 percent also gives 60.
        FImporteGenerado = FTipoRapel <= Litros ? cuantia * x : cuantia / 100 * x;
        FCantidadVendida = x;
    } else {
        FImporteGenerado = 0;
    }
    q.Close();
    try {
        // The update runs in the query's own transaction, so it is committed or rolled back
        // together with the caller's work. If it throws, the two values changed above are put back
        // before the exception goes on.
        db::Statement s(q.GetDatabase(), q.GetTransaction());
        Actualizar(s);
    } catch (...) {
        FImporteGenerado = importeAnterior;
        FCantidadVendida = cantidadAnterior;
        throw;
    }
}
