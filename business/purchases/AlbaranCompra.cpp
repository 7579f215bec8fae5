/*
 * Keeps purchase documents in step with the database: proposals, orders and delivery notes share
 * the table ENTRADAALMACEN and are told apart by TIPO_, with their rows in LINEAENTRADA. Loading
 * reads the header first and then the lines, which borrow the header's warehouse, seller and kind;
 * saving checks the document, writes the header and then the lines. The stored STOCK mark, not the
 * object's FStock, decides whether goods move, and a conditional update claims it before a
 * movement. Receiving an order copies its pending lines into a note and links both sides, after
 * which the origin orders are reloaded to store their served state. Failed saves are reported and
 * raised again, and rolling the transaction back is left to the caller.
 */
#include "business/purchases/AlbaranCompra.h"

#include <cstdio>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Pack.h"
#include "business/catalogue/Stock.h"
#include "business/core/CamposBD.h"
#include "business/core/Ustringsutils.h"
#include "business/customers/PosibleProveedor.h"
#include "business/masterdata/FormaEnvio.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/purchases/FacturaEntradaAlmacen.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/PropuestaCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/receivables/AnticiposDocumento.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/Uimportes.h"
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

// The header columns that the insert and the update write alike (the key,
// FACTURADO, SERVIDO, PEDIDO and STOCK are the insert's own). STOCK changes
// only through the claim of the stock movement and its release: a save of a
// stale copy of the header must never undo or fake that claim.
const std::vector<std::string>& ColumnasComunes() {
    // The insert and the update build their SQL from this list, so a name added here also needs a
    // parameter bound in VincularCabecera, and a name bound there needs an entry here.
    static const std::vector<std::string> c = {
        "PROVEEDOR_", "ALMACEN_", "VENDEDOR_", "NOMVENDEDOR", "FECHA", "NUMLINEAS", "NOMPROVEEDOR", "PORDTO",
        "IMPORTEDTO", "PORRECFINANCIERO", "IMPORTERECFINANCIERO", "BASE1", "BASE2", "BASE3", "BASEEXENTA", "IVA1",
        "IVA2", "IVA3", "RECARGO1", "RECARGO2", "RECARGO3", "TOTALBASE", "TOTALIVA", "TOTALRECARGO", "TOTAL",
        "PAGADO", "FINALIZADO", "REFERENCIA", "NUMBULTOS", "SUBTOTAL", "PORTES", "IVAPORTES", "RECPORTES",
        "CODIVAPORTES", "FORMAPAGO_", "IMPIVAIMPESPECIAL", "RECIMPESPECIAL", "PORIMPESPECIAL", "TOTALIMPESPECIAL",
        "PORIVAIMPESPECIAL", "OBSERVACIONES", "PORRETENCION", "IMPRETENCION", "TOTALTASAS", "ANTICIPO",
        "ANTICIPOTOTAL", "TOTALIVA_TASAS", "TOTALRECARGO_TASAS", "CCARTANTICIPO", "EA_FIRMA", "EA_FECHAFIRMA",
        "FORMAENVIO_"};
    return c;
}

// Line sums, final totals and the advance-against-total comparison go through this one rounding,
// so they are compared at the same two decimals.
double Redondeado(double x) { return Uimportes::RedondeoSimple(x, 2); }

// An article without a magnitude counts as not handled by boxes, which spares the callers a null
// test.
bool PorCajas(const TArticulo& a) { return a.Magnitud && a.Magnitud->GetPorCajas(); }

}  // namespace

TAlbaranCompra::TAlbaranCompra() : TAlbaranCompra(TipoAlbaran) {}

// Builds the object for one of the three kinds. The shipping method exists from the start because
// loading, saving and receiving use FFormaEnvio without a null test.
TAlbaranCompra::TAlbaranCompra(int32_t tipo) : FFormaEnvio(std::make_unique<TFormaEnvio>()) {
    FTipo = tipo;
    FNombreClase = "TAlbaranCompra";
    FCaptionTipo = "Albarán Compra";
    FMnemonico = "ALBC";
    // A delivery note keeps the flags its base class sets. The other kinds are switched off stock
    // here, which makes AplicarStock and RevertirStock return 0 for them and keeps Actualizar from
    // touching goods.
    if (tipo != TipoAlbaran) {
        SetAfectaStock(false);
        SetEsAlbaran(false);
        SetEsPedido(tipo == TipoPedido);
        SetEsPresupuesto(tipo == TipoPropuesta);
    }
}

TAlbaranCompra::~TAlbaranCompra() = default;

// DocumentosOrigen uses these two factories to create origin documents of the right derived class
// while handling them through this base.
std::unique_ptr<TAlbaranCompra> TAlbaranCompra::CrearPedido() { return std::make_unique<TPedidoCompra>(); }

std::unique_ptr<TAlbaranCompra> TAlbaranCompra::CrearPropuesta() { return std::make_unique<TPropuestaCompra>(); }

namespace {
// One callback is shared by the whole process. As a local static it is built on first use, so it
// can be installed during start-up whatever the order in which other statics are initialised.
TAlbaranCompra::TPedirCodigo& PeticionCodigo() {
    static TAlbaranCompra::TPedirCodigo peticion;
    return peticion;
}
}  // namespace

// A later installation replaces the earlier one. With none installed, TomarPosibleProveedor cannot
// ask for another code and gives up with an exception.
void TAlbaranCompra::InstalarPeticionCodigo(TPedirCodigo peticion) { PeticionCodigo() = std::move(peticion); }

std::string TAlbaranCompra::Titulo() {
    char texto[64];
    // Series and number are padded with zeros: series 3 and number 125 give "0003/0000125". The
    // widest possible pair of integers still fits in the 64 bytes.
    std::snprintf(texto, sizeof texto, "Albarán de Compra : %04d/%07d", FSerie->GetCodigo(), FNumero);
    return texto;
}

void TAlbaranCompra::VincularFechaDia(db::Param& p, rtl::TDateTime valor) {
    // The test looks at the whole part of the value alone, so a value of 0.75, with a time but no
    // day, is bound as NULL just like 0.
    if (static_cast<int64_t>(valor) == 0) p.SetNull();
    else p.SetDateTime(valor);
}

// A prospective supplier with a code takes precedence over the supplier. The pointer is null for
// documents that do not carry one, and those fall through to the supplier's name.
std::string TAlbaranCompra::NombreDestinatario() const {
    TPosibleProveedor* posible = PosibleProveedor();
    if (posible && !posible->GetCodigo().empty()) return posible->Datos().Nombre;
    return FProveedor->GetNombre();
}

void TAlbaranCompra::LeerPosibleProveedor(db::Query& ds, db::Query& q) {
    TPosibleProveedor* posible = PosibleProveedor();
    if (!posible) return;
    // The code is copied even when blank, so a prospect left from an earlier read does not
    // survive. The load needs a query of its own, q, because ds is still standing on the header
    // row.
    posible->SetCodigo(ds.FieldByName("POSIBLEPROVEEDOR_").AsString());
    if (!rtl::Trim(posible->GetCodigo()).empty()) posible->Cargar(q);
}

std::string TAlbaranCompra::NombreTipo() const {
    switch (GetTipo()) {
        case TipoPropuesta: return "Presupuesto de Compra";
        case TipoPedido: return "Pedido de Compra";
        default: return "Albarán de Compra";
    }
}

// Gives the name with its article, to be placed inside an error sentence: "el pedido de compra
// 2/15". The numbers are not padded here, unlike in Titulo.
std::string TAlbaranCompra::NombreDocumento() const {
    const char* nombre = GetTipo() == TipoPropuesta ? "el presupuesto de compra"
                         : GetTipo() == TipoPedido  ? "el pedido de compra"
                                                    : "el albarán de compra";
    return std::string(nombre) + " " + std::to_string(FSerie->GetCodigo()) + "/" + std::to_string(FNumero);
}

// Binds the three-part key. The number's parameter name is passed in because the header table
// calls it NUMEROENTRADA_ while lines and references call it NUMERO_; the statement must already
// be prepared with all three parameters.
void TAlbaranCompra::VincularClave(db::Command& c, const char* numero) const {
    c.ParamByName(numero).SetInteger(FNumero);
    c.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    c.ParamByName("TIPO_").SetInteger(GetTipo());
}

// ---------------------------------------------------------------- loading

int TAlbaranCompra::Cargar(db::Query& q) {
    // The INTST join brings the declaration row with NUM_LIN=0, the one for the whole document.
    // Outer joins keep the header even when it has no payment method, shipping method or
    // declaration.
    Preparar(q, {"SELECT * FROM ENTRADAALMACEN e",
                 "LEFT OUTER JOIN formapago fp ON e.formapago_=fp.formapago_",
                 "LEFT OUTER JOIN FORMAENVIO fe ON e.FORMAENVIO_=fe.FORMAENVIO_",
                 "LEFT OUTER JOIN INTST_DECLARACION INTST ON INTST.ES='E' AND e.TIPO_=INTST.TIPO_ AND "
                 "e.SERIE_=INTST.SERIE_ AND e.NUMEROENTRADA_=INTST.NUMERO_ AND INTST.NUM_LIN=0",
                 "WHERE e.NUMEROENTRADA_=:NUMEROENTRADA_ AND e.SERIE_=:SERIE_ AND e.TIPO_=:TIPO_"});
    VincularClave(q, "NUMEROENTRADA_");
    q.Open();
    const int filas = q.RecordCount();
    // The header has to be read before the lines: CargarLineas copies FAlmacen and the seller into
    // them and picks their quantity by FTipo. The query is closed in between because the same q is
    // prepared again there.
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    CargarLineas(q);
    q.Close();
    // The flags are cleared last, so that nothing set while reading leaves the document marked as
    // changed. The result is the number of header rows, and callers take 0 to mean that the
    // document is not stored.
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

void TAlbaranCompra::LeerDeDataSet(db::Query& ds) {
    // A failure is reported and raised again: a half-read header must never
    // be saved back over the stored document.
    try {
        // Related records are loaded through a second query because ds must stay on its row until
        // the last field is read. It shares the transaction, so it also sees rows written there
        // and not yet committed.
        db::Query aux(ds.GetDatabase(), ds.GetTransaction());
        auto texto = [&](const char* c) { return ds.FieldByName(c).AsString(); };
        auto real = [&](const char* c) { return ds.FieldByName(c).AsFloat(); };
        auto entero = [&](const char* c) { return ds.FieldByName(c).AsInteger(); };
        FTipo = entero("TIPO_");
        FNumero = entero("NUMEROENTRADA_");
        // Column suffixes run from 1 to 3 and the arrays from 0 to 2, so BASE1 goes to FBases[0].
        for (int i = 1; i <= 3; ++i) FBases[static_cast<size_t>(i - 1)] = real(("BASE" + std::to_string(i)).c_str());
        FBaseExenta = real("BASEEXENTA");
        FTotalIva = real("TOTALIVA");
        FTotalRecargo = real("TOTALRECARGO");
        FTotalBase = real("TOTALBASE");
        FFacturado = texto("FACTURADO") == "S";
        // When the invoice object is at hand, its identity and date are used instead of the stored
        // columns; the columns serve a note that was loaded on its own.
        if (FFacturado && FacturaCompra) {
            FSerieFac = FacturaCompra->GetSerie().GetCodigo();
            FFactura = FacturaCompra->GetNumero();
            FFechaFac = FacturaCompra->GetFecha();
        } else if (FFacturado) {
            FSerieFac = entero("SERIEFAC_");
            FFactura = entero("FACTURA_");
            FFechaFac = ds.FieldByName("FECHAFAC").AsDateTime();
        }
        FFecha = ds.FieldByName("FECHA").AsDateTime();
        FImporteDto = real("IMPORTEDTO");
        FPorRecFinanciero = real("PORRECFINANCIERO");
        FImporteRecFinanciero = real("IMPORTERECFINANCIERO");
        for (int i = 1; i <= 3; ++i) FIvas[static_cast<size_t>(i - 1)] = real(("IVA" + std::to_string(i)).c_str());
        FTotal = real("TOTAL");
        FNomProveedor = texto("NOMPROVEEDOR");
        FNumBultos = entero("NUMBULTOS");
        FNumLineas = entero("NUMLINEAS");
        FPorDto = real("PORDTO");
        FIvaPortes->SetCodigo(entero("CODIVAPORTES"));
        // Code 0 stands for no rate chosen, so there is nothing to look up. The special tax rate
        // further down follows the same rule.
        if (FIvaPortes->GetCodigo() != 0) FIvaPortes->Cargar(aux);
        FPortes = real("PORTES");
        FIvaPortesImporte = real("IVAPORTES");
        FRecPortes = real("RECPORTES");
        for (int i = 1; i <= 3; ++i)
            FRecargos[static_cast<size_t>(i - 1)] = real(("RECARGO" + std::to_string(i)).c_str());
        FReferencia = texto("REFERENCIA");
        FSubtotal = real("SUBTOTAL");
        FStock = texto("STOCK") == "S";
        FCobrado = texto("PAGADO") == "S";
        FSerie->SetCodigo(entero("SERIE_"));
        FSerie->Cargar(aux);
        FProveedor->SetCodigo(texto("PROVEEDOR_"));
        FProveedor->Cargar(aux);
        FAlmacen->SetCodigo(texto("ALMACEN_"));
        FAlmacen->Cargar(aux);
        FVendedor->SetVendedor(texto("VENDEDOR_"));
        if (!FVendedor->GetVendedor().empty()) FVendedor->Cargar(aux);
        FCodVendedor = FVendedor->GetVendedor();
        // The payment method is filled from the columns joined into this same row, without another
        // query, so a caller's SELECT must include that join. The shipping method at the end works
        // the same way.
        FFormaPago->LeerDeDataSet(ds);
        FObservaciones = ds.FieldByName("OBSERVACIONES").AsVariant().AsString();
        FImpRetencion = real("IMPRETENCION");
        FTotalTasas = real("TOTALTASAS");
        FTotalIvaTasas = real("TOTALIVA_TASAS");
        FTotalRecargoTasas = real("TOTALRECARGO_TASAS");
        FPorImpEspecial = real("PORIMPESPECIAL");
        FTotalImpEspecial = real("TOTALIMPESPECIAL");
        FIvaImpEspecial->SetCodigo(entero("PORIVAIMPESPECIAL"));
        if (FIvaImpEspecial->GetCodigo() != 0) FIvaImpEspecial->Cargar(aux);
        FImpIvaImpEspecial = real("IMPIVAIMPESPECIAL");
        FRecImpEspecial = real("RECIMPESPECIAL");
        // Advances belong to delivery notes. Orders and proposals skip both the columns and the
        // query that lists the advances.
        if (FTipo == TipoAlbaran) {
            FAnticipo = real("ANTICIPO");
            FAnticipoTotal = real("ANTICIPOTOTAL");
            CargarAnticipos(aux);
        }
        FFinalizado = texto("FINALIZADO") == "S";
        // The document's own Intrastat data stands in for the supplier's.
        if (db::Field* f = ds.FindField("CONDICIONES_")) FProveedor->SetIntstCondiciones(f->AsString());
        // A SELECT without the declaration join lacks these columns; FindField then gives null and
        // the supplier's own values stay. The block has to follow FProveedor->Cargar, which would
        // otherwise write over what is set here.
        if (db::Field* f = ds.FindField("NATURALEZA_")) FProveedor->SetIntstNaturaleza(f->AsInteger());
        if (db::Field* f = ds.FindField("TRANSPORTE_")) FProveedor->SetIntstTransporte(f->AsInteger());
        if (db::Field* f = ds.FindField("PUERTO_")) FProveedor->SetIntstPuerto(f->AsInteger());
        if (db::Field* f = ds.FindField("REG_")) FProveedor->SetIntstReg(f->AsInteger());
        LeerFirma(ds, "EA_FIRMA", "EA_FECHAFIRMA");
        FFormaEnvio->LeerDeDataSet(ds);
    } catch (const std::exception& e) {
        // A message is shown for orders and notes alone, while the exception goes on to the caller
        // for each kind.
        if (GetTipo() == TipoPedido || GetTipo() == TipoAlbaran)
            rtl::CurrentReporter().Error("", "SetDatos - " + NombreTipo() + ": \n\n" + e.what(), e.what());
        throw;
    }
}

// Replaces the lines in memory with the stored rows, in NUM_LIN order. It expects the header
// fields to be filled already, and returns the number of rows the query gave, 0 for a document
// without lines.
int TAlbaranCompra::CargarLineas(db::Query& q) {
    LimpiarLineas();
    // The VAT table is joined four times: sale, purchase, and the two for fees. IVA_ therefore
    // appears several times in the row, and the aliases ARTIVAVENTA_ and ARTIVACOMPRA_ name the
    // sale and purchase codes without ambiguity.
    Preparar(q, {"SELECT ROUND(L.CANT_SERVIDA,10) AS CANT_SERVIDA, L.*, A.*,I.*,I.IVA_ AS ARTIVAVENTA_, "
                 "IC.*,IC.IVA_ AS ARTIVACOMPRA_,IVT.*,ICT.*,M.*,V.*,D.FACTOR AS FACTOR_DESG_V,D.FACTORCOMPRA AS "
                 "FACTOR_DESG_C, D.PORTASA AS PORTASA_DESG, D.IMPTASA AS IMPTASA_DESG",
                 "FROM LINEAENTRADA L JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_",
                 "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ ", "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ ",
                 "LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_ ",
                 "LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_=ICT.IVA_ ",
                 "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_",
                 "LEFT OUTER JOIN VAL_PROP_LIN_ENT V ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND "
                 "L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=V.ARTICULO_)",
                 "LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ "
                 "AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=D.ARTICULO_)",
                 "WHERE L.NUMERO_ = :NUMERO_ AND L.SERIE_ = :SERIE_ AND L.TIPO_ = :TIPO_",
                 "ORDER BY L.NUM_LIN ASC, V.PROPIEDAD_ ASC;"});
    VincularClave(q, "NUMERO_");
    q.Open();
    const int filas = q.RecordCount();
    // Keeps the quantity of each row as stored, since the line's own quantity may be replaced
    // below by the ordered or served one.
    std::vector<double> crudas;
    if (filas > 0) {
        db::Query aux(q.GetDatabase(), q.GetTransaction());
        for (q.First(); !q.Eof(); q.Next()) {
            // The document owns the line from this point and the reference is used to fill it. If
            // reading fails, the exception leaves the document with that incomplete line, so it
            // must be loaded again before use.
            TLineaAlmacen& l = AgregarLinea(std::make_unique<TLineaAlmacen>());
            TArticulo& a = l.GetArticulo();
            try {
                a.LeerDeDataSet(q);
            } catch (const std::exception& e) {
                // A half-read line must never be saved back over the stored
                // one: reported and raised, as a half-read header is.
                if (GetTipo() == TipoPedido || GetTipo() == TipoAlbaran)
                    rtl::CurrentReporter().Error("", "SetDatos - " + NombreTipo() + ": \n\n" + e.what(), e.what());
                throw;
            }
            if (a.Iva) {
                a.Iva->SetCodigo(q.FieldByName("ARTIVAVENTA_").AsInteger());
                a.Iva->Cargar(aux);
            }
            // The line's own columns and its variant (matched against the
            // article's variants of today, so a stored variant is found,
            // not added a second time).
            l.LeerFila(q, aux, true);
            // The sale rate is set a second time so that it stands whatever LeerFila has read into
            // the article from the same row.
            if (a.Iva) {
                a.Iva->SetCodigo(q.FieldByName("ARTIVAVENTA_").AsInteger());
                a.Iva->Cargar(aux);
            }
            // The purchase rate is taken straight from the row, code and percentages together,
            // whereas the sale rate is looked up by its code.
            TIva& compra = a.GetIvaCompra();
            compra.SetCodigo(q.FieldByName("IVA_").AsInteger());
            compra.SetIva(q.FieldByName("IVA").AsFloat());
            compra.SetRecargo(q.FieldByName("RECARGO").AsFloat());
            // This factor later turns line quantities into stock units: MoverLineas multiplies by
            // it when no variant is selected, so 5 with a factor of 12 moves 60.
            a.SetFactorCompra(q.FieldByName("FACTORC").AsFloat());
            if (a.Magnitud) a.Magnitud->SetPorCajas(q.FieldByName("PORCAJAS").AsString() == "S");
            l.GetVendedor().SetVendedor(FVendedor->GetVendedor());
            l.SetBultosLin(q.FieldByName("BULTOSLIN").AsInteger());
            // Rounding to ten decimals drops binary noise, such as 0.30000000000000004 for 0.3,
            // which would disturb the comparisons of served with ordered quantities.
            l.SetCantServida(Ustringsutils::Redondear(l.GetCantServida(), 10));
            l.SetCantPedida(Ustringsutils::Redondear(l.GetCantPedida(), 10));
            crudas.push_back(l.GetCantidad());
            // An order shows what was ordered and a note what was served, when that figure is
            // above zero. An order row stored with quantity 4 and ordered quantity 10 is shown as
            // 10; with an ordered quantity of 0 it stays at 4.
            if (FTipo == TipoPedido && l.GetCantPedida() > 0) l.SetCantidad(l.GetCantPedida());
            else if (FTipo == TipoAlbaran && l.GetCantServida() > 0) l.SetCantidad(l.GetCantServida());
            auto pack = std::make_unique<TPack>();
            pack->SetCodigo(a.GetCodigo());
            // Each article is looked up as a pack under its own code. Compuesto stays null for an
            // ordinary article, and MoverLineas uses that to decide whether there are components
            // to move.
            if (pack->Existe(aux)) {
                pack->Cargar(aux);
                l.Compuesto = std::move(pack);
                l.CompuestoCargado = true;
            }
            l.GetAlmacen().Asignar(*FAlmacen);
        }
    }
    q.Close();
    // The rows are recorded as stored at this point, and the loop after it puts the raw quantities
    // into those records. In the example of 4 stored and 10 shown, the record keeps 4, so a later
    // comparison with the database does not see a false change.
    MarcarLineasGuardadas(q, false);
    // What each row holds is its stored quantity, before the kind's reading.
    for (size_t i = 0; i < crudas.size() && i < FLineas.size(); ++i) FHuellas[FLineas[i].get()].cantidad = crudas[i];
    // The served state is worked out from the lines just read and not from the header's SERVIDO
    // column. ActualizarServido depends on this to write the right state back.
    SetServido(EstadoServido());
    return filas;
}

// Refreshes the header fields without touching the lines in memory. When no row is found the
// fields keep their values, and the returned 0 tells the caller so.
int TAlbaranCompra::RecargarCabecera(db::Query& q) {
    Preparar(q, {"SELECT * FROM entradaalmacen WHERE numeroentrada_ = :NUMEROENTRADA_ AND SERIE_ = :SERIE_ AND "
                 "TIPO_ = :TIPO_"});
    VincularClave(q, "NUMEROENTRADA_");
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        auto texto = [&](const char* c) { return q.FieldByName(c).AsString(); };
        auto real = [&](const char* c) { return q.FieldByName(c).AsFloat(); };
        auto entero = [&](const char* c) { return q.FieldByName(c).AsInteger(); };
        FTipo = entero("TIPO_");
        FNumero = entero("NUMEROENTRADA_");
        for (int i = 1; i <= 3; ++i) {
            const std::string n = std::to_string(i);
            FBases[static_cast<size_t>(i - 1)] = real(("BASE" + n).c_str());
            FIvas[static_cast<size_t>(i - 1)] = real(("IVA" + n).c_str());
            FRecargos[static_cast<size_t>(i - 1)] = real(("RECARGO" + n).c_str());
        }
        FBaseExenta = real("BASEEXENTA");
        FTotalIva = real("TOTALIVA");
        FTotalRecargo = real("TOTALRECARGO");
        FTotalBase = real("TOTALBASE");
        FFacturado = texto("FACTURADO") == "S";
        // The same precedence as in a full load: a linked invoice object wins over the columns.
        if (FFacturado && FacturaCompra) {
            FSerieFac = FacturaCompra->GetSerie().GetCodigo();
            FFactura = FacturaCompra->GetNumero();
            FFechaFac = FacturaCompra->GetFecha();
        } else if (FFacturado) {
            FSerieFac = entero("SERIEFAC_");
            FFactura = entero("FACTURA_");
            FFechaFac = q.FieldByName("FECHAFAC").AsDateTime();
        }
        FFecha = q.FieldByName("FECHA").AsDateTime();
        FImporteDto = real("IMPORTEDTO");
        FPorRecFinanciero = real("PORRECFINANCIERO");
        FImporteRecFinanciero = real("IMPORTERECFINANCIERO");
        FTotal = real("TOTAL");
        FNomProveedor = texto("NOMPROVEEDOR");
        FNumBultos = entero("NUMBULTOS");
        FNumLineas = entero("NUMLINEAS");
        FPorDto = real("PORDTO");
        // Rates, series, supplier, warehouse and seller receive their codes here with no lookup
        // after them. A caller that needs names or percentages after the code has changed must
        // load those objects itself.
        FIvaPortes->SetCodigo(entero("CODIVAPORTES"));
        FPortes = real("PORTES");
        FIvaPortesImporte = real("IVAPORTES");
        FRecPortes = real("RECPORTES");
        FReferencia = texto("REFERENCIA");
        FSubtotal = real("SUBTOTAL");
        FStock = texto("STOCK") == "S";
        FCobrado = texto("PAGADO") == "S";
        FSerie->SetCodigo(entero("SERIE_"));
        FProveedor->SetCodigo(texto("PROVEEDOR_"));
        FAlmacen->SetCodigo(texto("ALMACEN_"));
        FVendedor->SetVendedor(texto("VENDEDOR_"));
        FCodVendedor = FVendedor->GetVendedor();
        FObservaciones = q.FieldByName("OBSERVACIONES").AsVariant().AsString();
        FPorRetencion = real("PORRETENCION");
        FImpRetencion = real("IMPRETENCION");
        FTotalTasas = real("TOTALTASAS");
        FTotalIvaTasas = real("TOTALIVA_TASAS");
        FTotalRecargoTasas = real("TOTALRECARGO_TASAS");
        FPorImpEspecial = real("PORIMPESPECIAL");
        FTotalImpEspecial = real("TOTALIMPESPECIAL");
        FIvaImpEspecial->SetCodigo(entero("PORIVAIMPESPECIAL"));
        FImpIvaImpEspecial = real("IMPIVAIMPESPECIAL");
        FRecImpEspecial = real("RECIMPESPECIAL");
        // With no lines read there is nothing to derive the state from, so the stored SERVIDO and
        // PEDIDO columns are taken as they are.
        FServido = entero("SERVIDO");
        FPedido = entero("PEDIDO");
    }
    q.Close();
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Looks for the key without changing the object, so it can be asked before deciding between an
// insert and an update.
bool TAlbaranCompra::ExisteCabecera(db::Query& q) {
    Preparar(q, {"SELECT numeroentrada_ FROM entradaalmacen WHERE numeroentrada_ = :NUMEROENTRADA_ AND SERIE_ = "
                 ":SERIE_ AND TIPO_ = :TIPO_"});
    VincularClave(q, "NUMEROENTRADA_");
    q.Open();
    const bool existe = q.RecordCount() == 1;
    q.Close();
    return existe;
}

// Finds the documents that this one's lines came from, through the links ServirPedido writes. The
// list is appended to, not emptied first. A failure is reported but not raised, so the caller may
// get a list that is incomplete.
int TAlbaranCompra::DocumentosOrigen(db::Statement& s, int32_t tipo, std::vector<std::unique_ptr<TAlbaranCompra>>& lista) {
    int filas = 0;
    try {
        // A transaction started here is left open for the caller to finish.
        if (!s.GetTransaction().InTransaction()) s.GetTransaction().StartTransaction();
        db::Query q(s.GetDatabase(), s.GetTransaction());
        // Links are kept line by line, so DISTINCT reduces an order with five linked lines to one
        // entry.
        Preparar(q, {"SELECT DISTINCT TIPO_REF, SERIE_REF, NUMERO_REF FROM REFERENCIASENTRADA",
                     "WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_"});
        VincularClave(q, "NUMERO_");
        q.Open();
        // The count covers linked documents of each kind, while the list takes just the requested
        // one: with two orders and one proposal linked, asking for orders returns 3 and adds 2.
        filas = q.RecordCount();
        for (q.First(); !q.Eof(); q.Next()) {
            if (q.FieldByName("TIPO_REF").AsInteger() != tipo) continue;
            // The new document holds its key and nothing else; ActualizarServido loads the rest
            // before using it.
            auto d = tipo == TipoPedido ? CrearPedido() : CrearPropuesta();
            d->GetSerie().SetCodigo(q.FieldByName("SERIE_REF").AsInteger());
            d->SetNumero(q.FieldByName("NUMERO_REF").AsInteger());
            lista.push_back(std::move(d));
        }
        q.Close();
    } catch (const std::exception& e) {
        const std::string prefijo = tipo == TipoPedido ? "Update - Albarán de Compra: \n\n" : "Propuestas - Cargar: \n\n";
        rtl::CurrentReporter().Error("", prefijo + e.what(), e.what());
    }
    return filas;
}

// The list obtained here is the one ActualizarServido expects. The links must already be stored,
// since they are what is searched.
int TAlbaranCompra::ActualizarDocumentosOrigen(db::Statement& s, std::vector<std::unique_ptr<TAlbaranCompra>>& pedidos) {
    return DocumentosOrigen(s, TipoPedido, pedidos);
}

int TAlbaranCompra::CargarPropuestasOrigen(db::Statement& s, std::vector<std::unique_ptr<TAlbaranCompra>>& propuestas) {
    return DocumentosOrigen(s, TipoPropuesta, propuestas);
}

// ---------------------------------------------------------------- totals

void TAlbaranCompra::CalcularTotales() {
    // The amounts follow an upward rounding direction, for this computation
    // only: the thread's direction is put back when it ends.
    RoundingDirectionGuard redondeo(RoundingDirectionGuard::Direction::Upward);
    // Listeners are told before any figure changes, and again through NotificarCambio once the
    // last one is set.
    NotificarAntesTotales();
    // The totals are accumulators, so they start from zero; repeated calls would otherwise add the
    // lines again.
    FTotalBase = FTotalIva = FTotalRecargo = FTotalIvaTasas = FTotalRecargoTasas = 0;
    int64_t bultos = 0;
    double retencion = 0, tasas = 0;
    for (size_t i = 0; i < FLineas.size(); ++i) {
        TLineaAlmacen& l = *FLineas[i];
        // Lines are numbered from 0 by position, so removing or inserting one leaves no gap after
        // the next calculation.
        l.SetNumLin(static_cast<int32_t>(i));
        l.GetAlmacen().SetCodigo(FAlmacen->GetCodigo());
        l.IgualarCantServida();
        l.CalcularImportes();
        bultos += l.GetBultosLin();
        // Base, VAT and surcharge are rounded line by line before being added, so the totals agree
        // with the rounded amounts of the lines. Fees and retention are added as they come.
        FTotalBase += Redondeado(l.GetImporteTotal());
        FTotalIva += Redondeado(l.GetImporteIva());
        FTotalRecargo += Redondeado(l.GetImporteRecargo());
        FTotalIvaTasas += l.GetImpIvaTasas();
        FTotalRecargoTasas += l.GetImpRecargoTasas();
        retencion += l.GetImpRetencion();
        tasas += l.GetImporteTasas();
    }
    // A parcel count typed by hand survives when the lines carry none. The sum is kept in 64 bits
    // and narrowed once at the end.
    if (bultos > 0) FNumBultos = static_cast<int32_t>(bultos);
    // The lines' retention goes into the base except with retention type 5. The fees leave the
    // base on the next step because the general total adds them as a separate amount.
    if (FProveedor->GetTipoRetencion() != 5) FTotalBase += retencion;
    FTotalBase -= tasas;
    FSubtotal = FTotalBase;
    // The discount comes off first, and the financial surcharge and special tax are taken on what
    // remains. With a base of 200, a 10 % discount and a 5 % surcharge: discount 20, subtotal 180,
    // surcharge 9. The base drops to 180 too, and a VAT of 42 to 37.80.
    FImporteDto = FSubtotal * FPorDto / 100;
    FSubtotal -= FImporteDto;
    FImporteRecFinanciero = FSubtotal * FPorRecFinanciero / 100;
    FTotalImpEspecial = FSubtotal * FPorImpEspecial / 100;
    FTotalBase -= FTotalBase * FPorDto / 100;
    FTotalIva -= FTotalIva * FPorDto / 100;
    FTotalRecargo -= FTotalRecargo * FPorDto / 100;
    FIvaPortesImporte = FRecPortes = FImpIvaImpEspecial = FRecImpEspecial = 0;
    // Supplier VAT type 2 pays no VAT on freight or on the special tax. The other types pay it,
    // and type 3 pays the equivalence surcharge as well: freight of 10 at 21 % and 5.2 % gives
    // 2.10 and 0.52.
    if (FProveedor->GetTipoIva() != 2) {
        FIvaPortesImporte = FPortes * FIvaPortes->GetIva() / 100;
        FImpIvaImpEspecial = FTotalImpEspecial * FIvaImpEspecial->GetIva() / 100;
        if (FProveedor->GetTipoIva() == 3) {
            FRecPortes = FPortes * FIvaPortes->GetRecargo() / 100;
            FRecImpEspecial = FTotalImpEspecial * FIvaImpEspecial->GetRecargo() / 100;
        }
    }
    FImpRetencion = retencion;
    FTotalTasas = tasas;
    // Freight and its taxes are added after the discount has been applied, so they are not
    // discounted.
    FTotalBase += FPortes;
    FTotalIva += FIvaPortesImporte;
    FTotalRecargo += FRecPortes;
    // For a supplier marked CEE or with operation type "04" the total carries no VAT. The VAT and
    // surcharge sums gathered above are set back to zero, so they are not stored either.
    if (FProveedor->GetCEE() || FProveedor->GetTipoOper() == "04") {
        FTotal = FTotalBase + FImporteRecFinanciero;
        FTotalIva = FTotalRecargo = 0;
    } else {
        // The parts are rounded before they are added, so the total matches the sum of the figures
        // shown. Rounding just the sum could differ from them by a cent.
        FSubtotal = Redondeado(FSubtotal);
        FTotalBase = Redondeado(FTotalBase);
        FTotalIva = Redondeado(FTotalIva);
        FTotalRecargo = Redondeado(FTotalRecargo);
        FImporteRecFinanciero = Redondeado(FImporteRecFinanciero);
        FImporteDto = Redondeado(FImporteDto);
        FTotal = FTotalBase + FTotalIva + FTotalRecargo + FImporteRecFinanciero + FTotalTasas + FTotalIvaTasas +
                 FTotalRecargoTasas + FTotalImpEspecial + FImpIvaImpEspecial + FRecImpEspecial;
    }
    NotificarCambio();
}

void TAlbaranCompra::CalcularDescuentosLinea(TLineaAlmacen& l) {
    // The four discounts apply in cascade, each on what the earlier ones left, so the order of
    // these assignments matters. At 10 units of price 10 with 10, 10 and 5 %: 10.00, then 9.00 on
    // 90, then 4.05 on 81.
    const double bruto = l.GetPrecio() * l.GetCantidad();
    l.SetImpDto(bruto * l.GetDto() / 100);
    l.SetImpDto2((bruto - l.GetImpDto()) * l.GetDto2() / 100);
    l.SetImpDto3((bruto - l.GetImpDto() - l.GetImpDto2()) * l.GetDto3() / 100);
    l.SetImpDto4((bruto - l.GetImpDto() - l.GetImpDto2() - l.GetImpDto3()) * l.GetDto4() / 100);
}

// ---------------------------------------------------------------- saving

void TAlbaranCompra::InformarFallo(const char* operacion, const std::exception& e) const {
    // A refusal over an advance is shown as information, the rest as errors. The choice rests on
    // the lowercase word "anticipo" appearing in the message, so rewording those messages changes
    // how they are shown. The exception itself is left for the caller to raise.
    const std::string mensaje = e.what();
    if (GetTipo() == TipoAlbaran && mensaje.find("anticipo") != std::string::npos)
        rtl::CurrentReporter().Info("", mensaje);
    else
        rtl::CurrentReporter().Error("", std::string(operacion) + " - " + NombreTipo() + ": \n\n" + mensaje, mensaje);
}

// Runs before anything is written and stops at the first problem by throwing. The series and the
// warehouse are loaded, not merely looked for, so both objects are refreshed as a side effect.
void TAlbaranCompra::Comprobar(db::Query& q, bool comprobarProveedor) {
    if (FSerie->Cargar(q) == 0) throw rtl::Exception("¡La serie indicada no existe!");
    // Code 0 means no payment method and is accepted; a code that was given must exist.
    if (FFormaPago->GetCodigo() != 0 && !FFormaPago->Existe(q))
        throw rtl::Exception("¡La forma de pago indicada no existe!");
    TPosibleProveedor* posible = PosibleProveedor();
    // Documents that can carry a prospect need a supplier or a prospect, and whichever is given
    // must exist, both if both are. A proposal is checked this way even when the caller asks for
    // no supplier check.
    if (posible && (comprobarProveedor || GetTipo() == TipoPropuesta)) {
        const bool sinProveedor = rtl::Trim(FProveedor->GetCodigo()).empty();
        const bool sinPosible = rtl::Trim(posible->GetCodigo()).empty();
        if (sinProveedor && sinPosible) throw rtl::Exception("¡Indique un proveedor/posible proveedor!");
        if (!sinProveedor && !FProveedor->Existe(q)) throw rtl::Exception("¡El proveedor indicado no existe!");
        if (!sinPosible && !posible->Existe(q)) throw rtl::Exception("¡El posible proveedor indicado no existe!");
    } else if (comprobarProveedor && !FProveedor->Existe(q)) {
        throw rtl::Exception("¡El proveedor indicado no existe!");
    }
    if (FAlmacen->Cargar(q) == 0) throw rtl::Exception("¡El almacén indicado no existe!");
}

// Binds the columns of ColumnasComunes for both the insert and the update. The key, and the
// columns that belong to the insert alone, are bound by the caller.
void TAlbaranCompra::VincularCabecera(db::Statement& s) {
    auto P = [&](const char* n) -> db::Param& { return s.ParamByName(n); };
    P("PROVEEDOR_").SetString(FProveedor->GetCodigo());
    P("ALMACEN_").SetString(FAlmacen->GetCodigo());
    CamposBD::TextoONulo(P("VENDEDOR_"), FVendedor->GetVendedor());
    P("NOMVENDEDOR").SetString(FVendedor->GetNombre());
    P("FECHA").SetDateTime(FFecha);
    // The count is taken from the lines present now, not from the FNumLineas value read with the
    // header.
    P("NUMLINEAS").SetInteger(GetNumLineas());
    P("NOMPROVEEDOR").SetString(FProveedor->GetNombre());
    P("PORDTO").SetFloat(FPorDto);
    P("IMPORTEDTO").SetFloat(FImporteDto);
    P("PORRECFINANCIERO").SetFloat(FPorRecFinanciero);
    P("IMPORTERECFINANCIERO").SetFloat(FImporteRecFinanciero);
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        s.ParamByName("BASE" + n).SetFloat(FBases[static_cast<size_t>(i - 1)]);
        s.ParamByName("IVA" + n).SetFloat(FIvas[static_cast<size_t>(i - 1)]);
        s.ParamByName("RECARGO" + n).SetFloat(FRecargos[static_cast<size_t>(i - 1)]);
    }
    P("BASEEXENTA").SetFloat(FBaseExenta);
    P("TOTALBASE").SetFloat(FTotalBase);
    P("TOTALIVA").SetFloat(FTotalIva);
    P("TOTALRECARGO").SetFloat(FTotalRecargo);
    P("TOTAL").SetFloat(FTotal);
    P("PAGADO").SetString(CamposBD::SN(FCobrado));
    P("FINALIZADO").SetString(CamposBD::SN(FFinalizado));
    P("REFERENCIA").SetString(FReferencia);
    P("NUMBULTOS").SetInteger(FNumBultos);
    P("SUBTOTAL").SetFloat(FSubtotal);
    P("PORTES").SetFloat(FPortes);
    P("IVAPORTES").SetFloat(FIvaPortesImporte);
    P("RECPORTES").SetFloat(FRecPortes);
    P("CODIVAPORTES").SetInteger(FIvaPortes->GetCodigo());
    CamposBD::EnteroONulo(P("FORMAPAGO_"), FFormaPago->GetCodigo());
    P("IMPIVAIMPESPECIAL").SetFloat(FImpIvaImpEspecial);
    P("RECIMPESPECIAL").SetFloat(FRecImpEspecial);
    P("PORIMPESPECIAL").SetFloat(FPorImpEspecial);
    P("TOTALIMPESPECIAL").SetFloat(FTotalImpEspecial);
    P("PORIVAIMPESPECIAL").SetInteger(FIvaImpEspecial->GetCodigo());
    P("OBSERVACIONES").SetString(FObservaciones);
    P("PORRETENCION").SetFloat(0);
    P("IMPRETENCION").SetFloat(FImpRetencion);
    P("TOTALTASAS").SetFloat(FTotalTasas);
    P("ANTICIPO").SetFloat(FAnticipo);
    P("ANTICIPOTOTAL").SetFloat(FAnticipoTotal);
    P("TOTALIVA_TASAS").SetFloat(FTotalIvaTasas);
    P("TOTALRECARGO_TASAS").SetFloat(FTotalRecargoTasas);
    P("CCARTANTICIPO").SetNull();
    EscribirFirma(s, "EA_FIRMA", "EA_FECHAFIRMA");
    CamposBD::TextoONulo(P("FORMAENVIO_"), FFormaEnvio->GetCodigo());
}

// Stores a new document: checks, number, header, lines and, for notes, advances. The number must
// be settled before the header is written, because the key of the header and the rows below it
// depend on it. Returns the number of header rows inserted.
int TAlbaranCompra::InsertarDocumento(db::Statement& s, bool comprobarProveedor) {
    const int32_t numeroAntes = FNumero;
    const bool cobradoAntes = FCobrado;
    try {
        if (GetTipo() == TipoAlbaran) {
            TAnticiposDocumento::ComprobarTotal(FAnticipoTotal, FTotal);
            const double anticipo = Redondeado(FAnticipoTotal), total = Redondeado(FTotal);
            // An advance that covers the total marks the note as paid: 121.00 against 121.00 does,
            // 100.00 against 121.00 does not. Both must be above zero, so an empty note is not
            // marked, and the flag is set here but not cleared.
            if (anticipo > 0 && total > 0 && anticipo == total) FCobrado = true;
        }
        db::Query q(s.GetDatabase(), s.GetTransaction());
        Comprobar(q, comprobarProveedor);
        // A document that already has a number keeps it, as happens with a note numbered by
        // ServirPedido. Proposals are not numbered at this point.
        if (FNumero == 0 && (GetTipo() == TipoPedido || GetTipo() == TipoAlbaran)) {
            const int32_t n = SiguienteNumero(q);
            if (GetTipo() == TipoPedido) FSerie->ActualizarSigPedidoCompra(s, n + 1);
            else FSerie->ActualizarSigAlbaranCompra(s, n + 1);
            // The number is read back from the counter just moved forward: if the next one was 57,
            // the counter becomes 58 and the document takes 57.
            FNumero = FSerie->GetContador(GetTipo() == TipoPedido ? "SIGPEDIDOCOMPRA" : "SIGALBARANCOMPRA") - 1;
        }
        std::string columnas = "NUMEROENTRADA_, SERIE_, TIPO_, FACTURADO, SERVIDO, PEDIDO, STOCK";
        std::string valores = ":NUMEROENTRADA_, :SERIE_, :TIPO_, :FACTURADO, :SERVIDO, :PEDIDO, :STOCK";
        // Names and parameters are appended in the same pass, which keeps both lists in the same
        // order.
        for (const std::string& c : ColumnasComunes()) {
            columnas += ", " + c;
            valores += ", :" + c;
        }
        Preparar(s, {"INSERT INTO ENTRADAALMACEN (" + columnas + ")", "VALUES (" + valores + ")"});
        VincularClave(s, "NUMEROENTRADA_");
        s.ParamByName("FACTURADO").SetString(CamposBD::SN(FFacturado));
        s.ParamByName("SERVIDO").SetInteger(0);
        s.ParamByName("PEDIDO").SetInteger(0);
        // The mark starts at "N" whatever FStock says, so that a later AplicarStock can claim it
        // and bring the goods in.
        s.ParamByName("STOCK").SetString("N");
        VincularCabecera(s);
        const int filas = Ejecutar(s);
        // The lines are stored under the document's number, so they follow the header. Advances
        // come last and for notes alone.
        GuardarLineas(s);
        if (GetTipo() == TipoAlbaran) GuardarAnticipos(s);
        // A new row has moved no stock yet, whatever a copied flag said.
        FStock = false;
        SetNuevo(false);
        SetModificado(false);
        NotificarCambio();
        return filas;
    } catch (const std::exception& e) {
        // Nothing of a failed save may be committed: the caller rolls back,
        // and the document keeps the number and state it came with so that a
        // new attempt numbers it again.
        FNumero = numeroAntes;
        FCobrado = cobradoAntes;
        // The records of stored rows describe rows that the rollback removes. Left in place, they
        // would make the next attempt look for lines that do not exist.
        FGuardadas.clear();
        FEstadoLeido.clear();
        FOrigenesLeidos.clear();
        NotificarCambio();
        InformarFallo("Save", e);
        throw;
    }
}

// Saves over a stored document in a fixed order: compare the stored rows, check, take the old
// goods out, read what the old lines served, write header and lines, correct the orders, bring the
// new goods in. Each old value has to be read before the step that overwrites it.
int TAlbaranCompra::Actualizar(db::Statement& s) {
    // Everything the save may alter in memory is copied first, so that after a failure the object
    // again matches the database once the caller has rolled back.
    const bool nuevo = GetNuevo(), modificado = GetModificado(), cobrado = FCobrado, stock = FStock;
    const auto guardadas = FGuardadas;
    const std::string estado = FEstadoLeido;
    const auto origenesAntes = FOrigenesLeidos;
    try {
        {
            // A copy read before another save changed the document's stored
            // rows cannot tell which of them are its lines: it is refused
            // with nothing written.
            db::Query q(s.GetDatabase(), s.GetTransaction());
            if (!FilasComoSeLeyeron(q)) throw rtl::Exception(Usentencias::DocumentoCambiado(NombreDocumento()));
        }
        if (GetTipo() == TipoAlbaran) {
            TAnticiposDocumento::ComprobarTotal(FAnticipoTotal, FTotal);
            const double anticipo = Redondeado(FAnticipoTotal), total = Redondeado(FTotal);
            if (anticipo > 0 && total > 0 && anticipo == total) FCobrado = true;
        }
        db::Query q(s.GetDatabase(), s.GetTransaction());
        Comprobar(q, true);
        // The stock follows the stored lines, whatever this object believes:
        // while the stored mark says the stock is applied, the stored lines'
        // goods go back out and the new lines' come in, in this transaction.
        const bool moverStock =
            GetAfectaStock() &&
            Usentencias::StockAplicado(q, {false, GetTipo(), FSerie->GetCodigo(), FNumero}).value_or(false);
        if (moverStock) {
            // The stored version is loaded into a separate object, since this one already holds
            // the edited lines. With 10 stored and 7 now, 10 go out here and 7 come in at the end,
            // a net change of -3. If nothing could be claimed, the save stops before the header is
            // written.
            TAlbaranCompra guardado(GetTipo());
            guardado.GetSerie().SetCodigo(FSerie->GetCodigo());
            guardado.SetNumero(FNumero);
            if (guardado.Cargar(q) == 0 || guardado.MoverStock(s, false, true) == 0)
                throw rtl::Exception("No se ha podido devolver el stock guardado del documento");
        }
        // What the note's stored lines serve of their order lines before this
        // save: each order line ends up counting what the saved lines serve.
        const bool nota = GetTipo() == TipoAlbaran;
        std::vector<Usentencias::TServidoLinea> servido;
        std::map<int32_t, TLineaAlmacen*> porFila;
        if (nota) {
            // Both are taken before the lines are rewritten: what the old rows served, and which
            // line object belongs to which stored row number.
            servido = Usentencias::ServidoGuardado(q, {false, GetTipo(), FSerie->GetCodigo(), FNumero});
            porFila = LineasPorFilaGuardada();
        }
        std::string asignaciones;
        // Builds "PROVEEDOR_=:PROVEEDOR_, ALMACEN_=:ALMACEN_" and so on, with a comma before each
        // entry but the first.
        for (const std::string& c : ColumnasComunes()) asignaciones += (asignaciones.empty() ? "" : ", ") + c + "=:" + c;
        Preparar(s, {"UPDATE ENTRADAALMACEN SET " + asignaciones,
                     "WHERE NUMEROENTRADA_ =:NUMEROENTRADA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
        VincularCabecera(s);
        VincularClave(s, "NUMEROENTRADA_");
        const int filas = Ejecutar(s);
        // A copy of a document that another copy deleted or renumbered since
        // has no row to update: its lines, lots and links would belong to no
        // document (and refuse the next one of that number).
        if (filas == 0) throw rtl::Exception("No se puede actualizar " + NombreDocumento() + ": no existe");
        if (GetTipo() == TipoAlbaran) GuardarAnticipos(s);
        if (GetTipo() == TipoPropuesta || GetTipo() == TipoPedido || GetTipo() == TipoAlbaran) EliminarLineasBorradas(s);
        if (nota) {
            // The quantities are gathered by stored row number, to be set against what those rows
            // served before. A row whose line was removed is missing from the map and so counts as
            // serving nothing now, just as Eliminar passes an empty map.
            std::map<int32_t, double> ahora;
            for (const auto& [fila, l] : porFila) ahora[fila] = l->CantidadServidaNota();
            Usentencias::AjustarServido(s, false, servido, ahora);
        }
        if (moverStock) {
            // The stored mark went back to "N" when the old goods were taken out, so the claim
            // that follows succeeds and sets FStock again.
            FStock = false;
            // The lines just written are the stored ones.
            MoverStock(s, true, true);
        } else if (GetAfectaStock()) {
            // The stored mark was not set, so the goods of this document are not in stock, and a
            // stale FStock is brought into line with that.
            FStock = false;
        }
        SetNuevo(false);
        SetModificado(false);
        return filas;
    } catch (const std::exception& e) {
        // The in-memory changes are undone before the failure is reported, and the exception then
        // goes on so that the caller does not commit.
        SetNuevo(nuevo);
        SetModificado(modificado);
        FCobrado = cobrado;
        FStock = stock;
        FGuardadas = guardadas;
        FEstadoLeido = estado;
        FOrigenesLeidos = origenesAntes;
        InformarFallo("Update", e);
        throw;
    }
}

// Gives a stored document a new series and number. The object must already carry the new key, and
// the old one comes in the parameters; the kind does not change. Returns 0 when no header had the
// old key.
int TAlbaranCompra::ActualizarNumeracion(db::Statement& s, int32_t serieAnterior, int32_t numeroAnterior) {
    SetNuevo(false);
    SetModificado(false);
    auto vincular = [&] {
        s.ParamByName("NEW_SERIE").SetInteger(FSerie->GetCodigo());
        s.ParamByName("NEW_NUMEROENTRADA").SetInteger(FNumero);
        s.ParamByName("OLD_SERIE").SetInteger(serieAnterior);
        s.ParamByName("OLD_NUMEROENTRADA").SetInteger(numeroAnterior);
        s.ParamByName("TIPO_").SetInteger(GetTipo());
    };
    try {
        // Every row keyed by the old number goes with the note (see
        // Usentencias::MoverNumeracion).
        Usentencias::MoverNumeracion(s, {false, GetTipo(), serieAnterior, numeroAnterior}, FSerie->GetCodigo(), FNumero);
        Preparar(s, {"UPDATE ENTRADAALMACEN SET SERIE_=:NEW_SERIE, NUMEROENTRADA_=:NEW_NUMEROENTRADA",
                     "WHERE NUMEROENTRADA_=:OLD_NUMEROENTRADA AND SERIE_=:OLD_SERIE AND TIPO_=:TIPO_"});
        // The header statement needs both keys at once, which VincularClave cannot bind, hence
        // this separate set of parameters.
        vincular();
        return Ejecutar(s);
    } catch (const std::exception& e) {
        rtl::CurrentReporter().Error("", std::string("UpdateNumeración - Albarán de Compra: \n\n") + e.what(), e.what());
        throw;
    }
}

// ---------------------------------------------------------------- deleting

int TAlbaranCompra::EliminarReferencias(db::Statement& s) {
    // Links are removed in both directions, because ServirPedido writes one from the note to the
    // order and one back. The lines go after them, and the result counts the deleted links, not
    // the lines.
    Preparar(s, {"DELETE FROM REFERENCIASENTRADA WHERE (TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_)",
                 "OR (TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_)"});
    VincularClave(s, "NUMERO_");
    const int filas = Ejecutar(s);
    EliminarLineas(s);
    return filas;
}

// Removes the document with its links, lines and advances. A caller that wants the stock returned
// must call RevertirStock first: once the header is gone, MoverStock finds no mark to claim and
// moves nothing.
int TAlbaranCompra::Eliminar(db::Statement& s) {
    SetNuevo(false);
    SetModificado(false);
    // The order lines this note received are pending again by what its
    // stored lines received, as when a line is removed. The stock stays the
    // caller's to give back.
    if (GetTipo() == TipoAlbaran) {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        // This has to run while the lines are still stored, since the served quantities are read
        // from them. The empty map says that nothing is served any more, so a note that received 6
        // of an order line makes those 6 pending again.
        Usentencias::AjustarServido(s, false,
                                    Usentencias::ServidoGuardado(q, {false, GetTipo(), FSerie->GetCodigo(), FNumero}), {});
    }
    EliminarReferencias(s);
    EliminarAnticipos(s);
    Preparar(s, {"DELETE FROM ENTRADAALMACEN WHERE NUMEROENTRADA_ = :NUMEROENTRADA_ AND SERIE_ = :SERIE_ AND TIPO_ = "
                 ":TIPO_"});
    VincularClave(s, "NUMEROENTRADA_");
    return Ejecutar(s);
}

// ---------------------------------------------------------------- stock

int TAlbaranCompra::GuardarEstadoStock(db::Statement& s) {
    // Writes the object's flag as it is, without moving goods or checking the stored mark.
    // MoverStock is the route for a real movement.
    Preparar(s, {"UPDATE ENTRADAALMACEN SET STOCK = :STOCK WHERE NUMEROENTRADA_ =:NUMEROENTRADA_ AND SERIE_ =:SERIE_ "
                 "AND TIPO_ =:TIPO_"});
    s.ParamByName("STOCK").SetString(CamposBD::SN(FStock));
    VincularClave(s, "NUMEROENTRADA_");
    return Ejecutar(s);
}

// Whether the goods move is the stored flag's to say, not this object's,
// which may be a stale copy.
int TAlbaranCompra::AplicarStock(db::Statement& s) {
    // Returns 1 when goods were moved and 0 when there was nothing to do, either because this kind
    // does not affect stock or because the stored mark was already set.
    if (!GetAfectaStock()) return 0;
    return MoverStock(s, true);
}

int TAlbaranCompra::RevertirStock(db::Statement& s) {
    if (!GetAfectaStock()) return 0;
    return MoverStock(s, false);
}

// Changes the mark and the goods in the caller's transaction, so a rollback undoes both. The
// condition in the update is what stops a double movement: of two copies applying the same note,
// the first changes one row and the second none. A NULL mark counts as not applied. Pass
// lineasGuardadas as true just when this object's lines are the stored ones.
int TAlbaranCompra::MoverStock(db::Statement& s, bool aplicar, bool lineasGuardadas) {
    // The stored flag is claimed before anything moves: a header that is not
    // stored, or whose stock another object already moved, moves nothing.
    Preparar(s, {"UPDATE ENTRADAALMACEN SET STOCK = :STOCK WHERE NUMEROENTRADA_ =:NUMEROENTRADA_ AND SERIE_ =:SERIE_ "
                 "AND TIPO_ =:TIPO_ AND " +
                 std::string(aplicar ? "COALESCE(STOCK, 'N') <> 'S'" : "STOCK = 'S'")});
    s.ParamByName("STOCK").SetString(aplicar ? "S" : "N");
    VincularClave(s, "NUMEROENTRADA_");
    if (Ejecutar(s) == 0) {
        // Nothing to claim: the object's flag was stale, so it takes the
        // stored one (a note that is not stored keeps its own).
        db::Query q(s.GetDatabase(), s.GetTransaction());
        Preparar(q, {"SELECT STOCK FROM ENTRADAALMACEN WHERE NUMEROENTRADA_ =:NUMEROENTRADA_ AND SERIE_ =:SERIE_ AND "
                     "TIPO_ =:TIPO_"});
        VincularClave(q, "NUMEROENTRADA_");
        q.Open();
        if (!q.Eof()) FStock = q.FieldByName("STOCK").AsString() == "S";
        q.Close();
        return 0;
    }

    // With lines known to match the stored rows the object moves its own goods, which saves a
    // second load and is how Actualizar calls it for both halves of its exchange.
    if (lineasGuardadas) {
        MoverLineas(s, aplicar);
    } else {
        // The goods the stored lines brought in (or hold, to bring them in):
        // another copy may have saved other lines since this one was read.
        db::Query q(s.GetDatabase(), s.GetTransaction());
        TAlbaranCompra guardado(GetTipo());
        guardado.GetSerie().SetCodigo(FSerie->GetCodigo());
        guardado.SetNumero(FNumero);
        if (guardado.Cargar(q) == 0)
            throw rtl::Exception("No se ha podido leer el documento guardado para mover su stock");
        guardado.MoverLineas(s, aplicar);
    }
    // The movement may have been done by the separate copy, which changes its own flag and not
    // this one.
    FStock = aplicar;
    NotificarCambio();
    return 1;
}

// Moves the goods of each line without looking at the stored mark, so MoverStock must have claimed
// it first; a direct call could count the goods twice.
void TAlbaranCompra::MoverLineas(db::Statement& s, bool aplicar) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    if (aplicar) CalcularTotales();
    // A movement into stock is a negative discount.
    const double signo = aplicar ? -1 : 1;
    for (auto& pl : FLineas) {
        TLineaAlmacen& l = *pl;
        TArticulo& a = l.GetArticulo();
        // An article that keeps no stock is skipped whole, including the components of its pack.
        if (!a.GetAfectaStock()) continue;
        const double cantidad = l.GetCantidad();
        TAlmacen& almacen = l.GetAlmacen();
        if (almacen.GetCodigo().empty()) almacen.Asignar(*FAlmacen);
        // The warehouse object works on whichever article this borrowed pointer names. It is
        // switched to each component below and set to null afterwards, so that it does not outlive
        // its use.
        almacen.Articulo = &a;
        almacen.SetSincronizado(false);
        // A stock row is created before the first arrival in this warehouse, since the movement
        // needs a row to act on. When reverting none is created.
        if (aplicar && !a.ExisteEnAlmacen(q, almacen.GetCodigo())) almacen.InsertarStockArticulo(s);
        TDesglose* v = a.GetDesgloses().GetSeleccionado();
        // Without a variant the article's own purchase factor applies. A variant without variable
        // values moves the article's stock too, but by the variant's factor. One with variable
        // values moves nothing at article level and is handled by its own movement below.
        if (!v) almacen.DescontarStock(s, signo * cantidad * a.GetFactorCompra());
        else if (v->SinValoresVariables()) almacen.DescontarStock(s, signo * cantidad * v->GetFactorCompra());
        if (l.Compuesto) {
            for (int i = 0; i < l.Compuesto->GetNumComponentes(); ++i) {
                TArticulo* c = l.Compuesto->GetComponente(i);
                almacen.Articulo = c;
                // A component without a stock row in the warehouse gets one,
                // as the article does: the movement is never lost.
                if (aplicar && c->GetAfectaStock() && !c->ExisteEnAlmacen(q, almacen.GetCodigo()))
                    almacen.InsertarStockArticulo(s);
                // Components move by the pack's quantity times their own factor: 3 packs holding 2
                // of a component move 6 of it.
                almacen.DescontarStock(s, signo * cantidad * c->GetFactor());
            }
        }
        almacen.Articulo = nullptr;
        if (!v) continue;
        if (aplicar) {
            // The variant must be stored before a stock row can refer to it. That row is then
            // loaded if the warehouse already has one and created if not, so the variant's
            // movement below finds it.
            if (!v->Existe(q)) v->Insertar(s);
            if (v->SinValoresVariables()) {
                if (v->ExisteEnAlmacen(q, almacen)) {
                    v->CargarStock(q);
                } else {
                    auto stock = std::make_unique<TStock>();
                    stock->GetAlmacen().Asignar(almacen);
                    v->AgregarStock(std::move(stock)).Insertar(s);
                }
            }
        }
        // The variant's own stock moves in both directions, in addition to any article-level
        // movement made above.
        v->DescontarStock(s, almacen, signo * cantidad * v->GetFactorCompra());
    }
    FStock = aplicar;
}

// ---------------------------------------------------------------- serving orders

int TAlbaranCompra::ServirPedido(TEntradaAlmacen* pedido, db::Query& q, db::Statement& s) {
    // Returns 0 with nothing changed for a missing order or one already fully served, and 1 once
    // its pending lines have been taken.
    if (!pedido || pedido->GetServido() == 1) return 0;
    // An order object read before another save changed its stored lines
    // would receive them by the numbers it read.
    if (!pedido->FilasComoSeLeyeron(q)) {
        auto* p = dynamic_cast<TAlbaranCompra*>(pedido);
        throw rtl::Exception(
            Usentencias::DocumentoCambiado(p ? p->NombreDocumento() : "el pedido de compra"));
    }
    // The first order received into an empty note gives it its header: parties, warehouse,
    // discount, freight and payment. Later orders add just their lines.
    if (FLineas.empty()) {
        SetNuevo(true);
        SetModificado(true);
        FSerie->SetCodigo(pedido->GetSerie().GetCodigo());
        FSerie->Cargar(q);
        FFecha = rtl::Now();
        FVendedor->Asignar(pedido->GetVendedor());
        FCodVendedor = FVendedor->GetVendedor();
        FProveedor->Asignar(pedido->GetProveedor());
        FNomProveedor = pedido->GetNomProveedor();
        FAlmacen->Asignar(pedido->GetAlmacen());
        FPorDto = pedido->GetPorDto();
        FPortes = pedido->GetPortes();
        FPorRecFinanciero = pedido->GetPorRecFinanciero();
        FNumBultos = pedido->GetNumBultos();
        FFormaPago->Asignar(pedido->GetFormaPago());
        FIvaPortes->Asignar(pedido->GetIvaPortes());
        SiguienteNumero(q);
        // Shipping method and prospect exist in this class and not in the base the order arrives
        // as, so they are copied when the object really is of this class.
        if (auto* p = dynamic_cast<TAlbaranCompra*>(pedido)) {
            FFormaEnvio->Asignar(p->GetFormaEnvio());
            TPosibleProveedor* posible = p->PosibleProveedor();
            if (posible && !posible->GetCodigo().empty()) TomarPosibleProveedor(*p, *posible, q, s);
        }
    } else if (FSerie->GetCodigo() != pedido->GetSerie().GetCodigo() ||
               FProveedor->GetCodigo() != pedido->GetProveedor().GetCodigo()) {
        // A note has one series and one supplier, so an order that differs in either is turned
        // away without changes.
        return 0;
    } else if (GetNuevo() && FNumero == 0) {
        // A new note that already holds lines (typed before receiving) has no
        // number yet: the links written below must carry the one its insert
        // keeps, not 0.
        if (FSerie->Cargar(q) == 0) throw rtl::Exception("¡La serie indicada no existe!");
        SiguienteNumero(q);
    }

    for (int i = 0; i < pedido->GetNumLineas(); ++i) {
        TLineaAlmacen& lp = pedido->GetLinea(i);
        // Lines already served in full are passed over, so receiving a partly served order takes
        // what is left.
        if (lp.GetServido() == 1) continue;
        lp.CargarImagen(q);
        auto nueva = std::make_unique<TLineaAlmacen>();
        nueva->Asignar(lp);
        // The copy brings the order line's own links with it. They are dropped because the new
        // line must be linked to the order line alone, which is done at the end.
        nueva->GetReferencias().clear();
        TArticulo& a = lp.GetArticulo();
        // With 10 ordered and 4 already served, the new line receives 6.
        double pendiente = lp.GetCantidad() - lp.GetCantServida();
        const bool cajas = PorCajas(a) && a.GetPropiedades().GetNumPropiedades() > 0 && a.TieneValoresDinamicos() &&
                           a.GetFactor() != 0;
        // For these articles the pending amount is counted in boxes and turned back into units
        // below: 24 units with a factor of 12 are 2 boxes and again 24. The test for a factor of
        // zero avoids a division by zero.
        if (cajas) pendiente /= a.GetFactor();
        TLineaAlmacen& la = AgregarLinea(std::move(nueva));
        la.SetNumLin(GetNumLineas() - 1);
        // Both lines point at each other until the links are written. These are plain pointers
        // that own nothing, so the order object must stay alive until this method ends.
        la.LineaEnlazada = &lp;
        lp.LineaEnlazada = &la;
        lp.SetServido(1);
        lp.SetCantServida(lp.GetCantidad());
        const double cantidad = cajas ? pendiente * a.GetFactor() : pendiente;
        la.SetCantidad(cantidad);
        la.SetCantServida(cantidad);
        // The stored row is raised by what this note takes, not set to a total: 4 already served
        // plus 6 makes 10. Other notes that served the same line keep their share.
        lp.IncrementarCantServida(s, la.GetCantServida());
        // The stored line's served state follows its stored served quantity,
        // so that the order's state written from its lines is right.
        Preparar(s, {"UPDATE LINEAENTRADA SET SERVIDO = CASE WHEN CANT_SERVIDA >= COALESCE(NULLIF(CANT_PEDIDA, 0), "
                     "CANTIDAD) THEN 1 WHEN CANT_SERVIDA > 0 THEN 2 ELSE 0 END",
                     "WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ AND NUM_LIN=:NUM_LIN"});
        // The key bound here is the order's, which is why VincularClave, which would bind this
        // note's, is not used. Against 10 ordered, a served quantity of 10 gives state 1, 4 gives
        // 2 and 0 gives 0; if the ordered quantity is 0 or NULL, CANTIDAD is the measure.
        s.ParamByName("NUMERO_").SetInteger(pedido->GetNumero());
        s.ParamByName("SERIE_").SetInteger(pedido->GetSerie().GetCodigo());
        s.ParamByName("TIPO_").SetInteger(pedido->GetTipo());
        s.ParamByName("NUM_LIN").SetInteger(lp.GetNumLin());
        Ejecutar(s);
    }

    // One line per variant of an article with dynamic values that was given
    // a quantity.
    bool desglosadas = false;
    // The list grows while it is walked, so the loop goes by index and asks for the size each
    // time. The copies inserted after a line are already marked as split and are skipped when
    // their turn comes.
    for (size_t i = 0; i < FLineas.size(); ++i) {
        TLineaAlmacen* l = FLineas[i].get();
        TArticulo& a = l->GetArticulo();
        if (l->GetDesglosada() || a.GetDesgloses().GetNumDesgloses() == 0 || !a.TieneValoresDinamicos()) continue;
        const bool cajas = PorCajas(a) && a.GetFactor() != 0;
        int k = 0;
        for (int d = 0; d < a.GetDesgloses().GetNumDesgloses(); ++d) {
            TDesglose* v = a.GetDesgloses().GetDesglose(d);
            if (v->CantidadAsignada == 0) continue;
            // A note serves several orders: a variant already counted in
            // boxes by an earlier serving is not divided again.
            if (cajas && !v->CantidadEnCajas) {
                // The variant's quantity is turned into boxes once, and the flag remembers it: 24
                // units with a factor of 12 become 2, and the line quantity below returns to 24.
                // Dividing again on the next order would leave a twelfth of that.
                v->CantidadAsignada /= a.GetFactor();
                v->CantidadEnCajas = true;
            }
            const double cantidad = cajas ? v->CantidadAsignada * a.GetFactor() : v->CantidadAsignada;
            // The first variant with a quantity takes over the existing line, and each further one
            // gets a copy.
            if (++k == 1) {
                // The old selection is cleared before this variant is marked, because MoverLineas
                // moves the goods of the selected variant.
                a.GetDesgloses().LimpiarSeleccion(false);
                v->Seleccionado = true;
                l->SetCantidad(cantidad);
                l->SetCantServida(cantidad);
                if (!v->TextoPropiedades().empty()) l->SetConcepto(a.GetNombre() + " " + v->TextoPropiedades());
                continue;
            }
            auto copia = std::make_unique<TLineaAlmacen>();
            copia->Asignar(*l);
            // The copy carries its own set of variants, so the same position d is used to find the
            // matching one in it.
            TConjuntoDesgloses& cd = copia->GetArticulo().GetDesgloses();
            cd.LimpiarSeleccion(true);
            cd.GetDesglose(d)->Seleccionado = true;
            copia->SetCantidad(cantidad);
            copia->SetCantServida(cantidad);
            if (!cd.GetDesglose(d)->TextoPropiedades().empty())
                copia->SetConcepto(a.GetNombre() + " " + cd.GetDesglose(d)->TextoPropiedades());
            // Lines split from one order line all refer to it, so each of them gets its links
            // below.
            copia->LineaEnlazada = l->LineaEnlazada;
            copia->SetDesglosada(1);
            l->SetDesglosada(1);
            v->Seleccionado = false;
            v->CantidadAsignada = 0;
            // Copies go in directly after the original line, which puts later variants before
            // earlier ones: A, B and C end up as A, C, B.
            TLineaAlmacen& insertada = InsertarLinea(static_cast<int>(i) + 1, std::move(copia));
            if (insertada.LineaEnlazada) insertada.LineaEnlazada->LineaEnlazada = &insertada;
            desglosadas = true;
        }
    }
    if (desglosadas)
        for (size_t i = 0; i < FLineas.size(); ++i) FLineas[i]->SetNumLin(static_cast<int32_t>(i));

    for (auto& l : FLineas) {
        if (!l->LineaEnlazada) continue;
        // The link is written in both directions, so it can be followed from the note to the order
        // and back. EliminarReferencias relies on this when it deletes by either side.
        l->InsertarReferencia(s, l.get(), l->LineaEnlazada);
        l->InsertarReferencia(s, l->LineaEnlazada, l.get());
        // A stored note's own links are what its next save finds stored.
        const TLineaAlmacen* o = l->LineaEnlazada;
        if (!GetNuevo() && !FEstadoLeido.empty() && o->TipoDocumento() < GetTipo())
            FOrigenesLeidos[l->GetNumLin()].insert(
                {o->EsVenta() ? "S" : "E", o->TipoDocumento(), o->SerieDocumento(), o->NumeroDocumento(), o->GetNumLin()});
        // The order line points back at just one of its split lines, so it is cleared by that one
        // alone. After the loop the note holds no pointer into the order, which may then be
        // destroyed.
        if (l->LineaEnlazada->LineaEnlazada == l.get()) l->LineaEnlazada->LineaEnlazada = nullptr;
        l->LineaEnlazada = nullptr;
    }
    return 1;
}

// Turns the order's prospect into a real supplier for this note. If the prospect already became
// one, its code is reused; otherwise a supplier is created in the caller's transaction.
void TAlbaranCompra::TomarPosibleProveedor(TAlbaranCompra& pedido, TPosibleProveedor& posible, db::Query& q,
                                           db::Statement& s) {
    posible.Cargar(q);
    if (!posible.GetProveedor().GetCodigo().empty()) {
        FProveedor->SetCodigo(posible.GetProveedor().GetCodigo());
        return;
    }
    TProveedor nuevo;
    nuevo.Limpiar();
    nuevo.AsignarPosibleProveedor(posible);
    std::string codigo = nuevo.GetCodigo();
    const char* kPregunta = "El código del posible proveedor ya existe en la tabla proveedores. Introduzca un código válido:";
    for (;;) {
        // The loop ends with a code that is neither blank nor taken. Each round tries the current
        // code and then asks for another; a refused question, or no callback installed, stops the
        // receiving with an exception.
        nuevo.SetCodigo(codigo);
        if (!rtl::Trim(codigo).empty() && !nuevo.Existe(q)) break;
        const bool respondida = PeticionCodigo() && PeticionCodigo()("", kPregunta, codigo);
        if (!respondida) {
            pedido.SetModificado(true);
            // Never an empty error: the log and the caller say why serving
            // stopped.
            throw rtl::Exception("No se ha traspasado el posible proveedor " + posible.GetCodigo() +
                                 " a la tabla proveedores: su código ya existe o está vacío y no se ha indicado otro.");
        }
    }
    // The supplier is stored before the prospect is updated to refer to it. From then on another
    // order from the same prospect takes the short way at the top.
    nuevo.Insertar(s);
    posible.GetProveedor().SetCodigo(nuevo.GetCodigo());
    posible.Actualizar(s);
    FProveedor->Asignar(nuevo);
    FNomProveedor = nuevo.GetNombre();
    rtl::CurrentReporter().Info("", "El posible proveedor " + nuevo.GetNombre() +
                                        "\nha sido traspasado a la tabla proveedores \ncon código '" + nuevo.GetCodigo() +
                                        "'");
}

// Writes the served state of the orders a note came from. It has to run after the served
// quantities of their lines are stored, in the same transaction, so that the reload sees them. The
// result is the row count of the last order written, or 0 for an empty list.
int TAlbaranCompra::ActualizarServido(db::Statement& s, std::vector<std::unique_ptr<TAlbaranCompra>>& pedidos) {
    int filas = 0;
    try {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        for (auto& p : pedidos) {
            // Loading reads the order's lines and derives its state from them; the value written
            // below is that one, whatever the object held before.
            p->Cargar(q);
            Preparar(s, {"UPDATE ENTRADAALMACEN SET SERVIDO =:SERVIDO",
                         "WHERE NUMEROENTRADA_ =:NUMEROENTRADA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
            s.ParamByName("SERVIDO").SetInteger(p->GetServido());
            s.ParamByName("NUMEROENTRADA_").SetInteger(p->GetNumero());
            s.ParamByName("SERIE_").SetInteger(p->GetSerie().GetCodigo());
            s.ParamByName("TIPO_").SetInteger(TipoPedido);
            filas = Ejecutar(s);
        }
    } catch (const std::exception& e) {
        // Reported and raised like every save failure: the caller must not
        // commit orders whose served state was not written.
        rtl::CurrentReporter().Error("", std::string("Update - Albarán de Compra: \n\n") + e.what(), e.what());
        throw;
    }
    return filas;
}
