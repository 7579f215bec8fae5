#include "business/sales/AlbaranVenta.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Pack.h"
#include "business/core/ContextoNegocio.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/ConfigAlmacen.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/Uimportes.h"
#include "business/catalogue/Almacen.h"
#include "business/catalogue/Kit.h"
#include "business/core/CamposBD.h"
#include "business/core/Ustringsutils.h"
#include "business/customers/DireccionEnvio.h"
#include "business/customers/PosibleCliente.h"
#include "business/masterdata/FormaEnvio.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/Serie.h"
#include "business/masterdata/TipoVenta.h"
#include "business/receivables/AnticipoVentaCobro.h"
#include "business/sales/AnticipoVenta.h"
#include "business/sales/PedidoCliente.h"
#include "business/sales/Presupuesto.h"
#include "business/promotions/Rapel.h"
#include "business/promotions/TarjetaFidelizacion.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Familia.h"
#include "business/sales/Usentencias.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/RoundingDirectionGuard.h"
#include "platform/rtl/Strings.h"

using rtl::RoundingDirectionGuard;
using Usentencias::Ejecutar;
using Usentencias::Preparar;

namespace {

TConsultaRapel*& RapelInstalado() {
    static TConsultaRapel* consulta = nullptr;
    return consulta;
}

// The header columns of SALIDAALMACEN that the insert and the update write
// alike (the key, FACTURADO, STOCK and the three states are the insert's
// own). STOCK changes only through the claim of the stock movement and its
// release: a save of a stale copy of the header must never undo or fake it.
const std::vector<std::string>& ColumnasComunes() {
    static const std::vector<std::string> c = {
        "CLIENTE_", "ALMACEN_", "VENDEDOR_", "NOMVENDEDOR", "FECHA", "NUMLINEAS", "NOMCLI", "PORDTO", "IMPORTEDTO",
        "PORRECFINANCIERO", "IMPORTERECFINANCIERO", "BASE1", "BASE2", "BASE3", "BASEEXENTA", "IVA1", "IVA2", "IVA3",
        "RECARGO1", "RECARGO2", "RECARGO3", "TOTALBASE", "TOTALIVA", "TOTALRECARGO", "TOTAL", "REFERENCIA",
        "NUMBULTOS", "SUBTOTAL", "PORTES", "CODIVAPORTES", "CAJA_", "COBRADO", "IVAPORTES", "RECPORTES",
        "FORMAPAGO_", "ENVIO_Direccion", "ENVIO_Poblacion", "ENVIO_Provincia", "ENVIO_CPostal", "ENVIO_Pais",
        "ENVIO_Telefono1", "ENVIO_Telefono2", "ENVIO_Fax", "ENVIO_Email", "ENVIO_Obra", "FORMAENVIO_", "REPARTIDOR",
        "NOMREPARTIDOR", "TRANSPORTISTA", "CONDUCTOR", "MATRICULA", "OBSERVACIONES", "NOMCOMERCIALCLI", "NIFCLI",
        "DIRECCIONCLI", "CPOSTALCLI", "POBLACIONCLI", "PROVINCIACLI", "PORRETENCION", "IMPRETENCION", "TOTALTASAS",
        "ANTICIPO", "CCARTANTICIPO", "ANTICIPOTOTAL", "FINALIZADO", "SUBCUENTA", "TOTALIVA_TASAS",
        "TOTALRECARGO_TASAS", "SA_FIRMA", "SA_FECHAFIRMA", "NUMEROCONT_", "AUTORIZADO_", "ID_TERMINAL",
        "ENVIADO_EMAIL", "TIPOVENTA_", "DESCTIPOVENTA", "TFIDE_NUMERO_", "TFIDE_MOV_PUNTOS", "SINCRONIZADO"};
    return c;
}

// "el albarán 1/8": the document as a message names it.
std::string NombreDocumento(int32_t tipo, int32_t serie, int32_t numero) {
    const char* nombre = tipo == TSalidaAlmacen::TipoAlbaran       ? "el albarán"
                         : tipo == TSalidaAlmacen::TipoPedido      ? "el pedido"
                         : tipo == TSalidaAlmacen::TipoPresupuesto ? "el presupuesto"
                                                                   : "el documento";
    return std::string(nombre) + " " + std::to_string(serie) + "/" + std::to_string(numero);
}

std::string Clave(int32_t serie, int32_t numero) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%04d/%07d", serie, numero);
    return texto;
}

}  // namespace

void TConsultaRapel::Instalar(TConsultaRapel* consulta) { RapelInstalado() = consulta; }

namespace {

// The ERP's rebates: the first rebate (by code) of the customer for the
// article, its family or its subfamily whose period holds the date.
//
// The customer's rebates of the date are one read, the same for every line
// of the document (and kept as a reference read where the pass keeps
// them); each line takes the first whose article, family or subfamily is
// the line's, compared as the server compares these texts: a NULL column
// matches nothing and trailing blanks do not count.
class TRapelesERP : public TConsultaRapel {
public:
    int32_t Buscar(db::Query& q, const TSalidaAlmacen& d, const TLineaAlmacen& l, double& importe) override {
        const TArticulo& a = l.GetArticulo();
        Preparar(q, {"SELECT RAPEL_, ARTICULO_, FAMILIA_, SUBFAMILIA_ FROM RAPEL R", "WHERE (CLIENTE_ = :CLIENTE_) ",
                     "AND (FECHAINI <= :FECHA AND :FECHA <= FECHAFIN) ", "ORDER BY RAPEL_ ASC "});
        q.ParamByName("CLIENTE_").SetInteger(d.GetCliente().GetCodigo());
        q.ParamByName("FECHA").SetDate(d.GetFecha());
        q.OpenReference();
        auto sinBlancos = [](std::string_view t) {
            while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
            return t;
        };
        const std::string articulo = a.GetCodigo();
        const std::string familia = a.Familia ? a.Familia->GetCodigo() : std::string();
        const std::string subfamilia = a.SubFamilia ? a.SubFamilia->GetCodigo() : std::string();
        auto igual = [&](const char* columna, const std::string& valor) {
            const db::Field& f = q.FieldByName(columna);
            return !f.IsNull() && sinBlancos(f.AsString()) == sinBlancos(valor);
        };
        int32_t codigo = 0;
        for (q.First(); !q.Eof() && codigo == 0; q.Next())
            if (igual("ARTICULO_", articulo) || igual("FAMILIA_", familia) || igual("SUBFAMILIA_", subfamilia))
                codigo = q.FieldByName("RAPEL_").AsInteger();
        q.Close();
        importe = 0;
        if (codigo <= 0) return 0;
        TRapel rapel;
        rapel.SetClave(rtl::Variant(static_cast<int64_t>(codigo)));
        if (rapel.Cargar(q) > 0) {
            rapel.Recalcular(q);
            importe = rapel.CalcularImporteLinea(l);
        }
        return codigo;
    }
};

}  // namespace

TConsultaRapel* TConsultaRapel::Actual() {
    static TRapelesERP erp;
    return RapelInstalado() ? RapelInstalado() : &erp;
}

TAlbaranVenta::TAlbaranVenta()
    : FDireccionEnvio(std::make_unique<TDireccionEnvio>()),
      FFormaEnvio(std::make_unique<TFormaEnvio>()),
      FTipoVenta(std::make_unique<TTipoVenta>()) {
    FTipo = TipoAlbaran;
    FNombreClase = "TAlbaranVenta";
    FCaptionTipo = "Albarán Venta";
    FMnemonico = "ALBV";
    FDireccionEnvio->Cliente = FCliente.get();
    // Notes, orders and quotes load and carry the receivables' advances
    // unless the program installed others first.
    static const bool instalada = [] {
        if (!TAnticipoVenta::HayFabrica()) TAnticipoVentaCobro::Instalar();
        return true;
    }();
    (void)instalada;
}

TAlbaranVenta::~TAlbaranVenta() = default;

double TAlbaranVenta::CantidadEfectiva(const TLineaAlmacen& l) {
    const TArticulo& a = l.GetArticulo();
    if (!a.Magnitud || !a.Magnitud->GetPorCajas()) return l.GetCantidad();
    const TDesglose* v = a.GetDesgloses().GetSeleccionado();
    return l.GetCantidad() * (v ? v->GetFactor() : a.GetFactor());
}

void TAlbaranVenta::CalcularTotales() {
    RoundingDirectionGuard redondeo(RoundingDirectionGuard::Direction::Upward);
    NotificarAntesTotales();
    const int decimales = ContextoNegocio::Actual().NDecimales();
    const TConfigAlmacen* config = ContextoNegocio::Actual().ConfigAlmacen();
    const bool redondearTotales = config && config->FRedondearTotalesVentas;
    auto r = [decimales](double x) { return Uimportes::RedondeoSimple(x, decimales); };

    FTotalBase = FTotalIva = FTotalRecargo = FTotalIvaTasas = FTotalRecargoTasas = 0;
    double coste = 0, retencion = 0, tasas = 0;
    int64_t bultos = 0;
    for (size_t i = 0; i < FLineas.size(); ++i) {
        TLineaAlmacen& l = *FLineas[i];
        l.SetNumLin(static_cast<int32_t>(i));
        l.IgualarCantServida();
        l.CalcularImportes();
        bultos += l.GetBultosLin();
        const double q = CantidadEfectiva(l);
        redondeo.Set(q < 0 ? RoundingDirectionGuard::Direction::Downward : RoundingDirectionGuard::Direction::Upward);
        FTotalBase += r(l.GetImporteTotal());
        coste += r(l.GetArticulo().GetPrecioCoste() * q);
        if (redondearTotales) {
            FTotalIva += r(l.GetImporteIva());
            FTotalRecargo += r(l.GetImporteRecargo());
            FTotalIvaTasas += r(l.GetImpIvaTasas());
            FTotalRecargoTasas += r(l.GetImpRecargoTasas());
        } else {
            FTotalIva += l.GetImporteIva();
            FTotalRecargo += l.GetImporteRecargo();
            FTotalIvaTasas += l.GetImpIvaTasas();
            FTotalRecargoTasas += l.GetImpRecargoTasas();
        }
        retencion += l.GetImpRetencion();
        tasas += l.GetImporteTasas();
    }
    if (bultos > 0) FNumBultos = static_cast<int32_t>(bultos);

    FTotalBase = FTotalBase + retencion - tasas;
    FSubtotal = FTotalBase;
    FImporteDto = FSubtotal * FPorDto / 100;
    FSubtotal -= FImporteDto;
    FImporteRecFinanciero = FSubtotal * FPorRecFinanciero / 100;
    FTotalBase -= FTotalBase * FPorDto / 100;
    FTotalIva -= FTotalIva * FPorDto / 100;
    FTotalRecargo -= FTotalRecargo * FPorDto / 100;

    FMargen = FSubtotal - coste;
    FPorMargen = coste != 0 ? (FSubtotal - coste) * 100 / coste : 100;

    FIvaPortesImporte = FRecPortes = 0;
    if (!FCliente->GetExentoIva()) {
        FIvaPortesImporte = FPortes * FIvaPortes->GetIva() / 100;
        if (FCliente->GetConRecargo()) FRecPortes = FPortes * FIvaPortes->GetRecargo() / 100;
    }
    FTotalBase += FPortes;
    FTotalIva += FIvaPortesImporte;
    FTotalRecargo += FRecPortes;
    FImpRetencion = retencion;
    FTotalTasas = tasas;

    FSubtotal = Uimportes::RedondeoSimple(FSubtotal, 2);
    FTotalBase = Uimportes::RedondeoSimple(FTotalBase, 2);
    FTotalIva = Uimportes::RedondeoSimple(FTotalIva, 2);
    FTotalRecargo = Uimportes::RedondeoSimple(FTotalRecargo, 2);
    FImporteRecFinanciero = Uimportes::RedondeoSimple(FImporteRecFinanciero, 2);
    FImporteDto = Uimportes::RedondeoSimple(FImporteDto, 2);
    FTotal = FTotalBase + FTotalIva + FTotalRecargo + FImporteRecFinanciero + FTotalTasas + FTotalIvaTasas +
             FTotalRecargoTasas;
    NotificarCambio();
}

void TAlbaranVenta::CalcularDescuentosLinea(TLineaAlmacen& l) {
    const double bruto = l.GetPrecio() * l.GetCantidad();
    l.SetImpDto(bruto * l.GetDto() / 100);
    l.SetImpDto2((bruto - l.GetImpDto()) * l.GetDto2() / 100);
    l.SetImpDto3((bruto - l.GetImpDto() - l.GetImpDto2()) * l.GetDto3() / 100);
    l.SetImpDto4((bruto - l.GetImpDto() - l.GetImpDto2() - l.GetImpDto3()) * l.GetDto4() / 100);
}

void TAlbaranVenta::VincularDocumento(db::Command& c, const char* numero) const {
    c.ParamByName("TIPO_").SetInteger(FTipo);
    c.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    c.ParamByName(numero).SetInteger(FNumero);
}

int TAlbaranVenta::EliminarCabecera(db::Statement& s) {
    Preparar(s, {"DELETE FROM SALIDAALMACEN WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND NUMEROSALIDA_ = :NUMEROSALIDA_"});
    VincularDocumento(s, "NUMEROSALIDA_");
    return Ejecutar(s);
}

void TAlbaranVenta::DefinirClase(int32_t tipo, const char* clase, const char* titulo, const char* mnemonico,
                                 bool pedido) {
    FTipo = tipo;
    FNombreClase = clase;
    FCaptionTipo = titulo;
    FMnemonico = mnemonico;
    FAfectaStock = false;
    FEsAlbaran = false;
    FCobrado = false;
    FEsPedido = pedido;
    FEsPresupuesto = !pedido;
}

void TAlbaranVenta::ComprobarAnticipo(bool marcarCobrado) {
    const double anticipo = Ustringsutils::Redondear(FAnticipoTotal, 2);
    const double total = Ustringsutils::Redondear(FTotal, 2);
    if (anticipo > 0 && anticipo > total) throw rtl::Exception("El anticipo no puede superar el total del documento");
    if (marcarCobrado && anticipo > 0 && total > 0 && anticipo >= total) FCobrado = true;
}

void TAlbaranVenta::LeerImportesCabecera(db::Query& q) {
    auto real = [&](const std::string& c) { return q.FieldByName(c).AsFloat(); };
    auto entero = [&](const char* c) { return q.FieldByName(c).AsInteger(); };
    auto texto = [&](const char* c) { return q.FieldByName(c).AsString(); };
    FTipo = entero("TIPO_");
    FNumero = entero("NUMEROSALIDA_");
    for (int i = 1; i <= 3; ++i) FBases[i - 1] = real("BASE" + std::to_string(i));
    FBaseExenta = real("BASEEXENTA");
    FTotalIva = real("TOTALIVA");
    FTotalRecargo = real("TOTALRECARGO");
    FTotalBase = real("TOTALBASE");
    FFacturado = texto("FACTURADO") == "S";
    if (FFacturado && Factura) {
        FSerieFac = Factura->GetSerie().GetCodigo();
        FNumeroFac = Factura->GetNumero();
    } else if (FFacturado) {
        FSerieFac = entero("SERIEFAC_");
        FNumeroFac = entero("NUMEROFAC_");
        FFechaFac = q.FieldByName("FECHAFAC").AsDateTime();
    }
    FFecha = q.FieldByName("FECHA").AsDateTime();
    FImporteDto = real("IMPORTEDTO");
    FImporteRecFinanciero = real("IMPORTERECFINANCIERO");
    for (int i = 1; i <= 3; ++i) FIvas[i - 1] = real("IVA" + std::to_string(i));
    FTotal = real("TOTAL");
    FNomCli = texto("NOMCLI");
    FNumBultos = entero("NUMBULTOS");
    FNumLineas = entero("NUMLINEAS");
    FPorDto = real("PORDTO");
    FPorRecFinanciero = real("PORRECFINANCIERO");
    FIvaPortes->SetCodigo(entero("CODIVAPORTES"));
    FPortes = real("PORTES");
    FIvaPortesImporte = real("IVAPORTES");
    FRecPortes = real("RECPORTES");
    for (int i = 1; i <= 3; ++i) FRecargos[i - 1] = real("RECARGO" + std::to_string(i));
    FReferencia = texto("REFERENCIA");
    FSubtotal = real("SUBTOTAL");
    FStock = texto("STOCK") == "S";
    FCobrado = texto("COBRADO") == "S";
}

void TAlbaranVenta::LeerRetencionYTasas(db::Query& q) {
    FObservaciones = q.FieldByName("OBSERVACIONES").AsString();
    FPorRetencion = q.FieldByName("PORRETENCION").AsFloat();
    FImpRetencion = q.FieldByName("IMPRETENCION").AsFloat();
    FTotalTasas = q.FieldByName("TOTALTASAS").AsFloat();
    FTotalIvaTasas = q.FieldByName("TOTALIVA_TASAS").AsFloat();
    FTotalRecargoTasas = q.FieldByName("TOTALRECARGO_TASAS").AsFloat();
}

std::string TAlbaranVenta::Titulo() { return "Albarán de Venta : " + Clave(FSerie->GetCodigo(), FNumero); }

// ---------------------------------------------------------------- loading

int TAlbaranVenta::Cargar(db::Query& q) {
    // ClienteYaCargado and RecienInsertado hold for this load only, however
    // it ends.
    struct Consumir {
        bool& valor;
        ~Consumir() { valor = false; }
    } consumir{FClienteYaCargado}, consumirInsertado{FRecienInsertado};
    // Just inserted: the remarks are those the insert wrote in this
    // transaction, kept instead of reading their text blob again ("*" is
    // the header's columns and then those of each joined table, in order).
    const std::string observaciones = FObservaciones;
    const std::string columnas =
        FRecienInsertado
            ? CamposBD::ColumnasSin(q, "SALIDAALMACEN", "S", {"OBSERVACIONES"}) + ", FP.*, FE.*, SC.*, AUT.*, INTST.*"
            : "*";
    Preparar(q, {"SELECT " + columnas + " FROM SALIDAALMACEN S ", "LEFT OUTER JOIN FORMAPAGO FP ON S.FORMAPAGO_=FP.FORMAPAGO_ ",
                 "LEFT OUTER JOIN FORMAENVIO FE ON S.FORMAENVIO_=FE.FORMAENVIO_ ",
                 "LEFT OUTER JOIN SUBCUENTA SC ON S.CLIENTE_=SC.CLIENTE_ AND S.SUBCUENTA=SC.NUMERO ",
                 "LEFT OUTER JOIN AUTOMOVIL AUT ON SC.CLIENTE_=AUT.CLIENTE_ AND SC.NUMERO = AUT.NUMERO ",
                 "LEFT OUTER JOIN INTST_DECLARACION INTST ON INTST.ES='S' AND S.TIPO_=INTST.TIPO_ AND "
                 "S.SERIE_=INTST.SERIE_ AND S.NUMEROSALIDA_=INTST.NUMERO_ AND INTST.NUM_LIN=0",
                 "WHERE S.NUMEROSALIDA_=:NUMEROSALIDA_ AND S.SERIE_=:SERIE_ AND S.TIPO_=:TIPO_"});
    VincularDocumento(q, "NUMEROSALIDA_");
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        FDireccionEnvio->LeerDeDataSet(q);
        FFormaEnvio->LeerDeDataSet(q);
        FTipoVenta->SetCodigo(q.FieldByName("TIPOVENTA_").AsString());
        FTipoVenta->SetDescripcion(q.FieldByName("DESCTIPOVENTA").AsString());
        LeerDeDataSet(q);
        if (FRecienInsertado) FObservaciones = observaciones;
    }
    q.Close();
    CargarLineas(q);
    q.Close();
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

void TAlbaranVenta::LeerDeDataSet(db::Query& ds) {
    // A failure is reported and raised again: a half-read header must never
    // be saved back over the stored document.
    try {
        db::Query aux(ds.GetDatabase(), ds.GetTransaction());
        auto texto = [&](const char* c) { return ds.FieldByName(c).AsString(); };
        auto real = [&](const char* c) { return ds.FieldByName(c).AsFloat(); };
        auto entero = [&](const char* c) { return ds.FieldByName(c).AsInteger(); };
        auto sn = [&](const char* c) { return ds.FieldByName(c).AsString() == "S"; };
        LeerImportesCabecera(ds);
        if (db::Field* f = ds.FindField("TFIDE_NUMERO_")) FNumTarjetaFidelizacion = f->AsString();
        if (db::Field* f = ds.FindField("TFIDE_MOV_PUNTOS")) FMovPuntosFidelizacion = f->AsInteger();
        if (FIvaPortes->GetCodigo() > 0) FIvaPortes->Cargar(aux);
        const int32_t serie = entero("SERIE_");
        if (!FRecienInsertado || FSerie->GetCodigo() != serie || !FSerie->GetCargado()) {
            FSerie->SetCodigo(serie);
            FSerie->Cargar(aux);
        }
        // A customer the caller vouches for (ClienteYaCargado) is what
        // loading it again would give: loaded in this transaction, unchanged
        // since, none of its rows written since.
        const int32_t cliente = entero("CLIENTE_");
        if (!FClienteYaCargado || FCliente->GetCodigo() != cliente || !FCliente->GetCargado()) {
            FCliente->SetCodigo(cliente);
            // A shop import's reload (RecienInsertado) takes the customer's
            // record, as the import itself does: neither the order nor its
            // delivery note reads or writes the customer's lists.
            if (FRecienInsertado) FCliente->CargarFicha(aux);
            else FCliente->Cargar(aux);
        }
        FNumeroContacto = entero("NUMEROCONT_");
        FAutorizado = entero("AUTORIZADO_");
        FCliente->SetNIF(texto("NIFcli"));
        FCliente->SetNombre(texto("nomcli"));
        FCliente->SetNomComercial(texto("nomcomercialcli"));
        FCliente->SetDireccion(texto("direccioncli"));
        FCliente->SetCPostal(texto("cpostalcli"));
        FCliente->SetPoblacion(texto("poblacioncli"));
        FCliente->SetProvincia(texto("provinciacli"));
        FAlmacen->SetCodigo(texto("ALMACEN_"));
        FAlmacen->Cargar(aux);
        FVendedor->SetVendedor(texto("VENDEDOR_"));
        if (!FVendedor->GetVendedor().empty()) FVendedor->Cargar(aux);
        FCodVendedor = FVendedor->GetVendedor();
        FFormaPago->LeerDeDataSet(ds);
        FFormaEnvio->LeerDeDataSet(ds);
        FTransportista = texto("TRANSPORTISTA");
        FConductor = texto("CONDUCTOR");
        FMatricula = texto("MATRICULA");
        FRepartidor = texto("REPARTIDOR");
        FNomRepartidor = texto("NOMREPARTIDOR");
        LeerRetencionYTasas(ds);
        FCCartAnticipo = texto("CCARTANTICIPO");
        if (FTipo == TipoAlbaran) {
            FAnticipo = real("ANTICIPO");
            FAnticipoTotal = real("ANTICIPOTOTAL");
            CargarAnticipos(aux);
        }
        FFinalizado = sn("FINALIZADO");
        FIdTerminal = texto("ID_TERMINAL");
        FSubcuenta = entero("SUBCUENTA");
        LeerFirma(ds, "SA_FIRMA", "SA_FECHAFIRMA");
        FEnviadoEmail = sn("ENVIADO_EMAIL");
        FSincronizado = sn("SINCRONIZADO");
    } catch (const std::exception& e) {
        rtl::CurrentReporter().Error("", std::string(PrefijoLectura()) + "\n\n" + e.what(), e.what());
        throw;
    }
}

std::string TAlbaranVenta::ComentarioGuardado(db::Query& q, int32_t numLin) {
    Preparar(q, {"SELECT COMENTARIO FROM LINEASALIDA WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND "
                 "NUM_LIN=:NUM_LIN"});
    VincularDocumento(q, "NUMERO_");
    q.ParamByName("NUM_LIN").SetInteger(numLin);
    q.Open();
    const std::string comentario = q.IsEmpty() ? std::string() : q.FieldByName("COMENTARIO").AsString();
    q.Close();
    return comentario;
}

int TAlbaranVenta::CargarLineas(db::Query& q) {
    // Just inserted (RecienInsertado): the document's e-invoice rows are
    // those its lines with such data wrote.
    const bool leerFace = !FRecienInsertado || std::any_of(FLineas.begin(), FLineas.end(), [](const auto& l) {
        return l->HayDatosFace();
    });
    // Just inserted: each line's comment is the one the insert wrote in this
    // transaction, taken from the line it replaces instead of reading its
    // text blob again.
    std::map<int32_t, std::string> comentarios;
    if (FRecienInsertado)
        for (const auto& l : FLineas) comentarios[l->GetNumLin()] = l->GetComentario();
    // and its lines' origins are those it knew when it stored them.
    const bool origenesSabidos = FRecienInsertado && FLineasConocidas && FGuardadas.size() == FLineas.size();
    const Usentencias::TOrigenesFilas origenes = Usentencias::OrigenesSabidos(FGuardadas, FHuellas);
    // So is what its rows hold, when the reload finds the lines it stored.
    const size_t guardadas = FGuardadas.size();
    std::optional<std::string> estado;
    if (origenesSabidos && !FEstadoLeido.empty()) estado = FEstadoLeido;
    const std::string columnasLinea =
        FRecienInsertado ? CamposBD::ColumnasSin(q, "LINEASALIDA", "L", {"COMENTARIO"}) : "L.*";
    LimpiarLineas();
    Preparar(q, {"SELECT " + columnasLinea +
                     ", A.*,I.*,IC.*,IVT.*,ICT.*,M.*,V.*,D.FACTOR AS FACTOR_DESG_V,D.FACTORCOMPRA AS "
                 "FACTOR_DESG_C, D.PORTASA AS PORTASA_DESG, D.IMPTASA AS IMPTASA_DESG, O.TIPO_ AS TIPO_OFERTA",
                 "FROM LINEASALIDA L JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_",
                 "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ ", "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ ",
                 "LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_ ",
                 "LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_=ICT.IVA_ ",
                 "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_ LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON "
                 "(L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND "
                 "L.ARTICULO_=V.ARTICULO_)",
                 "LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ "
                 "AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=D.ARTICULO_)",
                 "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_",
                 "WHERE L.NUMERO_ = :NUMERO_ AND L.SERIE_ = :SERIE_ AND L.TIPO_ = :TIPO_ ",
                 "ORDER BY L.NUM_LIN ASC, V.PROPIEDAD_ ASC"});
    VincularDocumento(q, "NUMERO_");
    q.Open();
    const int filas = q.RecordCount();
    std::vector<double> crudas;
    if (filas > 0) {
        db::Query aux(q.GetDatabase(), q.GetTransaction());
        for (q.First(); !q.Eof(); q.Next()) {
            TLineaAlmacen& l = AgregarLinea(std::make_unique<TLineaAlmacen>());
            try {
                l.GetArticulo().LeerDeDataSet(q);
            } catch (const std::exception&) {
                // the line's own columns below are what counts
            }
            // The line as it was sold: the variant and the factors stored
            // with it, not the article's of today.
            // Taken from the line's first row: the variant rows are read on
            // from it.
            l.GuardarImagenLeida(q);
            l.LeerFila(q, aux, false);
            if (FRecienInsertado) {
                const auto c = comentarios.find(l.GetNumLin());
                if (c != comentarios.end()) l.SetComentario(c->second);
                else l.SetComentario(ComentarioGuardado(aux, l.GetNumLin()));
            }
            if (db::Field* f = q.FindField("FACTORV"); f && !f->IsNull()) l.GetArticulo().SetFactor(f->AsFloat());
            l.GetVendedor().SetVendedor(FVendedor->GetVendedor());
            l.SetBultosLin(q.FieldByName("BULTOSLIN").AsInteger());
            auto pack = std::make_unique<TPack>();
            pack->SetCodigo(l.GetArticulo().GetCodigo());
            if (pack->Existe(aux)) {
                pack->Cargar(aux);
                l.Compuesto = std::move(pack);
                l.CompuestoCargado = true;
            }
            const double cantidad = l.GetCantidad();
            crudas.push_back(cantidad);
            if (FTipo == TipoPedido) l.SetCantidad(l.GetCantPedida() > 0 ? l.GetCantPedida() : cantidad);
            else if (FTipo == TipoAlbaran) l.SetCantidad(l.GetCantServida() > 0 ? l.GetCantServida() : cantidad);
            if (FTipo != TipoPresupuesto) l.SetPedido(1);
            l.GetAlmacen().Asignar(*FAlmacen);
        }
        q.Close();
        // The e-invoice rows of every line in one read: a line takes the
        // first row of its number, as its own look-up would.
        if (leerFace) {
            Preparar(aux, {"SELECT * FROM FACE_AMP_LIN_FAC WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_"});
            VincularDocumento(aux, "NUMERO_");
            aux.Open();
            std::set<int32_t> leidas;
            for (aux.First(); !aux.Eof(); aux.Next()) {
                const int32_t numero = aux.FieldByName("NUM_LIN").AsInteger();
                if (!leidas.insert(numero).second) continue;
                for (auto& l : FLineas)
                    if (l->GetNumLin() == numero) l->LeerFilaFace(aux);
            }
            aux.Close();
        }
    }
    q.Close();
    if (FLineas.size() != guardadas) estado.reset();
    MarcarLineasGuardadas(q, false, origenesSabidos ? &origenes : nullptr, std::move(estado));
    // What each row holds is its stored quantity, before the kind's reading.
    for (size_t i = 0; i < crudas.size() && i < FLineas.size(); ++i) FHuellas[FLineas[i].get()].cantidad = crudas[i];
    SetServido(EstadoServido());
    return filas;
}

// ---------------------------------------------------------------- insertion and update

void TAlbaranVenta::SerieLeida() { FSerieLeidaAlServir = FSerie->GetCodigo(); }

void TAlbaranVenta::ClienteLeido() { FClienteLeido = FCliente->GetCodigo(); }

void TAlbaranVenta::SerieAlDia(bool alDia) {
    FSerieAlDia = alDia && FSerie->GetCargado() ? FSerie->GetCodigo() : 0;
}

void TAlbaranVenta::Validar(db::Query& q) {
    // A note served from an order keeps the series row its header copy has
    // just read (see CopiarCabeceraDePedido).
    const int32_t serieLeida = std::exchange(FSerieLeidaAlServir, 0);
    if ((serieLeida == 0 || serieLeida != FSerie->GetCodigo()) && FSerie->Cargar(q) == 0)
        throw rtl::Exception("¡La serie indicada no existe!");
    const int32_t clienteLeido = std::exchange(FClienteLeido, 0);
    auto existeCliente = [&] {
        return (clienteLeido > 0 && clienteLeido == FCliente->GetCodigo()) || FCliente->Existe(q);
    };
    if (FFormaPago->GetCodigo() != 0 && !FFormaPago->Existe(q))
        throw rtl::Exception("¡La forma de pago indicada no existe!");
    if (TPosibleCliente* posible = PosibleCliente()) {
        if (FCliente->GetCodigo() <= 0 && posible->GetCodigo() <= 0)
            throw rtl::Exception("¡Indique un cliente/posible cliente!");
        if (FCliente->GetCodigo() > 0 && !existeCliente()) throw rtl::Exception("¡El cliente indicado no existe!");
        if (posible->GetCodigo() > 0 && !posible->Existe(q))
            throw rtl::Exception("¡El posible cliente indicado no existe!");
    } else if (!existeCliente()) {
        throw rtl::Exception("¡El cliente indicado no existe!");
    }
    if (FAlmacen->Cargar(q) == 0) throw rtl::Exception("¡El almacén indicado no existe!");
}

std::string TAlbaranVenta::ValorColumna(const std::string& columna) const {
    if (columna == "OBSERVACIONES") return Usentencias::ValorTextoLargo(columna, FObservaciones);
    return ":" + columna;
}

void TAlbaranVenta::VincularCabecera(db::Statement& s) {
    auto P = [&](const char* n) -> db::Param& { return s.ParamByName(n); };
    P("CLIENTE_").SetInteger(FCliente->GetCodigo());
    P("ALMACEN_").SetString(FAlmacen->GetCodigo());
    P("VENDEDOR_").SetString(FVendedor->GetVendedor());
    P("NOMVENDEDOR").SetString(FVendedor->GetNombre());
    P("FECHA").SetDateTime(FFecha);
    P("NUMLINEAS").SetInteger(GetNumLineas());
    P("NOMCLI").SetString(FCliente->GetNombre());
    P("PORDTO").SetFloat(FPorDto);
    P("IMPORTEDTO").SetFloat(FImporteDto);
    P("PORRECFINANCIERO").SetFloat(FPorRecFinanciero);
    P("IMPORTERECFINANCIERO").SetFloat(FImporteRecFinanciero);
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        s.ParamByName("BASE" + n).SetFloat(FBases[i - 1]);
        s.ParamByName("IVA" + n).SetFloat(FIvas[i - 1]);
        s.ParamByName("RECARGO" + n).SetFloat(FRecargos[i - 1]);
    }
    P("BASEEXENTA").SetFloat(FBaseExenta);
    P("TOTALBASE").SetFloat(FTotalBase);
    P("TOTALIVA").SetFloat(FTotalIva);
    P("TOTALRECARGO").SetFloat(FTotalRecargo);
    P("TOTAL").SetFloat(FTotal);
    P("REFERENCIA").SetString(FReferencia);
    P("NUMBULTOS").SetInteger(FNumBultos);
    P("SUBTOTAL").SetFloat(FSubtotal);
    P("PORTES").SetFloat(FPortes);
    P("CODIVAPORTES").SetInteger(FIvaPortes->GetCodigo());
    P("CAJA_").SetInteger(0);
    P("COBRADO").SetString(CamposBD::SN(FCobrado));
    P("IVAPORTES").SetFloat(FIvaPortesImporte);
    P("RECPORTES").SetFloat(FRecPortes);
    CamposBD::EnteroONulo(P("FORMAPAGO_"), FFormaPago->GetCodigo());
    const TDireccionEnvio& d = *FDireccionEnvio;
    P("ENVIO_Direccion").SetString(d.Direccion);
    P("ENVIO_Poblacion").SetString(d.Poblacion);
    P("ENVIO_Provincia").SetString(d.TextoProvincia);
    P("ENVIO_CPostal").SetString(d.CPostal);
    P("ENVIO_Pais").SetString(d.TextoPais);
    P("ENVIO_Telefono1").SetString(d.Telefono1);
    P("ENVIO_Telefono2").SetString(d.Telefono2);
    P("ENVIO_Fax").SetString(d.Fax);
    P("ENVIO_Email").SetString(d.Email);
    P("ENVIO_Obra").SetString(d.Obra);
    CamposBD::TextoONulo(P("FORMAENVIO_"), FFormaEnvio->GetCodigo());
    CamposBD::TextoONulo(P("REPARTIDOR"), FRepartidor);
    if (FRepartidor.empty()) P("NOMREPARTIDOR").SetNull();
    else P("NOMREPARTIDOR").SetString(FNomRepartidor);
    CamposBD::TextoONulo(P("TRANSPORTISTA"), FTransportista);
    CamposBD::TextoONulo(P("CONDUCTOR"), FConductor);
    CamposBD::TextoONulo(P("MATRICULA"), FMatricula);
    Usentencias::TextoLargo(s, "OBSERVACIONES", FObservaciones);
    P("NOMCOMERCIALCLI").SetString(FCliente->GetNomComercial());
    P("NIFCLI").SetString(FCliente->GetNIF());
    P("DIRECCIONCLI").SetString(FCliente->GetDireccion());
    P("CPOSTALCLI").SetString(FCliente->GetCPostal());
    P("POBLACIONCLI").SetString(FCliente->GetPoblacion());
    P("PROVINCIACLI").SetString(FCliente->GetProvinciaTexto());
    // The header's withholding percentage and the advances account are kept,
    // not dropped on every save.
    P("PORRETENCION").SetFloat(FPorRetencion);
    P("IMPRETENCION").SetFloat(FImpRetencion);
    P("TOTALTASAS").SetFloat(FTotalTasas);
    P("ANTICIPO").SetFloat(FAnticipo);
    CamposBD::TextoONulo(P("CCARTANTICIPO"), FCCartAnticipo);
    P("ANTICIPOTOTAL").SetFloat(FAnticipoTotal);
    P("FINALIZADO").SetString(CamposBD::SN(FFinalizado));
    if (FSubcuenta < 1) P("SUBCUENTA").SetNull();
    else P("SUBCUENTA").SetInteger(FSubcuenta);
    P("TOTALIVA_TASAS").SetFloat(FTotalIvaTasas);
    P("TOTALRECARGO_TASAS").SetFloat(FTotalRecargoTasas);
    EscribirFirma(s, "SA_FIRMA", "SA_FECHAFIRMA");
    if (FNumeroContacto < 1) P("NUMEROCONT_").SetNull();
    else P("NUMEROCONT_").SetInteger(FNumeroContacto);
    if (FAutorizado < 1) P("AUTORIZADO_").SetNull();
    else P("AUTORIZADO_").SetInteger(FAutorizado);
    CamposBD::TextoONulo(P("ID_TERMINAL"), rtl::Trim(FIdTerminal).empty() ? std::string() : FIdTerminal);
    P("ENVIADO_EMAIL").SetString(CamposBD::SN(FEnviadoEmail));
    if (rtl::Trim(FTipoVenta->GetCodigo()).empty()) {
        P("TIPOVENTA_").SetNull();
        P("DESCTIPOVENTA").SetNull();
    } else {
        P("TIPOVENTA_").SetString(FTipoVenta->GetCodigo());
        P("DESCTIPOVENTA").SetString(FTipoVenta->GetDescripcion());
    }
    if (rtl::Trim(FNumTarjetaFidelizacion).empty()) {
        P("TFIDE_NUMERO_").SetNull();
        P("TFIDE_MOV_PUNTOS").SetNull();
    } else {
        P("TFIDE_NUMERO_").SetString(FNumTarjetaFidelizacion);
        P("TFIDE_MOV_PUNTOS").SetInteger(FMovPuntosFidelizacion);
    }
}

int TAlbaranVenta::Insertar(db::Statement& s) {
    if (FTipo == TipoAlbaran) ComprobarAnticipo(true);
    db::Query q(s.GetDatabase(), s.GetTransaction());
    const bool porContador = FTipo == TipoPedido || FTipo == TipoAlbaran;
    const bool numerar = FNumero == 0 && porContador;
    // The number's walk starts from the counter as stored now: a series the
    // caller read earlier (SerieLeida) may be older than another program's
    // move of the counter, so a document numbered here reads its series
    // again.
    if (numerar) FSerieLeidaAlServir = 0;
    Validar(q);

    // A number already taken from the counter (a note made from an order)
    // still moves the counter: left behind, the counter would make every
    // later note's search walk over all the notes stored since.
    // Such a note is never renumbered here (its reference rows carry its
    // number): only the counter moves.
    // The counter only ever moves up: another program may have moved it past
    // this number since it was taken.
    const bool delContador = FNumero != 0 && FNumero == FNumeroDelContador && porContador;
    const char* contador = FTipo == TipoPedido ? "SIGPEDIDOVENTA" : "SIGALBARANVENTA";
    auto moverContador = [&] { FSerie->AvanzarContador(s, contador, FNumero + 1); };
    auto tomarNumero = [&] {
        PrimerNumeroLibre(q);
        moverContador();
    };
    if (numerar) tomarNumero();
    else if (delContador) moverContador();
    FNumeroDelContador = 0;

    std::string columnas = "NUMEROSALIDA_, SERIE_, TIPO_, FACTURADO, SERVIDO, PEDIDO, COMPRADO, STOCK";
    std::string valores = ":NUMEROSALIDA_, :SERIE_, :TIPO_, :FACTURADO, :SERVIDO, :PEDIDO, :COMPRADO, :STOCK";
    for (const std::string& c : ColumnasComunes()) {
        columnas += ", " + c;
        valores += ", " + ValorColumna(c);
    }
    auto insertar = [&] {
        Preparar(s, {"INSERT INTO SALIDAALMACEN (" + columnas + ")", " VALUES(" + valores + ")",
                     Usentencias::DevolverCabecera(true)});
        VincularDocumento(s, "NUMEROSALIDA_");
        s.ParamByName("FACTURADO").SetString(CamposBD::SN(FFacturado));
        for (const char* c : {"SERVIDO", "PEDIDO", "COMPRADO"}) s.ParamByName(c).SetInteger(0);
        s.ParamByName("STOCK").SetString("N");
        VincularCabecera(s);
        s.ParamByName("SINCRONIZADO").SetString(CamposBD::SN(FSincronizado));
        if (!s.Prepared()) s.Prepare();
        s.ExecQuery();
        const int insertadas = static_cast<int>(s.RowsAffected());
        if (insertadas > 0 && s.FieldByName("LINEAS_PREVIAS").AsInteger() == 0)
            FCabeceraEscrita = Usentencias::Devueltos(s, Usentencias::kCamposCabecera);
        s.Close();
        return insertadas;
    };
    int filas = 0;
    try {
        filas = insertar();
    } catch (const db::Error& e) {
        // Another writer took the number between our look-up and our insert:
        // take the next free one once, never lose the document.
        if (!numerar || !CamposBD::ClaveDuplicada(e)) throw;
        s.Close();
        FSerie->SetContador(contador, FNumero + 1);
        tomarNumero();
        filas = insertar();
    }
    GuardarLineas(s);
    if (FTipo == TipoAlbaran) {
        EliminarAnticipos(s);
        if (GetNumAnticipos() > 0) GuardarAnticipos(s);
        else if (GetNumAnticiposReferenciados() > 0) GuardarReferenciasAnticipos(s);
    }
    // A new row has moved no stock yet, whatever a copied flag said.
    FStock = false;
    SetNuevo(false);
    SetModificado(false);
    NotificarCambio();
    return filas;
}

int TAlbaranVenta::Actualizar(db::Statement& s) {
    {
        // A copy read before another save changed the document's stored
        // rows cannot tell which of them are its lines: it is refused with
        // nothing written.
        db::Query q(s.GetDatabase(), s.GetTransaction());
        if (!FilasComoSeLeyeron(q))
            throw rtl::Exception(
                Usentencias::DocumentoCambiado(NombreDocumento(FTipo, FSerie->GetCodigo(), FNumero)));
    }
    if (FTipo == TipoAlbaran) {
        if (!FStock) RecalcularPuntos(s);
        if (FCliente->GetTarjeta().GetSaldo() < 0 &&
            rtl::CurrentReporter().Ask("", "El saldo de puntos del cliente quedará en NEGATIVO.\n¿Está seguro de continuar?",
                                       rtl::Answer::Cancel, true) != rtl::Answer::Yes) {
            db::Query recarga(s.GetDatabase(), s.GetTransaction());
            Cargar(recarga);
            NotificarCambio();
            throw rtl::Exception("Edición cancelada");
        }
        ComprobarAnticipo(true);
    }
    SetNuevo(false);
    SetModificado(false);
    // A failed save is rolled back by the caller: the lines are then stored
    // where they were before it.
    struct Restaurar {
        std::map<const TLineaAlmacen*, int32_t>& guardadas;
        std::map<const TLineaAlmacen*, int32_t> antes;
        std::string& estado;
        std::string estadoAntes;
        Usentencias::TOrigenesFilas& origenes;
        Usentencias::TOrigenesFilas origenesAntes;
        const int excepciones = std::uncaught_exceptions();
        ~Restaurar() {
            if (std::uncaught_exceptions() > excepciones) {
                guardadas = std::move(antes);
                estado = std::move(estadoAntes);
                origenes = std::move(origenesAntes);
            }
        }
    } restaurar{FGuardadas, FGuardadas, FEstadoLeido, FEstadoLeido, FOrigenesLeidos, FOrigenesLeidos};
    db::Query q(s.GetDatabase(), s.GetTransaction());
    Validar(q);
    // The stock follows the stored lines whatever copy is saved: a note whose
    // stored goods are out gives back what its stored lines took and takes
    // what the lines saved now hold, in this same transaction.
    const bool conStock = FTipo == TipoAlbaran && DevolverStockGuardado(s);
    // What the note's stored lines serve of their order lines before this
    // save: each order line ends up counting what the saved lines serve.
    const Usentencias::TLineasDocumento nota{true, FTipo, FSerie->GetCodigo(), FNumero};
    std::vector<Usentencias::TServidoLinea> servido;
    std::map<int32_t, TLineaAlmacen*> porFila;
    if (FTipo == TipoAlbaran) {
        servido = Usentencias::ServidoGuardado(q, nota);
        porFila = LineasPorFilaGuardada();
    }
    std::string asignaciones;
    for (const std::string& c : ColumnasComunes())
        asignaciones += (asignaciones.empty() ? "" : ", ") + c + "=" + ValorColumna(c);
    Preparar(s, {"UPDATE SALIDAALMACEN SET " + asignaciones,
                 "WHERE NUMEROSALIDA_ =:NUMEROSALIDA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
    VincularCabecera(s);
    s.ParamByName("SINCRONIZADO").SetString("N");
    VincularDocumento(s, "NUMEROSALIDA_");
    const int filas = Ejecutar(s);
    // A copy of a document that another copy deleted or renumbered since has
    // no row to update: its lines, lots and links would belong to no
    // document (and refuse the next one of that number).
    if (filas == 0)
        throw rtl::Exception("No se puede actualizar " + NombreDocumento(FTipo, FSerie->GetCodigo(), FNumero) +
                             ": no existe");
    if (FTipo == TipoAlbaran) {
        EliminarAnticipos(s);
        if (GetNumAnticipos() > 0) GuardarAnticipos(s);
        else if (GetNumAnticiposReferenciados() > 0) GuardarReferenciasAnticipos(s);
    }
    EliminarLineasBorradas(s);
    if (FTipo == TipoAlbaran) {
        std::map<int32_t, double> ahora;
        for (const auto& [fila, l] : porFila) ahora[fila] = l->CantidadServidaNota();
        Usentencias::AjustarServido(s, true, servido, ahora);
    }
    // The lines just written are the stored ones.
    if (conStock) MoverStock(s, 1, true);
    else if (FTipo == TipoAlbaran) FStock = false;
    if (FFacturado) {
        // The invoice is paid when every note it took is.
        auto contar = [&](const std::string& sql) {
            Preparar(q, {sql});
            q.ParamByName("SERIEFAC_").SetInteger(FSerieFac);
            q.ParamByName("NUMEROFAC_").SetInteger(FNumeroFac);
            q.Open();
            const int64_t n = q.Fields(0).AsLargeInt();
            q.Close();
            return n;
        };
        const int64_t cobrados = contar("SELECT COUNT(*) AS NUMALB_COBRADOS FROM SALIDAALMACEN S WHERE "
                                        "S.SERIEFAC_=:SERIEFAC_ AND S.NUMEROFAC_=:NUMEROFAC_ AND S.COBRADO='S'");
        const int64_t todos = contar("SELECT COUNT(*) AS NUMALBS_FACTURA FROM SALIDAALMACEN S WHERE "
                                     "S.SERIEFAC_=:SERIEFAC_ AND S.NUMEROFAC_=:NUMEROFAC_");
        Preparar(s, {cobrados == todos ? "UPDATE FACTURA SET COBRADO='S' WHERE FACTURA_=:NUMEROFAC_ AND SERIE_=:SERIEFAC_"
                                       : "UPDATE FACTURA SET COBRADO='N' WHERE FACTURA_=:NUMEROFAC_ AND SERIE_=:SERIEFAC_"});
        s.ParamByName("NUMEROFAC_").SetInteger(FNumeroFac);
        s.ParamByName("SERIEFAC_").SetInteger(FSerieFac);
        Ejecutar(s);
    }
    return filas;
}

int TAlbaranVenta::RecargarCabeceraFilas(db::Query& q) {
    Preparar(q, {"SELECT * FROM salidaalmacen WHERE numerosalida_ = :NUMEROSALIDA_ AND SERIE_ = :SERIE_ AND TIPO_ = "
                 ":TIPO_"});
    VincularDocumento(q, "NUMEROSALIDA_");
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        auto entero = [&](const char* c) { return q.FieldByName(c).AsInteger(); };
        auto texto = [&](const char* c) { return q.FieldByName(c).AsString(); };
        LeerImportesCabecera(q);
        FServido = entero("SERVIDO");
        FPedido = entero("PEDIDO");
        FSerie->SetCodigo(entero("SERIE_"));
        FCliente->SetCodigo(entero("CLIENTE_"));
        FAlmacen->SetCodigo(texto("ALMACEN_"));
        FVendedor->SetVendedor(texto("VENDEDOR_"));
        FCodVendedor = FVendedor->GetVendedor();
        FDireccionEnvio->LeerDeDataSet(q);
        LeerRetencionYTasas(q);
        FEnviadoEmail = texto("ENVIADO_EMAIL") == "S";
        LeerRecarga(q);
    }
    q.Close();
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TAlbaranVenta::DocumentosOrigen(db::Statement& s, int32_t tipo, std::vector<std::unique_ptr<TAlbaranVenta>>& lista) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    Preparar(q, {"SELECT DISTINCT TIPO_REF, SERIE_REF, NUMERO_REF ", "FROM REFERENCIASSALIDA ",
                 "WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_"});
    VincularDocumento(q, "NUMERO_");
    q.Open();
    int filas = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.FieldByName("TIPO_REF").AsInteger() != tipo) continue;
        std::unique_ptr<TAlbaranVenta> d;
        if (tipo == TipoPedido) d = std::make_unique<TPedidoCliente>();
        else d = std::make_unique<TPresupuesto>();
        d->SetTipo(tipo);
        d->GetSerie().SetCodigo(q.FieldByName("SERIE_REF").AsInteger());
        d->SetNumero(q.FieldByName("NUMERO_REF").AsInteger());
        lista.push_back(std::move(d));
        ++filas;
    }
    q.Close();
    return filas;
}

int TAlbaranVenta::ActualizarDocumentosOrigen(db::Statement& s, std::vector<std::unique_ptr<TAlbaranVenta>>& pedidos) {
    return DocumentosOrigen(s, TipoPedido, pedidos);
}

int TAlbaranVenta::CargarPresupuestosOrigen(db::Statement& s,
                                            std::vector<std::unique_ptr<TAlbaranVenta>>& presupuestos) {
    return DocumentosOrigen(s, TipoPresupuesto, presupuestos);
}

int TAlbaranVenta::ActualizarServido(db::Statement& s, std::vector<std::unique_ptr<TAlbaranVenta>>& pedidos) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    int filas = 0;
    for (auto& p : pedidos) {
        p->Cargar(q);
        Preparar(s, {"UPDATE SALIDAALMACEN SET ", "SERVIDO =:SERVIDO",
                     "WHERE NUMEROSALIDA_ =:NUMEROSALIDA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
        s.ParamByName("SERVIDO").SetInteger(p->GetServido());
        s.ParamByName("NUMEROSALIDA_").SetInteger(p->GetNumero());
        s.ParamByName("SERIE_").SetInteger(p->GetSerie().GetCodigo());
        s.ParamByName("TIPO_").SetInteger(TipoPedido);
        filas = Ejecutar(s);
    }
    return filas;
}

TAlbaranVenta& TAlbaranVenta::Asignar(const TAlbaranVenta& o) {
    if (&o == this) return *this;
    for (int i = 0; i < o.GetNumLineas(); ++i) {
        auto l = std::make_unique<TLineaAlmacen>();
        l->Asignar(o.GetLinea(i));
        l->SetPedido(0);
        l->SetServido(0);
        l->DocumentoEntrada = nullptr;
        AgregarLinea(std::move(l));
    }
    FAlmacen->Asignar(o.GetAlmacen());
    FPortes = o.FPortes;
    FIvaPortes->Asignar(o.GetIvaPortes());
    FNumeroContacto = o.FNumeroContacto;
    FAutorizado = o.FAutorizado;
    FTipoVenta->Asignar(*o.FTipoVenta);
    return *this;
}

int TAlbaranVenta::ActualizarNumeracion(db::Statement& s, int32_t serieAnterior, int32_t numeroAnterior) {
    SetNuevo(false);
    SetModificado(false);
    auto vincular = [&] {
        s.ParamByName("NEW_SERIE").SetInteger(FSerie->GetCodigo());
        s.ParamByName("NEW_NUMEROSALIDA").SetInteger(FNumero);
        s.ParamByName("OLD_SERIE").SetInteger(serieAnterior);
        s.ParamByName("OLD_NUMEROSALIDA").SetInteger(numeroAnterior);
        // The document's own kind: an order or a quote moves its own rows.
        s.ParamByName("TIPO_").SetInteger(FTipo);
    };
    // Every row keyed by the old number goes with the note: left behind,
    // its lots, links and advances would belong to no document and wait
    // for the next one stored under that number.
    Usentencias::MoverNumeracion(s, {true, FTipo, serieAnterior, numeroAnterior}, FSerie->GetCodigo(), FNumero);
    Preparar(s, {"UPDATE SALIDAALMACEN SET ", "SERIE_=:NEW_SERIE , NUMEROSALIDA_=:NEW_NUMEROSALIDA",
                 "WHERE NUMEROSALIDA_=:OLD_NUMEROSALIDA AND SERIE_=:OLD_SERIE AND TIPO_=:TIPO_"});
    vincular();
    return Ejecutar(s);
}

// ---------------------------------------------------------------- deletion

int TAlbaranVenta::EliminarReferencias(db::Statement& s) {
    Preparar(s, {"DELETE FROM REFERENCIASSALIDA ", "WHERE (TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_) ",
                 "OR (TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_)"});
    VincularDocumento(s, "NUMERO_");
    Ejecutar(s);
    return EliminarLineas(s);
}

int TAlbaranVenta::Eliminar(db::Statement& s) {
    if (FMovPuntosFidelizacion != 0)
        throw rtl::Exception("No se pueden eliminar documentos con movimiento de puntos de fidelización");
    SetNuevo(false);
    SetModificado(false);
    // The goods come back to the warehouse and the order lines this note
    // served are pending again. A quote or an order served nothing: their
    // links to other documents go, the quantities those hold stay. What
    // comes back is what the stored lines took, whatever this copy holds.
    if (DevolverStockGuardado(s)) FStock = false;
    // What serving counted for links the note never stored.
    for (TEnlacePendiente& e : FEnlacesPendientes) e.linea = nullptr;
    GuardarEnlacesPendientes(s);
    if (FTipo == TipoAlbaran) {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        Usentencias::AjustarServido(
            s, true, Usentencias::ServidoGuardado(q, {true, FTipo, FSerie->GetCodigo(), FNumero}), {});
    }
    EliminarReferencias(s);
    EliminarAnticipos(s);
    EliminarReferenciasAnticipos(s);
    Preparar(s, {"UPDATE ORDEN_REPARACION SET FINALIZADA='N', FACTURADA='N' WHERE TIPO_ALB_ = :TIPO_ALB_ AND "
                 "SERIE_ALB_ = :SERIE_ALB_ AND NUMERO_ALB_ = :NUMERO_ALB_ "});
    s.ParamByName("TIPO_ALB_").SetInteger(FTipo);
    s.ParamByName("SERIE_ALB_").SetInteger(FSerie->GetCodigo());
    s.ParamByName("NUMERO_ALB_").SetInteger(FNumero);
    Ejecutar(s);
    return EliminarCabecera(s);
}

// ---------------------------------------------------------------- stock and rebates

bool TAlbaranVenta::ExisteCabecera(db::Query& q) {
    Preparar(q, {"SELECT numerosalida_ FROM salidaalmacen WHERE numerosalida_ = :NUMEROSALIDA_ AND SERIE_ = :SERIE_ "
                 "AND TIPO_ = :TIPO_"});
    VincularDocumento(q, "NUMEROSALIDA_");
    q.Open();
    const bool existe = q.RecordCount() == 1;
    q.Close();
    return existe;
}

int TAlbaranVenta::AplicarStock(db::Statement& s) { return MoverStock(s, 1); }

int TAlbaranVenta::RevertirStock(db::Statement& s) { return MoverStock(s, -1); }

bool TAlbaranVenta::DevolverStockGuardado(db::Statement& s) { return MoverStock(s, -1) != 0; }

int TAlbaranVenta::AplicarStockRecienGuardado(TAlbaranVenta& nota, db::Statement& s) {
    return nota.MoverStock(s, 1, true);
}

int TAlbaranVenta::MoverStock(db::Statement& s, int f, bool lineasGuardadas) {
    // The stored mark is claimed before anything moves: a header that is not
    // stored, or whose stock is already where it is asked to be (whatever
    // object moved it), moves nothing.
    Preparar(s, {"UPDATE SALIDAALMACEN SET STOCK = :STOCK, SINCRONIZADO = 'N' WHERE NUMEROSALIDA_ =:NUMEROSALIDA_ "
                 "AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_ AND " +
                 std::string(f > 0 ? "COALESCE(STOCK, 'N') <> 'S'" : "STOCK = 'S'")});
    s.ParamByName("STOCK").SetString(f > 0 ? "S" : "N");
    VincularDocumento(s, "NUMEROSALIDA_");
    db::Query q(s.GetDatabase(), s.GetTransaction());
    if (Ejecutar(s) == 0) {
        // Nothing to claim: the object takes the stored mark (a note that is
        // not stored keeps its own).
        if (const auto guardado = Usentencias::StockAplicado(q, {true, FTipo, FSerie->GetCodigo(), FNumero}))
            FStock = *guardado;
        return 0;
    }
    if (lineasGuardadas) {
        MoverLineas(s, f);
    } else {
        // The goods the stored lines took (or hold, to take them): another
        // copy may have saved other lines since this one was read.
        TAlbaranVenta guardado;
        guardado.SetTipo(FTipo);
        guardado.GetSerie().SetCodigo(FSerie->GetCodigo());
        guardado.SetNumero(FNumero);
        if (guardado.Cargar(q) == 0)
            throw rtl::Exception("No se ha podido leer el documento guardado para mover su stock");
        guardado.MoverLineas(s, f);
    }
    FStock = f > 0;
    FSincronizado = false;
    NotificarCambio();
    return 1;
}

void TAlbaranVenta::MoverLineas(db::Statement& s, int f) {
    for (auto& pl : FLineas) {
        TLineaAlmacen& l = *pl;
        TArticulo& a = l.GetArticulo();
        if (!a.GetAfectaStock()) continue;
        TAlmacen& almacen = l.GetAlmacen();
        if (almacen.GetCodigo().empty()) almacen.Asignar(*FAlmacen);
        almacen.Articulo = &a;
        almacen.SetSincronizado(false);
        TDesglose* v = a.GetDesgloses().GetSeleccionado();
        if (!v) almacen.DescontarStock(s, l.GetCantidad() * a.GetFactor() * f);
        else if (v->SinValoresVariables()) almacen.DescontarStock(s, l.GetCantidad() * v->GetFactor() * f);
        if (l.Compuesto) {
            for (int i = 0; i < l.Compuesto->GetNumComponentes(); ++i) {
                TArticulo* c = l.Compuesto->GetComponente(i);
                almacen.Articulo = c;
                almacen.DescontarStock(s, c->GetFactor() * l.GetCantidad() * f);
            }
        }
        almacen.Articulo = nullptr;
        if (v) v->DescontarStock(s, almacen, l.GetCantidad() * v->GetFactor() * f);
    }
    FStock = f > 0;
    Rapeles(s, f > 0);
}

void TAlbaranVenta::Rapeles(db::Statement& s, bool aplicar) {
    TConsultaRapel* rapeles = TConsultaRapel::Actual();
    db::Query q(s.GetDatabase(), s.GetTransaction());
    db::Statement linea(s.GetDatabase(), s.GetTransaction());
    for (auto& pl : FLineas) {
        TLineaAlmacen& l = *pl;
        if (l.GetAlmacen().GetCodigo().empty()) l.GetAlmacen().Asignar(*FAlmacen);
        double importe = 0;
        const int32_t codigo = rapeles->Buscar(q, *this, l, importe);
        if (codigo <= 0) continue;
        l.SetRapelGenerado(aplicar ? importe : 0);
        l.SetRapelCodigo(aplicar ? codigo : 0);
        l.ActualizarRapel(linea);
    }
}

// ---------------------------------------------------------------- serving an order

namespace {

TAlbaranVenta::TSelectorDesglose& Selector() {
    static TAlbaranVenta::TSelectorDesglose selector;
    return selector;
}

const char* kNoServidoEntero =
    "No es posible importar el pedido al no poder servirse en su totalidad. Revise la configuración del módulo en "
    "caso de querer recibir este tipo de pedidos.";
const char* kIncidencias =
    "Se han detectado incidencias sirviendo el pedido. Es posible que contenga artículos con propiedades dinámicas y "
    "no exista stock suficiente para servir el pedido como albarán.";

bool PorCajas(const TArticulo& a) { return a.Magnitud && a.Magnitud->GetPorCajas(); }

}  // namespace

void TAlbaranVenta::InstalarSelectorDesglose(TSelectorDesglose selector) { Selector() = std::move(selector); }

void TAlbaranVenta::CopiarCabeceraDePedido(const TSalidaAlmacen& pedido, db::Query& q, db::Statement& s,
                                           bool completa) {
    SetNuevo(true);
    SetModificado(true);
    FSerie->SetCodigo(pedido.GetSerie().GetCodigo());
    // The note's insert validates against this read instead of reading the
    // row again: serving writes no series row before that insert, and the
    // counter the insert moves is written from the number taken below, not
    // from the value read. When the order was numbered in the same
    // transaction (a shop import), its counter's update holds the row
    // against every other writer until the commit.
    const auto* orden = dynamic_cast<const TAlbaranVenta*>(&pedido);
    const int32_t serieAlDia = orden ? std::exchange(orden->FSerieAlDia, 0) : 0;
    if (serieAlDia > 0 && serieAlDia == FSerie->GetCodigo())
        FSerieLeidaAlServir = FSerie->CopiarCarga(pedido.GetSerie()).GetCodigo();
    else
        FSerieLeidaAlServir = FSerie->Cargar(q) > 0 ? FSerie->GetCodigo() : 0;
    FFecha = rtl::Now();
    FVendedor->Asignar(pedido.GetVendedor());
    FCodVendedor = pedido.GetCodVendedor();
    FCliente->Asignar(pedido.GetCliente());
    FAlmacen->Asignar(pedido.GetAlmacen());
    FNomCli = FCliente->GetNombre();
    FNumTarjetaFidelizacion = pedido.GetCliente().GetTarjeta().GetNumero();
    FPorDto = pedido.GetPorDto();
    FPortes = pedido.GetPortes();
    FIvaPortes->Asignar(pedido.GetIvaPortes());
    if (completa) {
        FNumBultos = pedido.GetNumBultos();
        FFormaPago->Asignar(pedido.GetFormaPago());
        FPorRecFinanciero = pedido.GetPorRecFinanciero();
    }
    if (const auto* p = dynamic_cast<const TAlbaranVenta*>(&pedido); p && p->GetTipo() == TipoPedido) {
        if (completa) CopiarEnvio(*p);
        if (TPosibleCliente* posible = p->PosibleCliente(); posible && posible->GetCodigo() > 0) {
            // The prospect becomes a customer, once.
            TCliente& futuro = posible->GetCliente();
            if (futuro.GetCodigo() <= 0) {
                TCliente nuevo;
                nuevo.Limpiar();
                nuevo.CopiarDePosibleCliente(*posible);
                nuevo.SetCodigo(nuevo.PrimerCodigoLibre(q, 1, 999999));
                nuevo.Insertar(s);
                futuro.SetCodigo(nuevo.GetCodigo());
                posible->Actualizar(s);
                FCliente->Asignar(nuevo);
                rtl::CurrentReporter().Info("", "El posible cliente " + nuevo.GetNombre() +
                                                    "\nha sido traspasado a la tabla clientes \ncon código '" +
                                                    std::to_string(nuevo.GetCodigo()) + "'");
            } else {
                const int32_t codigo = futuro.GetCodigo();
                FCliente->CopiarDePosibleCliente(*posible);
                FCliente->SetCodigo(codigo);
            }
            FNomCli = FCliente->GetNombre();
        }
    }
    // The order's customer, found in the save's own transaction (its
    // ClienteLeido), is the note's when the note names it.
    if (const auto* p = dynamic_cast<const TAlbaranVenta*>(&pedido)) {
        const int32_t leido = std::exchange(p->FClienteLeido, 0);
        if (leido > 0 && leido == FCliente->GetCodigo()) FClienteLeido = leido;
    }
    PrimerNumeroLibre(q);
    FNumeroDelContador = FNumero;
}

void TAlbaranVenta::NumerarAntesDeEnlazar(db::Query& q) {
    // A new note that already holds lines (typed before serving) has no
    // number yet: the links serving writes now must carry the one its insert
    // will keep, not 0.
    if (!GetNuevo() || FNumero != 0) return;
    if (FSerie->Cargar(q) == 0) throw rtl::Exception("¡La serie indicada no existe!");
    PrimerNumeroLibre(q);
    FNumeroDelContador = FNumero;
}

void TAlbaranVenta::CopiarEnvio(const TAlbaranVenta& p) {
    FDireccionEnvio->Asignar(p.GetDireccionEnvio());
    FDireccionEnvio->Cliente = FCliente.get();
    FFormaEnvio->Asignar(p.GetFormaEnvio());
    FTransportista = p.GetTransportista();
    FConductor = p.GetConductor();
    FMatricula = p.GetMatricula();
    FRepartidor = p.GetRepartidor();
    FNomRepartidor = p.GetNomRepartidor();
}

void TAlbaranVenta::InsertarEnlaces(db::Statement& s) {
    if (EnlazaAlGuardar()) {
        // A stored note: the save may remove lines before it and move this
        // one up, and a link written now under its position would move with
        // the stored row that holds that number today.
        for (auto& l : FLineas) {
            TLineaAlmacen* o = l->LineaEnlazada;
            if (!o) continue;
            FEnlacesPendientes.push_back(
                {l.get(),
                 {o->EsVenta() ? "S" : "E", o->TipoDocumento(), o->SerieDocumento(), o->NumeroDocumento(),
                  o->GetNumLin()},
                 l->CantidadServidaNota()});
            if (o->LineaEnlazada == l.get()) o->LineaEnlazada = nullptr;
            l->LineaEnlazada = nullptr;
        }
        return;
    }
    for (auto& l : FLineas) {
        if (!l->LineaEnlazada) continue;
        l->InsertarReferencia(s, l.get(), l->LineaEnlazada);
        l->InsertarReferencia(s, l->LineaEnlazada, l.get());
        // A stored note's own links are what its next save finds stored.
        const TLineaAlmacen* o = l->LineaEnlazada;
        if (FilasConocidas() && o->TipoDocumento() < FTipo)
            FOrigenesLeidos[l->GetNumLin()].insert(
                {o->EsVenta() ? "S" : "E", o->TipoDocumento(), o->SerieDocumento(), o->NumeroDocumento(), o->GetNumLin()});
        if (l->LineaEnlazada->LineaEnlazada == l.get()) l->LineaEnlazada->LineaEnlazada = nullptr;
        l->LineaEnlazada = nullptr;
    }
}

int TAlbaranVenta::ServirLineaPedido(TLineaAlmacen* lp, db::Query& q, double cantidad) {
    if (!lp || !lp->DocumentoSalida) return 0;
    db::Statement s(q.GetDatabase(), q.GetTransaction());
    if (lp->GetServido() == 1) return 0;
    const TSalidaAlmacen& pedido = *lp->DocumentoSalida;
    if (FLineas.empty()) {
        CopiarCabeceraDePedido(pedido, q, s, false);
        Insertar(s);
    } else {
        int32_t cliente = pedido.GetCliente().GetCodigo();
        const auto* p = dynamic_cast<const TAlbaranVenta*>(&pedido);
        const bool mismoCliente = FCliente->GetCodigo() == cliente ||
                                  (p && p->PosibleCliente() &&
                                   FCliente->GetCodigo() == p->PosibleCliente()->GetCliente().GetCodigo());
        if (FSerie->GetCodigo() != pedido.GetSerie().GetCodigo() || !mismoCliente) return 0;
        NumerarAntesDeEnlazar(q);
    }
    SetModificado(true);
    lp->Cargar(q);
    TLineaAlmacen& la = AgregarLinea(std::make_unique<TLineaAlmacen>());
    la.Asignar(*lp);
    la.DocumentoSalida = this;
    la.GetReferencias().clear();
    la.SetNumLin(static_cast<int32_t>(FLineas.size()) - 1);
    la.LineaEnlazada = lp;
    lp->LineaEnlazada = &la;
    la.SetCantidad(cantidad);
    la.SetCantServida(cantidad);
    CalcularDescuentosLinea(la);
    lp->SetCantServida(lp->GetCantServida() + cantidad);
    lp->Actualizar(s);
    InsertarEnlaces(s);
    return 1;
}

int TAlbaranVenta::ServirPedido(TSalidaAlmacen* pedido, db::Query& q, db::Statement& s,
                                std::vector<std::string>* incidenciasDadas) {
    std::vector<std::string> propias;
    std::vector<std::string>& incidencias = incidenciasDadas ? *incidenciasDadas : propias;
    const TContextoNegocio& ctx = ContextoNegocio::Actual();
    const bool exigirTodo = ctx.LeerAjuste("PrestaShop", "Pedidos propiedades dinamicas", "1") == "1";
    if (!pedido) return 0;
    // The order served is the order as stored: a copy read before another
    // save changed, removed or served its lines is read again first (served
    // as it was, it linked note lines to rows that no longer hold its lines
    // and served again what a note had served).
    if (pedido->GetTipo() == TipoPedido && !pedido->LineasAlDia(q)) pedido->Cargar(q);
    if (pedido->GetServido() == 1) return 0;
    if (FLineas.empty()) {
        CopiarCabeceraDePedido(*pedido, q, s, true);
    } else if (FSerie->GetCodigo() != pedido->GetSerie().GetCodigo() ||
               FCliente->GetCodigo() != pedido->GetCliente().GetCodigo()) {
        return 0;
    } else {
        NumerarAntesDeEnlazar(q);
    }
    SetModificado(true);

    const int tipoReparto = std::atoi(ctx.LeerAjuste("PrestaShop", "Propiedades dinamicas", "0").c_str());
    for (int i = 0; i < pedido->GetNumLineas(); ++i) {
        TLineaAlmacen& lp = pedido->GetLinea(i);
        const double pedida = lp.GetCantidad();
        if (lp.GetServido() == 1) continue;
        TArticulo& a = lp.GetArticulo();
        const bool dinamica = lp.Variante() && a.TieneValoresDinamicos() && pedido->GetTipo() == TipoPedido;
        // Only an allocation counts a line of boxes in units (and so serves
        // it in units, turned back into boxes below); without one the line
        // is served as ordered.
        const bool reparte = dinamica && (tipoReparto == 0 || tipoReparto == 1);
        // Only the allocation of a pending quantity counts a line of boxes in
        // units; a negative line's remainder is placed in the line's own unit.
        bool enUnidades = false;
        std::string textoVariante;
        if (reparte) {
            a.GetDesgloses().Cargar(q, false);
            double pendiente = lp.GetCantidad() - lp.GetCantServida();
            if (PorCajas(a)) pendiente *= a.GetFactor();
            if (pendiente > 0) {
                a.GetDesgloses().RepartirCantidad(q, lp.GetAlmacen().GetCodigo().empty() ? *FAlmacen : lp.GetAlmacen(),
                                                  pendiente, static_cast<int16_t>(tipoReparto + 1));
                double repartido = 0;
                for (int k = 0; k < a.GetDesgloses().GetNumDesgloses(); ++k)
                    if (a.GetDesgloses().GetDesglose(k)->Seleccionado)
                        repartido += a.GetDesgloses().GetDesglose(k)->CantidadAsignada;
                a.GetDesgloses().LimpiarSeleccion(false);
                if (PorCajas(a)) lp.SetCantServida(lp.GetCantServida() * a.GetFactor());
                enUnidades = PorCajas(a);
                if (repartido == 0) {
                    char texto[512];
                    std::snprintf(texto, sizeof texto, "%04d/%07d: Sin stock artículo %s - %s",
                                  pedido->GetSerie().GetCodigo(), pedido->GetNumero(), a.GetCodigo().c_str(),
                                  a.GetNombre().c_str());
                    if (std::find(incidencias.begin(), incidencias.end(), texto) == incidencias.end())
                        incidencias.push_back(texto);
                    continue;
                }
                lp.SetCantidad(repartido + lp.GetCantServida());
            } else {
                char texto[160];
                std::snprintf(texto, sizeof texto,
                              "Sirviendo Pedido %04d/%07d (Línea negativa). Introduzca valores para el artículo ...",
                              pedido->GetSerie().GetCodigo(), pedido->GetNumero());
                if (!Selector())
                    throw rtl::Exception(std::string(texto) + "\nNo hay quien elija las variantes de la línea negativa");
                if (TDesglose* v = a.GetDesgloses().GetSeleccionado()) v->Seleccionado = false;
                double resto = lp.GetCantidad() - lp.GetCantServida();
                // Ends when the picker places nothing more: a remainder that
                // can never be met exactly must not loop for ever.
                while (std::abs(resto) > 1e-9) {
                    Selector()(q, a, lp.GetAlmacen(), texto, resto);
                    TDesglose* v = a.GetDesgloses().GetSeleccionado();
                    if (!v) break;
                    textoVariante = v->TextoPropiedades();
                    const double puesto = a.GetDesgloses().CantidadRepartida();
                    if (puesto == 0) break;
                    resto -= puesto;
                    v->Seleccionado = false;
                }
                // The remainder was in boxes already: what the picker placed
                // is never divided by the factor again.
                if (PorCajas(a))
                    for (int k = 0; k < a.GetDesgloses().GetNumDesgloses(); ++k)
                        if (a.GetDesgloses().GetDesglose(k)->CantidadAsignada != 0)
                            a.GetDesgloses().GetDesglose(k)->CantidadEnCajas = true;
            }
            if (TDesglose* v = a.GetDesgloses().GetSeleccionado()) textoVariante = v->TextoPropiedades();
        }
        lp.CargarImagen(q);
        TLineaAlmacen& la = AgregarLinea(std::make_unique<TLineaAlmacen>());
        la.Asignar(lp);
        la.DocumentoSalida = this;
        la.LineaEnlazada = &lp;
        lp.LineaEnlazada = &la;
        if (!textoVariante.empty()) la.SetConcepto(a.GetNombre() + " " + textoVariante);
        const double servida = lp.GetCantidad() - lp.GetCantServida();
        la.SetNumLin(static_cast<int32_t>(FLineas.size()) - 1);
        lp.SetServido(1);
        lp.SetCantServida(servida);
        if (enUnidades && a.GetFactor() != 0) lp.SetCantServida(lp.GetCantServida() / a.GetFactor());
        la.SetCantidad(lp.GetCantServida());
        if (exigirTodo && std::abs(pedida - lp.GetCantServida()) > 1e-9) throw rtl::Exception(kNoServidoEntero);
        la.GetReferencias().clear();
        lp.SetCantidad(pedida);
        lp.IncrementarCantServida(s, lp.GetCantServida());
    }

    // One note line per variant that received stock.
    bool insertadas = false;
    for (size_t i = 0; i < FLineas.size(); ++i) {
        TLineaAlmacen* l = FLineas[i].get();
        TArticulo& a = l->GetArticulo();
        if (l->GetDesglosada() || a.GetDesgloses().GetNumDesgloses() == 0 || !a.TieneValoresDinamicos()) continue;
        int k = 0;
        for (int d = 0; d < a.GetDesgloses().GetNumDesgloses(); ++d) {
            TDesglose* v = a.GetDesgloses().GetDesglose(d);
            if (v->CantidadAsignada == 0) continue;
            ++k;
            // A variant already counted in boxes is not divided again.
            if (PorCajas(a) && a.GetFactor() != 0 && !v->CantidadEnCajas) {
                v->CantidadAsignada /= a.GetFactor();
                v->CantidadEnCajas = true;
            }
            const double tomado = a.GetAfectaStock() ? v->CantidadAsignada : 0;
            if (tomado != 0) v->DescontarStock(s, *FAlmacen, tomado);
            if (k == 1) {
                l->SetStockTomadoVariante(tomado);
                l->SetCantidad(v->CantidadAsignada);
                a.GetDesgloses().LimpiarSeleccion(false);
                v->Seleccionado = true;
                l->SetCantServida(l->GetCantidad());
                if (!v->TextoPropiedades().empty()) l->SetConcepto(a.GetNombre() + " " + v->TextoPropiedades());
            } else {
                auto copia = std::make_unique<TLineaAlmacen>();
                copia->Asignar(*l);
                copia->DocumentoSalida = this;
                TConjuntoDesgloses& cd = copia->GetArticulo().GetDesgloses();
                const double cantidad = cd.GetDesglose(d)->CantidadAsignada;
                cd.LimpiarSeleccion(true);
                cd.GetDesglose(d)->Seleccionado = true;
                copia->SetCantidad(cantidad);
                copia->SetCantServida(cantidad);
                copia->SetStockTomadoVariante(tomado);
                if (!cd.GetDesglose(d)->TextoPropiedades().empty())
                    copia->SetConcepto(a.GetNombre() + " " + cd.GetDesglose(d)->TextoPropiedades());
                copia->LineaEnlazada = l->LineaEnlazada;
                if (l->LineaEnlazada) l->LineaEnlazada->LineaEnlazada = copia.get();
                copia->SetDesglosada(1);
                l->SetDesglosada(1);
                v->Seleccionado = false;
                v->CantidadAsignada = 0;
                FGuardadas.erase(copia.get());
                FLineas.insert(FLineas.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(copia));
                insertadas = true;
            }
        }
        // A note serves several orders and visits the lines of the earlier
        // ones again: a line already split by its variants keeps its
        // quantity and its share of stock is not taken again.
        if (k > 0) l->SetDesglosada(1);
    }
    if (insertadas)
        for (size_t i = 0; i < FLineas.size(); ++i) FLineas[i]->SetNumLin(static_cast<int32_t>(i));
    InsertarEnlaces(s);
    if (!incidenciasDadas && exigirTodo && !incidencias.empty()) throw rtl::Exception(kIncidencias);
    return 1;
}
