/*
 * Holds an outgoing document and moves its lines and advance payments between memory and the
 * database, keyed by type, series and number. A new document's lines go through GuardarLineas; a
 * stored one's through EliminarLineasBorradas, which deletes, renumbers and then writes. Both end
 * in MarcarLineasGuardadas, which records the row each line sits on and what the rows held, so
 * that two checks can later tell whether the table has changed since. Advances are kept in two
 * lists, the document's own and the referenced ones. The methods work in the caller's transaction
 * and leave the commit to it.
 */
#include "business/sales/SalidaAlmacen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/Iva.h"
#include "business/sales/AnticipoVenta.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/Usentencias.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"

namespace {

using Usentencias::Ejecutar;
using Usentencias::Preparar;

// The served and ordered states: 0 when every value is 0 (or there is
// none), 1 when every value is 1, else 2.
int32_t EstadoTodos(const std::vector<int32_t>& valores) {
    // Both flags start true, so an empty list leaves by the first return. Values 1, 1, 0 clear
    // both flags and give 2, and so does a single 2.
    bool todos0 = true, todos1 = true;
    for (int32_t v : valores) {
        todos0 = todos0 && v == 0;
        todos1 = todos1 && v == 1;
    }
    if (todos0) return 0;
    if (todos1) return 1;
    return 2;
}

}  // namespace

TSalidaAlmacen::TSalidaAlmacen()
    : FAlmacen(std::make_unique<TAlmacen>()),
      FCliente(std::make_unique<TCliente>()),
      FVendedor(std::make_unique<TVendedor>()),
      FIvaPortes(std::make_unique<TIva>()),
      FFormaPago(std::make_unique<TFormaPago>()),
      FFecha(rtl::Now()) {
    SetCobrado(false);
    SetAfectaStock(true);
    SetEsAlbaran(true);
    FNombreClase = "TSalidaAlmacen";
}

TSalidaAlmacen::~TSalidaAlmacen() {
    // Advances can point back at this document, so they are released before its lines and the rest
    // of it.
    LiberarAnticipos();
    LiberarAnticiposReferenciados();
    FLineas.clear();
}

size_t TSalidaAlmacen::Indice(int i) {
    // Callers count the VAT types from 1 and the arrays from 0: type 3 gives index 2, while 0 or 4
    // raises.
    if (i < 1 || i > 3) throw rtl::Exception("Índice de tipo de IVA fuera de rango: " + std::to_string(i));
    return static_cast<size_t>(i - 1);
}

void TSalidaAlmacen::LimpiarLineas() {
    // A pending link holds a bare pointer to its line. It is nulled before the lines are
    // destroyed, and the link itself stays, so that the next save can give its quantity back to
    // the source document.
    for (TEnlacePendiente& e : FEnlacesPendientes) e.linea = nullptr;
    FLineas.clear();
    FGuardadas.clear();
}

// Records the row each line now occupies. With `porPosicion` that is the line's index, as after a
// save; otherwise it is the number the line carries. `origenes` and `estado` hand over what the
// caller already knows from its own inserts; without `estado` the state is read from the table.
void TSalidaAlmacen::MarcarLineasGuardadas(db::Command& c, bool porPosicion,
                                           const Usentencias::TOrigenesFilas* origenes,
                                           std::optional<std::string> estado) {
    FLineasConocidas = true;
    FGuardadas.clear();
    FHuellas.clear();
    for (size_t i = 0; i < FLineas.size(); ++i) {
        const TLineaAlmacen* l = FLineas[i].get();
        FGuardadas[l] = porPosicion ? static_cast<int32_t>(i) : l->GetNumLin();
        FHuellas[l] = {l->GetArticulo().GetCodigo(), l->GetCantidad(), {}, l->GetPrecio()};
    }
    db::Query q(c.GetDatabase(), c.GetTransaction());
    const Usentencias::TLineasDocumento d{true, FTipo, FSerie->GetCodigo(), FNumero};
    Usentencias::LeerOrigenes(q, d, FGuardadas, FHuellas, origenes);
    // This state and the origins below are what FilasComoSeLeyeron compares with the table later,
    // so they have to be taken after the last write of the save.
    FEstadoLeido = estado ? std::move(*estado) : Usentencias::EstadoGuardado(q, d);
    FOrigenesLeidos = Usentencias::SinVacios(Usentencias::OrigenesSabidos(FGuardadas, FHuellas));
}

// Tells whether the stored rows still hold what was recorded at the last load or save. When there
// is nothing to compare (lines never recorded, no recorded state, or no state found now) the
// answer is true. Otherwise both the state and the non-empty origins have to match.
bool TSalidaAlmacen::FilasComoSeLeyeron(db::Query& q) const {
    if (!FLineasConocidas || FEstadoLeido.empty()) return true;
    const Usentencias::TLineasDocumento d{true, FTipo, FSerie->GetCodigo(), FNumero};
    const std::string ahora = Usentencias::EstadoGuardado(q, d);
    if (ahora.empty()) return true;
    return ahora == FEstadoLeido && Usentencias::SinVacios(Usentencias::OrigenesGuardados(q, d)) == FOrigenesLeidos;
}

// Compares the lines in memory with the stored ones by article, quantity, served quantity and
// served state. A line edited in memory therefore gives false just as a row changed in the table
// does. Lines that were never recorded give true without a query.
bool TSalidaAlmacen::LineasAlDia(db::Query& q) const {
    if (!FLineasConocidas) return true;
    Preparar(q, {"SELECT NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA, CANT_SERVIDA, SERVIDO FROM LINEASALIDA WHERE "
                 "TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_"});
    q.ParamByName("TIPO_").SetInteger(FTipo);
    q.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    q.ParamByName("NUMERO_").SetInteger(FNumero);
    struct Fila {
        std::string articulo;
        double cantidad, servida;
        int32_t servido;
    };
    std::map<int32_t, Fila> filas;
    for (q.Open(); !q.Eof(); q.Next()) {
        // The quantity as the kind's load reads it.
        const double cantidad = q.FieldByName("CANTIDAD").AsFloat(), pedida = q.FieldByName("CANT_PEDIDA").AsFloat();
        const double servida = q.FieldByName("CANT_SERVIDA").AsFloat();
        // An order row with CANTIDAD 4 and CANT_PEDIDA 10 counts as 10, and a delivery note row
        // with CANTIDAD 5 and CANT_SERVIDA 3 counts as 3. A zero in those columns falls back to
        // CANTIDAD.
        const double leida = FTipo == TipoPedido && pedida > 0    ? pedida
                             : FTipo == TipoAlbaran && servida > 0 ? servida
                                                                   : cantidad;
        filas[q.FieldByName("NUM_LIN").AsInteger()] = {q.FieldByName("ARTICULO_").AsString(), leida, servida,
                                                       q.FieldByName("SERVIDO").AsInteger()};
    }
    q.Close();
    // Catches rows added in the table, which the loop over the lines would not notice.
    if (filas.size() != FLineas.size()) return false;
    for (const auto& l : FLineas) {
        const auto g = FGuardadas.find(l.get());
        // A line added since the last load or save has no recorded row, so the document is not up
        // to date.
        if (g == FGuardadas.end()) return false;
        const auto f = filas.find(g->second);
        // The row is found by its recorded number, not by the line's position. Quantities are
        // floating point, so a difference of up to 1e-9 counts as equal; article and served state
        // have to match exactly.
        if (f == filas.end() || f->second.articulo != l->GetArticulo().GetCodigo() ||
            std::abs(f->second.cantidad - l->GetCantidad()) > 1e-9 ||
            std::abs(f->second.servida - l->GetCantServida()) > 1e-9 || f->second.servido != l->GetServido())
            return false;
    }
    return true;
}

std::string TSalidaAlmacen::Titulo() {
    char texto[64];
    std::snprintf(texto, sizeof texto, "Albarán de Venta : %04d/%07d", FSerie->GetCodigo(), FNumero);
    return texto;
}

// Takes ownership of the line and makes this document its outgoing one. The returned reference
// stays good while the line is in the document, even if the list grows, because the list holds
// pointers.
TLineaAlmacen& TSalidaAlmacen::AgregarLinea(std::unique_ptr<TLineaAlmacen> linea) {
    linea->DocumentoSalida = this;
    linea->DocumentoEntrada = nullptr;
    // The record is keyed by address, and a new line may get the address of one already freed.
    // Without this it could pass for a stored row.
    FGuardadas.erase(linea.get());
    FLineas.push_back(std::move(linea));
    return *FLineas.back();
}

// `indice` counts from 0. The links and the record are dealt with first because they need the
// line's address, which is gone after the erase.
void TSalidaAlmacen::EliminarLinea(int indice) {
    for (TEnlacePendiente& e : FEnlacesPendientes)
        if (e.linea == FLineas.at(static_cast<size_t>(indice)).get()) e.linea = nullptr;
    // at() raises for an index outside the list, including a negative one, which the cast turns
    // into a huge value. The erase below is therefore reached with a valid index only.
    FGuardadas.erase(FLineas.at(static_cast<size_t>(indice)).get());
    FLineas.erase(FLineas.begin() + indice);
}

TAnticipoVenta& TSalidaAlmacen::AgregarAnticipo(std::unique_ptr<TAnticipoVenta> anticipo) {
    FAnticipos.push_back(std::move(anticipo));
    return *FAnticipos.back();
}

TAnticipoVenta& TSalidaAlmacen::AgregarAnticipoReferenciado(std::unique_ptr<TAnticipoVenta> anticipo) {
    FAnticiposReferenciados.push_back(std::move(anticipo));
    return *FAnticiposReferenciados.back();
}

void TSalidaAlmacen::LiberarAnticipos() { FAnticipos.clear(); }
void TSalidaAlmacen::LiberarAnticiposReferenciados() { FAnticiposReferenciados.clear(); }

// Copies the header and makes new copies of the lines. Advances, pending links and the record of
// stored rows are not taken over. Type, series and number are, so the copy names the same stored
// document until it is given another number.
TSalidaAlmacen& TSalidaAlmacen::Asignar(const TSalidaAlmacen& o) {
    // Without this, copying a document onto itself would clear its lines and then find none to
    // copy.
    if (&o == this) return *this;
    FAlmacen->Asignar(*o.FAlmacen);
    FCliente->Asignar(*o.FCliente);
    FSerie->Asignar(*o.FSerie);
    FIvaPortes->Asignar(*o.FIvaPortes);
    FVendedor->Asignar(*o.FVendedor);

    for (int i = 0; i < 3; ++i) {
        FBases[i] = o.FBases[i];
        FIvas[i] = o.FIvas[i];
        FRecargos[i] = o.FRecargos[i];
    }
    FBaseExenta = o.FBaseExenta;
    FCodVendedor = o.FCodVendedor;
    FTotalBase = o.FTotalBase;
    FTotalIva = o.FTotalIva;
    FTotalRecargo = o.FTotalRecargo;
    FFecha = o.FFecha;
    FImporteDto = o.FImporteDto;
    FImporteRecFinanciero = o.FImporteRecFinanciero;
    FTotal = o.FTotal;
    FNomCli = o.FNomCli;
    FNumBultos = o.FNumBultos;
    FTipo = o.FTipo;
    FNumero = o.FNumero;
    FNumLineas = o.FNumLineas;
    FPorDto = o.FPorDto;
    FPorRecFinanciero = o.FPorRecFinanciero;
    FPortes = o.FPortes;
    FIvaPortesImporte = o.FIvaPortesImporte;
    FRecPortes = o.FRecPortes;
    FReferencia = o.FReferencia;
    FSubtotal = o.FSubtotal;
    FFacturado = o.FFacturado;
    FFinalizado = o.FFinalizado;
    FStock = o.FStock;
    FCobrado = o.FCobrado;
    FOnCambio = o.FOnCambio;

    LimpiarLineas();
    for (const auto& l : o.FLineas) {
        auto copia = std::make_unique<TLineaAlmacen>();
        copia->Asignar(*l);
        // Points the copied line at this document instead of the one it was copied from.
        AgregarLinea(std::move(copia));
    }

    FFormaPago->Asignar(*o.FFormaPago);
    FObservaciones = o.FObservaciones;
    FImpRetencion = o.FImpRetencion;
    FPorRetencion = o.FPorRetencion;
    FTotalTasas = o.FTotalTasas;
    FTotalIvaTasas = o.FTotalIvaTasas;
    FTotalRecargoTasas = o.FTotalRecargoTasas;
    return *this;
}

// Looks for the first unused number from the series counter up. If the start is 5 and numbers 5, 6
// and 8 are stored, the gap is 7. The counters are read from FSerie as it stands, so the series
// has to be loaded before the call.
rtl::Variant TSalidaAlmacen::PrimerNumeroLibre(db::Query& q) {
    int64_t inicio = 1;
    switch (FTipo) {
        case 8: inicio = FSerie->GetContador("SIGPRESUPUESTOVENTA"); break;
        case 9: inicio = FSerie->GetContador("SIGPEDIDOVENTA"); break;
        case 10:
            // The larger of the two wins: a next number of 12 with an initial number of 1000
            // starts the search at 1000.
            inicio = std::max(FSerie->GetContador("SIGALBARANVENTA"), FSerie->GetContador("INIALBARANVENTA"));
            break;
        case 20: inicio = FSerie->GetContador("SIGPARTETRANSFERENCIA"); break;
        case 21: inicio = FSerie->GetContador("SIGPARTEINVENTARIO"); break;
        case 22: inicio = FSerie->GetContador("SIGPARTEFABRICACION"); break;
        default: break;
    }
    Preparar(q, {"SELECT numerosalida_ FROM salidaalmacen WHERE tipo_=:tipo_ AND serie_=:serie_ AND "
                 "numerosalida_ >= :salidaIni ORDER BY numerosalida_ ASC;"});
    q.ParamByName("tipo_").SetInteger(FTipo);
    q.ParamByName("serie_").SetInteger(FSerie->GetCodigo());
    q.ParamByName("salidaIni").SetInteger(inicio);
    const int64_t candidato = Usentencias::PrimerHueco(q, inicio);
    // The number is set on the document as well as returned, so from here on its statements use
    // the new key.
    FNumero = static_cast<int32_t>(candidato);
    return rtl::Variant(candidato);
}

int32_t TSalidaAlmacen::EstadoServido() const {
    std::vector<int32_t> v;
    for (const auto& l : FLineas) v.push_back(l->GetServido());
    return EstadoTodos(v);
}

int32_t TSalidaAlmacen::EstadoPedido() const {
    std::vector<int32_t> v;
    for (const auto& l : FLineas) v.push_back(l->GetPedido());
    return EstadoTodos(v);
}

int32_t TSalidaAlmacen::EstadoComprado() const {
    if (FLineas.empty()) return 2;
    bool todos0 = true, todos2 = true, alguno1 = false;
    for (const auto& l : FLineas) {
        todos0 = todos0 && l->GetComprado() == 0;
        todos2 = todos2 && l->GetComprado() == 2;
        alguno1 = alguno1 || l->GetComprado() == 1;
    }
    if (todos2) return 2;
    if (alguno1 && !todos0) return 1;
    return 0;
}

// Takes no value: it writes the flag held in FEnviadoEmail, which has to be set before the call.
int TSalidaAlmacen::SetEnviadoEmail(db::Statement& s) {
    Preparar(s, {"UPDATE SALIDAALMACEN SET ENVIADO_EMAIL=:ENVIADO_EMAIL WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND "
                 "NUMEROSALIDA_=:NUMEROSALIDA_"});
    s.ParamByName("TIPO_").SetInteger(FTipo);
    s.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    s.ParamByName("NUMEROSALIDA_").SetInteger(FNumero);
    s.ParamByName("ENVIADO_EMAIL").SetString(FEnviadoEmail ? "S" : "N");
    return Ejecutar(s);
}

// ---------------------------------------------------------------- lines

int TSalidaAlmacen::GuardarLineas(db::Statement& s) {
    // The lines of a document whose header was just inserted: the Intrastat,
    // e-invoice and property-value rows its key may still hold (left by an
    // earlier document of that number, deleted by a program that left them)
    // go once for the whole document, instead of one line number at a time
    // before each line's own rows are written; a stale lot would otherwise
    // refuse the line's own or be read back as the lot of a line without one.
    for (const char* tabla : {"DELETE FROM INTST_DECLARACION WHERE ES = 'S' AND NUMERO_ = :NUMERO_ AND SERIE_ = "
                              ":SERIE_ AND TIPO_ = :TIPO_",
                              "DELETE FROM FACE_AMP_LIN_FAC WHERE NUMERO_ = :NUMERO_ AND SERIE_ = :SERIE_ AND TIPO_ = "
                              ":TIPO_",
                              "DELETE FROM VAL_PROP_LIN_SAL WHERE NUMERO_ = :NUMERO_ AND SERIE_ = :SERIE_ AND TIPO_ = "
                              ":TIPO_"}) {
        Preparar(s, {tabla});
        s.ParamByName("NUMERO_").SetInteger(FNumero);
        s.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
        s.ParamByName("TIPO_").SetInteger(FTipo);
        Ejecutar(s);
    }
    // The header was inserted just now, and every row hanging from its key
    // went above: what its rows hold is what the header's and the lines'
    // inserts gave back, when each of them did.
    std::optional<std::string> cabecera = std::exchange(FCabeceraEscrita, std::nullopt);
    std::vector<Usentencias::TLineaEscrita> escritas;
    for (size_t i = 0; i < FLineas.size(); ++i) {
        TLineaAlmacen& l = *FLineas[i];
        // Rows are numbered from 0 by position in the list, whatever number the line had before.
        // The line also takes the document's warehouse.
        l.SetNumLin(static_cast<int32_t>(i));
        l.GetAlmacen().Asignar(*FAlmacen);
        if (l.DocumentoSalida != this) {
            l.Insertar(s);
        } else {
            // The rows above were cleared under this document's key, so only a line that belongs
            // to it is inserted as into an emptied document. The guard lasts for this one insert.
            TLineaAlmacen::TDocumentoVaciado vaciado(l);
            l.Insertar(s);
        }
        escritas.push_back(l.TomarFilasEscritas());
        // One line that gives back no record is enough to drop the header's too.
        // MarcarLineasGuardadas then reads the state from the table instead of having it put
        // together from the inserts.
        if (escritas.back().linea.empty()) cabecera.reset();
    }
    // The lines' origins are the links written for them, not read back from
    // the reference rows.
    Usentencias::TOrigenesFilas origenes;
    const Usentencias::TLineasDocumento documento{true, FTipo, FSerie->GetCodigo(), FNumero};
    for (size_t i = 0; i < FLineas.size(); ++i) {
        auto o = FLineas[i]->OrigenesEscritos(documento, static_cast<int32_t>(i));
        if (!o.empty()) origenes[static_cast<int32_t>(i)] = std::move(o);
    }
    MarcarLineasGuardadas(s, true, &origenes,
                          cabecera ? std::optional<std::string>(Usentencias::EstadoEscrito(*cabecera, escritas))
                                   : std::nullopt);
    return static_cast<int>(FLineas.size());
}

// Settles the links noted while the document was being edited. A link whose line is still here is
// stored under that line's index, so the lines must already have their final positions. A link
// whose line was removed gives its quantity back to the source order or quote. The list is empty
// afterwards.
void TSalidaAlmacen::GuardarEnlacesPendientes(db::Statement& s) {
    if (FEnlacesPendientes.empty()) return;
    const Usentencias::TLineasDocumento documento{true, FTipo, FSerie->GetCodigo(), FNumero};
    std::vector<Usentencias::TServidoLinea> quitados;
    for (const TEnlacePendiente& e : FEnlacesPendientes) {
        // Compares addresses without following them. `origen` holds, in order, the ES mark, type,
        // series, number and line of the source row.
        const auto it = std::find_if(FLineas.begin(), FLineas.end(), [&](const auto& l) { return l.get() == e.linea; });
        if (e.linea && it != FLineas.end()) {
            Usentencias::InsertarEnlace(s, documento, static_cast<int32_t>(it - FLineas.begin()), e.origen);
        } else if (std::get<0>(e.origen) == "S" && std::get<1>(e.origen) == TipoPedido) {
            // These removed lines have no row in this document, so each gets a negative number of
            // its own, -1, -2 and so on, which cannot clash with a position counted from 0.
            quitados.push_back({-1 - static_cast<int32_t>(quitados.size()), std::get<2>(e.origen),
                                std::get<3>(e.origen), std::get<4>(e.origen), e.cantidad});
        } else if (std::get<0>(e.origen) == "S" && std::get<1>(e.origen) == TipoPresupuesto) {
            // A quote line ordered into an order line removed before the
            // save: what it counted as ordered goes back, its state follows.
            for (const char* sql : {"UPDATE LINEASALIDA SET CANT_PEDIDA=CANT_PEDIDA-:CANTIDAD",
                                    "UPDATE LINEASALIDA SET PEDIDO=CASE WHEN CANT_PEDIDA>=CANTIDAD THEN 1 WHEN "
                                    "CANT_PEDIDA>0 THEN 2 ELSE 0 END"}) {
                // The quantity goes down first so that the state is worked out from what is left.
                // With CANTIDAD 10 and CANT_PEDIDA 10, giving back 4 leaves 6 and state 2; giving
                // back 10 leaves 0 and state 0.
                Preparar(s, {sql, "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN"});
                // Only the first statement has this parameter; in the second, CANTIDAD is just a
                // column.
                if (s.HasParam("CANTIDAD")) s.ParamByName("CANTIDAD").SetFloat(e.cantidad);
                s.ParamByName("TIPO_").SetInteger(TipoPresupuesto);
                s.ParamByName("SERIE_").SetInteger(std::get<2>(e.origen));
                s.ParamByName("NUMERO_").SetInteger(std::get<3>(e.origen));
                s.ParamByName("NUM_LIN").SetInteger(std::get<4>(e.origen));
                Ejecutar(s);
            }
        }
    }
    FEnlacesPendientes.clear();
    // Order lines are gathered in the loop and adjusted together in one call, unlike quote lines,
    // which are updated one at a time.
    if (!quitados.empty()) Usentencias::AjustarServido(s, true, quitados, {});
}

// Maps each stored row number to the line that came from it. Before any record exists the line's
// own number is used. Once there is one, a line without an entry is new and left out. If two lines
// share a number, the first keeps it.
std::map<int32_t, TLineaAlmacen*> TSalidaAlmacen::LineasPorFilaGuardada() const {
    std::map<int32_t, TLineaAlmacen*> filas;
    for (const auto& l : FLineas) {
        if (!FLineasConocidas) {
            filas.emplace(l->GetNumLin(), l.get());
            continue;
        }
        const auto it = FGuardadas.find(l.get());
        if (it != FGuardadas.end()) filas.emplace(it->second, l.get());
    }
    return filas;
}

int TSalidaAlmacen::EliminarLineasBorradas(db::Statement& s) {
    // The rows kept are those the lines were loaded from or last stored
    // under. Once the others are gone with their references, the kept rows
    // are moved to their new positions before every line is written.
    const Usentencias::TLineasDocumento documento{true, FTipo, FSerie->GetCodigo(), FNumero};
    // Holds the stored row of each line in its new order, with -1 for a line not stored yet. If
    // rows 0, 1, 2 were loaded, the middle line was removed and a new one added, this is 0, 2, -1:
    // row 1 is deleted, row 2 moves to position 1 and the new line is inserted as 2.
    std::vector<int32_t> numeros;
    for (const auto& l : FLineas) {
        if (!FLineasConocidas) {
            numeros.push_back(l->GetNumLin());
            continue;
        }
        auto it = FGuardadas.find(l.get());
        numeros.push_back(it == FGuardadas.end() ? -1 : it->second);
    }
    std::vector<int32_t> conservar;
    for (int32_t n : numeros)
        if (n >= 0) conservar.push_back(n);
    // Both deletes come before the renumbering, which could otherwise move a kept row onto a
    // number that a removed one still holds.
    Usentencias::BorrarReferenciasAusentes(s, documento, conservar);
    Usentencias::BorrarLineasAusentes(s, documento, conservar);
    const std::vector<bool> guardadas = Usentencias::OrdenarLineas(s, documento, numeros);

    db::Query q(s.GetDatabase(), s.GetTransaction());
    for (size_t i = 0; i < FLineas.size(); ++i) {
        TLineaAlmacen& l = *FLineas[i];
        l.SetNumLin(static_cast<int32_t>(i));
        l.GetAlmacen().Asignar(*FAlmacen);
        // A line is updated only when its row was kept and is still found under the new number.
        // Otherwise it is inserted, so a row that has disappeared from the table is written again.
        if (guardadas[i] && l.Existe(q)) l.Actualizar(s);
        else l.Insertar(s);
        // Rows kept from before hang from these lines too: the record is
        // read below.
        l.TomarFilasEscritas();
    }
    // Runs once the lines have their positions, which the links are stored under, and before the
    // record is taken, so that the record includes the new links.
    GuardarEnlacesPendientes(s);
    MarcarLineasGuardadas(s, true);
    return static_cast<int>(FLineas.size());
}

int TSalidaAlmacen::EliminarLineas(db::Statement& s) {
    // The rows hanging from the lines (lot and variant values, Intrastat,
    // e-invoice data) go with them: left behind, the next document stored
    // under this number would meet them.
    int filas = 0;
    for (const char* sql : {"DELETE FROM INTST_DECLARACION WHERE ES = 'S' AND NUMERO_ = :NUMERO_ AND SERIE_ = "
                            ":SERIE_ AND TIPO_ = :TIPO_",
                            "DELETE FROM VAL_PROP_LIN_SAL WHERE NUMERO_ = :NUMERO_ AND SERIE_ = :SERIE_ AND TIPO_ = "
                            ":TIPO_",
                            "DELETE FROM FACE_AMP_LIN_FAC WHERE NUMERO_ = :NUMERO_ AND SERIE_ = :SERIE_ AND TIPO_ = "
                            ":TIPO_",
                            "DELETE FROM LINEASALIDA WHERE NUMERO_ = :NUMERO_ AND SERIE_ = :SERIE_ AND TIPO_ = "
                            ":TIPO_"}) {
        Preparar(s, {sql});
        s.ParamByName("NUMERO_").SetInteger(FNumero);
        s.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
        s.ParamByName("TIPO_").SetInteger(FTipo);
        // Each pass replaces the count, so the result is the number of LINEASALIDA rows deleted,
        // that statement being the last.
        filas = Ejecutar(s);
    }
    return filas;
}

// ---------------------------------------------------------------- advance payments

void TSalidaAlmacen::CargarAnticipos(db::Query& q) {
    // Both lists are rebuilt from the tables, so advances added in memory and not saved are lost,
    // and references to earlier ones no longer hold.
    LiberarAnticipos();
    LiberarAnticiposReferenciados();
    // A query of its own for each advance's movements, because `q` is still open on the list of
    // advances.
    db::Query movimientos(q.GetDatabase(), q.GetTransaction());

    // Reads the document's own advances. The NULL columns carry the names that the second query
    // takes from REFERENCIASVTO, so both result sets offer the same ones.
    Preparar(q, {"SELECT V.*, C.*, M.CONCEPTO_ AS CON_CARTERA, ",
                 "CAST (NULL AS INTEGER) AS TIPO_REF, CAST (NULL AS INTEGER) AS SERIE_REF, CAST (NULL AS INTEGER) AS "
                 "NUMDOC_REF, CAST (NULL AS INTEGER) AS FACTURA_REF, CAST (NULL AS DOUBLE PRECISION) AS IMPORTE_REF, "
                 "M.VENDEDOR_ as MOV_VENDEDOR_",
                 // C.VENCIMIENTO_ + 0: the document's own rows of VTOANTICOBRO
                 // are read first and their due dates by key, never every due
                 // date with a look-up of its VTOANTICOBRO row
                 "FROM VENCIMIENTO V ", "JOIN VTOANTICOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_ + 0",
                 "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1",
                 "WHERE C.TIPO_=:TIPO_ AND C.SERIE_=:SERIE_ AND C.NUMEROSALIDA_=:NUMEROSALIDA_",
                 "ORDER BY C.NUMERO ASC;"});
    q.ParamByName("TIPO_").SetInteger(FTipo);
    q.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    q.ParamByName("NUMEROSALIDA_").SetInteger(FNumero);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TAnticipoVenta& a = AgregarAnticipo(TAnticipoVenta::Crear());
        a.LeerDeDataSet(q);
        // The outer join leaves this null when the due date has no movement numbered above 1; the
        // concept then stays as LeerDeDataSet left it.
        if (!q.FieldByName("CON_CARTERA").IsNull()) a.SetConceptoCartera(q.FieldByName("CON_CARTERA").AsInteger());
        a.CargarMovimientos(movimientos);
        a.SetDocumento(this);
    }
    q.Close();

    // REFERENCIASVTO links the document that owns an advance (TIPODOC_, SERIE_, NUMERODOC_) to the
    // one that uses it (the _REF columns). A delivery note looks for the advances used in it; the
    // other kinds look for the uses made of their own.
    const bool albaran = FTipo == TipoAlbaran;
    // The document's own rows of REFERENCIASVTO are read first and their due
    // dates by key: outer joins keep that order whatever the server guesses
    // of the tables' sizes (a plan made while they were nearly empty read
    // every due date for each document), and "VA ... IS NOT NULL" keeps the
    // rows of the inner joins this stands for.
    Preparar(q, {"SELECT R.*,V.*, VA.*, M.CONCEPTO_ AS CON_CARTERA, M.VENDEDOR_ AS MOV_VENDEDOR_ FROM REFERENCIASVTO R ",
                 "LEFT OUTER JOIN VENCIMIENTO V ON R.VENCIMIENTO_=V.VENCIMIENTO_",
                 "LEFT OUTER JOIN VTOANTICOBRO VA ON V.VENCIMIENTO_=VA.VENCIMIENTO_ ",
                 "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=R.VENCIMIENTO_ AND M.NUMERO>1",
                 albaran ? "WHERE R.TIPO_REF=:TIPO_REF AND R.SERIE_REF=:SERIE_REF AND R.NUMDOC_REF=:NUMDOC_REF AND ES='S'"
                         : "WHERE R.TIPODOC_=:TIPODOC_ AND R.SERIE_=:SERIE_ AND R.NUMERODOC_=:NUMERODOC_ AND ES='S'",
                 "AND VA.VENCIMIENTO_ IS NOT NULL"});
    q.ParamByName(albaran ? "TIPO_REF" : "TIPODOC_").SetInteger(FTipo);
    q.ParamByName(albaran ? "SERIE_REF" : "SERIE_").SetInteger(FSerie->GetCodigo());
    q.ParamByName(albaran ? "NUMDOC_REF" : "NUMERODOC_").SetInteger(FNumero);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TAnticipoVenta& a = AgregarAnticipoReferenciado(TAnticipoVenta::Crear());
        a.LeerDeDataSet(q);
        if (!q.FieldByName("CON_CARTERA").IsNull()) a.SetConceptoCartera(q.FieldByName("CON_CARTERA").AsInteger());
        // The owner is built from its key, plus the customer's code when the query has that
        // column, and is not loaded from the table. The advance takes ownership of it.
        auto propietario = std::make_unique<TSalidaAlmacen>();
        propietario->SetTipo(q.FieldByName("TIPO_").AsInteger());
        propietario->GetSerie().SetCodigo(q.FieldByName("SERIE_").AsInteger());
        propietario->SetNumero(q.FieldByName("NUMEROSALIDA_").AsInteger());
        if (db::Field* cliente = q.FindField("CLIENTE_")) propietario->GetCliente().SetCodigo(cliente->AsInteger());
        a.SetDocumento(nullptr, std::move(propietario));
        // These fields are what GuardarReferenciasAnticipos needs to write the same row again
        // after a save has deleted it.
        a.TipoRef = q.FieldByName("TIPO_REF").AsInteger();
        a.SerieRef = q.FieldByName("SERIE_REF").AsInteger();
        a.NumDocRef = q.FieldByName("NUMDOC_REF").AsInteger();
        a.ImporteRef = q.FieldByName("IMPORTE_REF").AsFloat();
        a.FacturaRef = q.FieldByName("FACTURA_REF").AsInteger();
        a.CargarMovimientos(movimientos);
    }
    q.Close();
}

int TSalidaAlmacen::EliminarAnticipos(db::Statement& s) {
    // The document's advances are found first and their due dates deleted by
    // key: a delete whose condition is an IN subquery tests every due date
    // of the table, and a document is saved once per imported order.
    std::vector<int32_t> vencimientos;
    {
        // The keys are gathered inside a block, so the query is gone before the deletes begin.
        db::Query q(s.GetDatabase(), s.GetTransaction());
        q.SQL().Add("SELECT C.VENCIMIENTO_ FROM VTOANTICOBRO C "
                    "WHERE C.TIPO_=:TIPO_ AND C.SERIE_=:SERIE_ AND C.NUMEROSALIDA_=:NUMEROSALIDA_");
        q.ParamByName("TIPO_").SetInteger(FTipo);
        q.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
        q.ParamByName("NUMEROSALIDA_").SetInteger(FNumero);
        for (q.Open(); !q.Eof(); q.Next()) vencimientos.push_back(q.Fields(0).AsInteger());
    }
    // Each due date goes with every row hanging from it (its uses, its
    // movements, its VTOANTICOBRO row): a save stores the advances again
    // under the same keys, and a deleted document leaves none of them.
    int filas = 0;
    for (int32_t vencimiento : vencimientos) {
        for (const char* sql : {"DELETE FROM REFERENCIASVTO WHERE VENCIMIENTO_=:VENCIMIENTO_",
                                "DELETE FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=:VENCIMIENTO_",
                                "DELETE FROM VTOANTICOBRO WHERE VENCIMIENTO_=:VENCIMIENTO_"}) {
            Preparar(s, {sql});
            s.ParamByName("VENCIMIENTO_").SetInteger(vencimiento);
            Ejecutar(s);
        }
        // The due date goes last because the rows deleted above refer to it by this key. Only this
        // delete adds to the count; the rows hanging from it do not.
        Preparar(s, {"DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_=:VENCIMIENTO_"});
        s.ParamByName("VENCIMIENTO_").SetInteger(vencimiento);
        filas += Ejecutar(s);
    }
    return filas + EliminarReferenciasAnticipos(s);
}

int TSalidaAlmacen::EliminarReferenciasAnticipos(db::Statement& s) {
    // The rows that use an advance in this document and those of its own
    // advances used elsewhere, in one pass over the table (nothing indexes
    // these columns, and a document is saved once per imported order).
    Preparar(s, {"DELETE FROM REFERENCIASVTO WHERE ES='S' AND ",
                 "((TIPO_REF=:TIPO AND SERIE_REF=:SERIE AND NUMDOC_REF=:DOC) OR ",
                 "(TIPODOC_=:TIPO AND SERIE_=:SERIE AND NUMERODOC_=:DOC))"});
    // Each name stands in both halves of the condition and is set once.
    s.ParamByName("TIPO").SetInteger(FTipo);
    s.ParamByName("DOC").SetInteger(FNumero);
    s.ParamByName("SERIE").SetInteger(FSerie->GetCodigo());
    return Ejecutar(s);
}

// Writes in three passes: the advances, the references to them, then the collection movements. The
// document needs its number by now, since it goes into the texts and keys. For a stored document
// EliminarAnticipos comes first, because everything here is inserted, not updated.
void TSalidaAlmacen::GuardarAnticipos(db::Statement& s) {
    for (const auto& a : FAnticipos) {
        // An advance with no document, or with one not numbered yet, is taken as this document's.
        // One that belongs to another numbered document keeps it, and its text names that one.
        if (!a->GetDocumento() || a->GetDocumento()->GetNumero() == 0) a->SetDocumento(this);
        const TSalidaAlmacen& d = *a->GetDocumento();
        char numero[32];
        std::snprintf(numero, sizeof numero, "%04d/%07d", d.GetSerie().GetCodigo(), d.GetNumero());
        // An order of series 3 and number 125 gives "Anticipo Pedido 0003/0000125". Kinds other
        // than order and delivery note get the number without a word before it.
        const std::string clase = d.GetTipo() == TipoPedido ? "Pedido " : d.GetTipo() == TipoAlbaran ? "Albarán " : "";
        a->SetTexto("Anticipo " + clase + numero);
        a->Insertar(s);
    }
    GuardarReferenciasAnticipos(s);
    db::Query q(s.GetDatabase(), s.GetTransaction());
    for (const auto& a : FAnticipos) a->InsertarMovimientoCobro(s, q);
}

int TSalidaAlmacen::GuardarReferenciasAnticipos(db::Statement& s) {
    int filas = 0;
    for (const auto& a : FAnticiposReferenciados) {
        // A reference with amount 0 uses nothing of the advance and gets no row. Setting the
        // amount to 0 therefore drops the use at the next save, once the old rows are deleted.
        if (a->ImporteRef == 0) continue;
        int32_t tipo = 0, serie = 0, numero = 0;
        // The owner's key comes from the attached document, or from the advance itself when it has
        // none.
        if (const TSalidaAlmacen* d = a->GetDocumento()) {
            tipo = d->GetTipo();
            serie = d->GetSerie().GetCodigo();
            numero = d->GetNumero();
        } else {
            a->DocumentoAlternativo(tipo, serie, numero);
        }
        Preparar(s, {"INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, ", "NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, ",
                     "FACTURA_REF, IMPORTE_REF, ES) ", "VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, ",
                     ":TIPO_REF, :SERIE_REF, :NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, 'S')"});
        s.ParamByName("VENCIMIENTO_").SetInteger(a->GetVencimiento());
        s.ParamByName("SERIE_").SetInteger(serie);
        s.ParamByName("NUMERODOC_").SetInteger(numero);
        // The first four values name the due date and the owner of the advance; the _REF ones
        // below name the document that uses it.
        s.ParamByName("TIPODOC_").SetInteger(tipo);
        s.ParamByName("TIPO_REF").SetInteger(a->TipoRef);
        s.ParamByName("SERIE_REF").SetInteger(a->SerieRef);
        s.ParamByName("NUMDOC_REF").SetInteger(a->NumDocRef);
        // Zero or less means no invoice and is stored as null.
        if (a->FacturaRef > 0) s.ParamByName("FACTURA_REF").SetInteger(a->FacturaRef);
        else s.ParamByName("FACTURA_REF").SetNull();
        s.ParamByName("IMPORTE_REF").SetFloat(a->ImporteRef);
        filas += Ejecutar(s);
    }
    return filas;
}
