/*
 * Values a stock transfer line and stores it as a leaving row and an entering row. Insertar leads
 * the store: it has InsertarFila write each row, and that method binds the note's key through
 * VincularClave and the article columns through VincularArticulo. Amounts are stored just as the
 * fields hold them, so CalcularImportes has to run first when the quantity or price has changed.
 */
#include "business/sales/LineaTransferencia.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/purchases/Proveedor.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/sales/SalidaAlmacen.h"
#include "business/sales/Usentencias.h"

using Usentencias::Ejecutar;

TLineaTransferencia::TLineaTransferencia()
    : FAlmacenOrigen(std::make_unique<TAlmacen>()), FAlmacenDestino(std::make_unique<TAlmacen>()) {}

TLineaTransferencia::~TLineaTransferencia() {
    ParteTransferencia = nullptr;
    ParteAlmacen = nullptr;
}

void TLineaTransferencia::CalcularImportes() {
    const TDesglose* v = Variante();
    const double m = v ? v->CalcularFormulaStock() : 1.0;
    const bool porCajas = FArticulo->Magnitud && FArticulo->Magnitud->GetPorCajas();
    // Boxes are converted to units for a line with a transfer note, or with a warehouse note whose
    // kind is not 21. With only a note of kind 21, or none, the quantity is priced as it stands.
    const bool cajas = porCajas && (ParteTransferencia || (ParteAlmacen && ParteAlmacen->GetTipo() != 21));
    if (cajas) {
        // The variant's own factor counts only when SinValoresVariables holds; otherwise the
        // article's is used. With formula 1, 3 boxes, factor 12 and price 2 the total is 72,
        // against 6 when boxes are not converted.
        const double fv = v && v->SinValoresVariables() ? v->GetFactor() : FArticulo->GetFactor();
        FImporteTotal = m * FCantidad * fv * FPrecio;
    } else {
        FImporteTotal = m * FCantidad * FPrecio;
    }
}

int TLineaTransferencia::InsertarFila(db::Statement& s, bool salida, double cantidad) {
    const std::string factor = salida ? "FACTORV" : "FACTORC";
    // One statement serves several inserts in turn, so it is closed and its text emptied before
    // the new one is built.
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(salida ? "INSERT INTO LINEASALIDA (" : "INSERT INTO LINEAENTRADA (");
    s.SQL().Add("NUMERO_, SERIE_, TIPO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, SUBFAMILIA_, ");
    s.SQL().Add("FAMILIA_, PROVEEDOR_, ALMACEN_, COMENTARIO, ");
    s.SQL().Add("CONCEPTO, CANTIDAD, PRECIO, DTO, IMPORTEDTO, ");
    s.SQL().Add("PRECIOCOSTE, BASE, IVA, IMPORTEIVA, RECARGO, ");
    s.SQL().Add("IMPORTERECARGO, IMPORTETOTAL, HORA, " + factor + ")");
    s.SQL().Add(" VALUES(");
    s.SQL().Add(":NUMERO_, :SERIE_, :TIPO_, :NUM_LIN, :ARTICULO_, :MAGNITUD_, :IVA_, :SUBFAMILIA_, ");
    s.SQL().Add(":FAMILIA_, :PROVEEDOR_, :ALMACEN_, :COMENTARIO, ");
    s.SQL().Add(":CONCEPTO, :CANTIDAD, :PRECIO, :DTO, :IMPORTEDTO, ");
    s.SQL().Add(":PRECIOCOSTE, :BASE, :IVA, :IMPORTEIVA, :RECARGO, ");
    s.SQL().Add(":IMPORTERECARGO, :IMPORTETOTAL, :HORA, :" + factor + ")");
    VincularClave(s);
    const TArticulo& a = *FArticulo;
    VincularArticulo(s, true);
    s.ParamByName("ALMACEN_").SetString(salida ? FAlmacenOrigen->GetCodigo() : FAlmacenDestino->GetCodigo());
    s.ParamByName("COMENTARIO").SetString(FComentario);
    s.ParamByName("CONCEPTO").SetString(FConcepto);
    s.ParamByName("CANTIDAD").SetFloat(cantidad);
    s.ParamByName("PRECIO").SetFloat(FPrecio);
    s.ParamByName("DTO").SetFloat(FDto);
    s.ParamByName("IMPORTEDTO").SetFloat(FImporteDto);
    s.ParamByName("PRECIOCOSTE").SetFloat(CosteUnitario);
    s.ParamByName("BASE").SetFloat(FBase);
    s.ParamByName("IVA").SetFloat(FIva);
    s.ParamByName("IMPORTEIVA").SetFloat(FImporteIva);
    s.ParamByName("RECARGO").SetFloat(FRecargo);
    s.ParamByName("IMPORTERECARGO").SetFloat(FImporteRecargo);
    s.ParamByName("IMPORTETOTAL").SetFloat(FImporteTotal);
    s.ParamByName("HORA").SetDateTime(rtl::Now());
    const TDesglose* v = Variante();
    s.ParamByName(factor).SetFloat(salida ? (v ? v->GetFactor() : a.GetFactor())
                                          : (v ? v->GetFactorCompra() : a.GetFactorCompra()));
    return Ejecutar(s);
}

void TLineaTransferencia::VincularClave(db::Command& c) const {
    // Needs a note; Insertar returns before reaching this when there is none.
    const TSalidaAlmacen& parte = *Parte();
    c.ParamByName("TIPO_").SetInteger(parte.GetTipo());
    c.ParamByName("SERIE_").SetInteger(parte.GetSerie().GetCodigo());
    c.ParamByName("NUMERO_").SetInteger(parte.GetNumero());
    c.ParamByName("NUM_LIN").SetInteger(FNumLin);
}

int TLineaTransferencia::Insertar(db::Statement& s) {
    if (!Parte()) return 0;
    // With a warehouse note of a kind other than 2 and 3 the two sides may differ: for
    // CantidadSalida 8 and FCantidad 10, 8 leave and 10 enter. Otherwise FCantidad goes into both
    // rows.
    const bool otraClase = ParteAlmacen && ParteAlmacen->GetTipo() != 2 && ParteAlmacen->GetTipo() != 3;
    InsertarFila(s, true, otraClase ? CantidadSalida : FCantidad);
    TDesglose* v = Variante();
    if (v) {
        // A new variant is inserted before the property values that belong to it are written.
        if (v->GetNuevo()) {
            v->Insertar(s);
            s.Close();
        }
        InsertarValoresPropiedad(s, true);
    }
    const int filas = InsertarFila(s, false, FCantidad);
    if (v) InsertarValoresPropiedad(s, false);
    return filas;
}
