#include "business/promotions/TipoTarjetaFidelizacion.h"

#include "business/core/CamposBD.h"
#include "business/promotions/DetalleTjtaFidelizacion.h"
#include "platform/rtl/Exception.h"

namespace {

// One branch of the rule look-up: its priority, the rule column it matches
// on and whether the rule's window must hold the day or be absent.
struct Rama {
    int prioridad;
    const char* columna;
    const char* parametro;
    bool conVentana;
};

const Rama kRamas[] = {
    {1, "FIDE_TT_ARTICULO_", "ART", true},    {2, "FIDE_TT_MARCA_", "MARCA", true},
    {3, "FIDE_TT_SUBFAMILIA_", "SUBF", true}, {4, "FIDE_TT_ARTICULO_", "ART", false},
    {5, "FIDE_TT_SUBFAMILIA_", "SUBF", false}, {6, "FIDE_TT_MARCA_", "MARCA", false},
};

}  // namespace

std::unique_ptr<TDetalleTjtaFidelizacion> TTipoTarjetaFidelizacion::BuscarDetalle(
    db::Query& q, const std::string& articulo, const std::string& subfamilia, const std::string& marca,
    rtl::TDateTime fecha) const {
    q.Close();
    q.SQL().Clear();
    bool primera = true;
    for (const Rama& r : kRamas) {
        if (!primera) q.SQL().Add("UNION ALL");
        primera = false;
        q.SQL().Add("SELECT " + std::to_string(r.prioridad) +
                    " AS PRIORIDAD, T.*, A.NOMBRE AS NOMBRE_ART, S.NOMBRE AS NOMBRE_SUBF, M.MARCA AS NOMBRE_MARCA");
        q.SQL().Add("FROM FIDE_DETALLE_TIPO_TARJETA T");
        q.SQL().Add("LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_ = T.FIDE_TT_ARTICULO_");
        q.SQL().Add("LEFT OUTER JOIN SUBFAMILIA S ON S.SUBFAMILIA_ = T.FIDE_TT_SUBFAMILIA_");
        q.SQL().Add("LEFT OUTER JOIN MARCA M ON M.MARCA_ = T.FIDE_TT_MARCA_");
        q.SQL().Add(std::string("WHERE T.FIDE_TT_TIPO_ = :TIPO_ AND T.") + r.columna + " = :" + r.parametro);
        if (r.conVentana)
            q.SQL().Add("AND CAST(:HORA_LINEA AS DATE) BETWEEN T.FIDE_TT_INICIO AND T.FIDE_TT_FIN");
        else
            q.SQL().Add("AND T.FIDE_TT_INICIO IS NULL AND T.FIDE_TT_FIN IS NULL");
    }
    q.SQL().Add("ORDER BY 1");
    q.ParamByName("TIPO_").SetInteger(FCodigo);
    q.ParamByName("ART").SetString(articulo);
    q.ParamByName("SUBF").SetString(subfamilia);
    q.ParamByName("MARCA").SetString(marca);
    q.ParamByName("HORA_LINEA").SetDate(fecha);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    std::unique_ptr<TDetalleTjtaFidelizacion> regla;
    if (!q.IsEmpty()) {
        q.First();
        regla = std::make_unique<TDetalleTjtaFidelizacion>();
        regla->LeerDeDataSet(q);
    }
    q.Close();
    return regla;
}

TTipoTarjetaFidelizacion::TTipoTarjetaFidelizacion() {
    FCaption = "Tipo tarjeta fidelización";
    FTipo = "TTFID";
    FTabla = "FIDE_TIPO_TARJETA";
    FCamposClave = "FIDE_TT_TIPO_";
    FCodigoNumerico = true;
}

TTipoTarjetaFidelizacion::~TTipoTarjetaFidelizacion() = default;

void TTipoTarjetaFidelizacion::Limpiar() {
    FCodigo = 0;
    FDescripcion.clear();
    FCtaContable.clear();
    FObservaciones.clear();
    FPuntosAcum = 0;
    FImporteAcum = 0;
    FImpMinVenta = 0;
    FTodosArt = true;
    FPuntosMeta = 0;
    FCanjeDto = true;
    FPuntosDto = 0;
    FImpDto = 0;
    FCanjeArt = false;
    FSupSaldoCanje = true;
    FEquivPuntos = 0;
    FEquivImporte = 0;
    FTodosArtCanj = false;
    FApliCosteArt = true;
    FEquivCostePtos = 0;
    FEquivCosteImp = 0;
    FSincronizado = false;
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TTipoTarjetaFidelizacion::LeerFila(db::Query& ds) {
    using namespace CamposBD;
    LeerEntero(ds, "FIDE_TT_TIPO_", FCodigo);
    LeerTexto(ds, "FIDE_TT_DESCRIPCION", FDescripcion);
    LeerTexto(ds, "FIDE_TT_CTA_CONTABLE", FCtaContable);
    LeerTexto(ds, "FIDE_TT_OBSERVACIONES", FObservaciones);
    LeerEntero(ds, "FIDE_TT_PUNTOS_ACUM", FPuntosAcum);
    LeerReal(ds, "FIDE_TT_IMPORTE_ACUM", FImporteAcum);
    LeerReal(ds, "FIDE_TT_IMP_MIN_VENTA", FImpMinVenta);
    LeerSN(ds, "FIDE_TT_TODOS_ART", FTodosArt);
    LeerEntero(ds, "FIDE_TT_PUNTOS_META", FPuntosMeta);
    LeerSN(ds, "FIDE_TT_CANJE_DTO", FCanjeDto);
    LeerEntero(ds, "FIDE_TT_PUNTOS_DTO", FPuntosDto);
    LeerReal(ds, "FIDE_TT_IMP_DTO", FImpDto);
    LeerSN(ds, "FIDE_TT_CANJE_ART", FCanjeArt);
    LeerSN(ds, "FIDE_TT_SUP_SALDO_CANJE", FSupSaldoCanje);
    LeerEntero(ds, "FIDE_TT_EQUIV_PUNTOS", FEquivPuntos);
    LeerReal(ds, "FIDE_TT_EQUIV_IMPORTE", FEquivImporte);
    LeerSN(ds, "FIDE_TT_TODOS_ART_CANJ", FTodosArtCanj);
    LeerSN(ds, "FIDE_TT_APLI_COSTE_ART", FApliCosteArt);
    LeerEntero(ds, "FIDE_TT_EQUIV_COSTE_PTOS", FEquivCostePtos);
    LeerReal(ds, "FIDE_TT_EQUIV_COSTE_IMP", FEquivCosteImp);
    LeerSN(ds, "FIDE_TT_SINCRONIZADO", FSincronizado);
}

void TTipoTarjetaFidelizacion::LeerDeDataSet(db::Query& ds) {
    try {
        LeerFila(ds);
    } catch (const rtl::Exception&) {
        return;  // the columns read so far keep their new values
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

TTipoTarjetaFidelizacion& TTipoTarjetaFidelizacion::Asignar(const TTipoTarjetaFidelizacion& otro) {
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    FCtaContable = otro.FCtaContable;
    FObservaciones = otro.FObservaciones;
    FPuntosAcum = otro.FPuntosAcum;
    FImporteAcum = otro.FImporteAcum;
    FImpMinVenta = otro.FImpMinVenta;
    FTodosArt = otro.FTodosArt;
    FPuntosMeta = otro.FPuntosMeta;
    FCanjeDto = otro.FCanjeDto;
    FPuntosDto = otro.FPuntosDto;
    FImpDto = otro.FImpDto;
    FCanjeArt = otro.FCanjeArt;
    FSupSaldoCanje = otro.FSupSaldoCanje;
    FEquivPuntos = otro.FEquivPuntos;
    FEquivImporte = otro.FEquivImporte;
    FTodosArtCanj = otro.FTodosArtCanj;
    FApliCosteArt = otro.FApliCosteArt;
    FEquivCostePtos = otro.FEquivCostePtos;
    FEquivCosteImp = otro.FEquivCosteImp;
    FSincronizado = otro.FSincronizado;
    return *this;
}
