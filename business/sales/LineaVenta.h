#pragma once
// One line of a sales document and the base of every other document line.
// A point-of-sale line (ticket, point-of-sale invoice) is a TLineaVenta; the
// line of a quote, order, delivery note or purchase document derives from
// it (TLineaAlmacen).
//
// The line embeds its article as a whole object (with the variant chosen in
// the article's variant set) and creates for it its own subfamily, family,
// unit, VAT and supplier objects, which it frees with itself. It owns its
// menu, composite article and promotion when it has them; the documents and
// the voided line are references only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/DateTime.h"

class TArticulo;
class TSubFamilia;
class TFamilia;
class TMagnitud;
class TIva;
class TProveedor;
class TMenuTPV;
class TKit;
class TOferta;
class TVendedor;
class TDocumento;
class TDocumentoVenta;
class TBono;
namespace db {
class Statement;
class Query;
}

// The five point-of-sale line tables a line stores itself into: a stored
// ticket's, a point-of-sale invoice's, a ticket's under a temporary number,
// a parked ticket's and a reserved ticket's. Only these: the table name is
// never taken from outside.
enum class TTablaLineasTPV { LineaVenta, LineaFactura, Temporal, Aparcado, Reservado };

class TLineaVenta {
public:
    TLineaVenta();
    virtual ~TLineaVenta();
    TLineaVenta(const TLineaVenta&) = delete;
    TLineaVenta& operator=(const TLineaVenta&) = delete;

    // Makes this line a copy of `origen` (the article, menu, composite and
    // offer as new objects of the same kind; the documents and the voided
    // line as the same references). The rebate fields and the offers-pass
    // marker stay this line's own.
    TLineaVenta& Asignar(const TLineaVenta& origen);

    // The point-of-sale amounts: base after the per-unit discount, VAT and
    // surcharge by the document's customer. Nothing is rounded. A line
    // without an article code changes nothing; a line without a document
    // leaves its taxes at 0 and its total as it was.
    virtual void CalcularImportes();
    // Comision := Base x PorComi / 100, stored and returned.
    double CalcularComision();

    // Stores the line into a point-of-sale line table of its document: its
    // row, the property values of its selected variant (inserting the
    // variant first when it is new), one row per component of its menu and
    // one per extra (of the article and of each component), and, for a
    // voucher sold on a new ticket or invoice into its stored-line table,
    // one customer voucher per unit begun. Every row takes the document's
    // next stored-line number. The rows the line's own insert affected.
    // Raises rtl::Exception for a line without a document.
    virtual int GuardarEnTabla(db::Statement& statement, TTablaLineasTPV tabla);
    // The menu-component rows (with their values and extras); the rows the
    // last statement affected, 0 without a menu.
    int GuardarLineasMenu(db::Statement& statement, TTablaLineasTPV tabla);
    // The extra rows of `articulo` (the line's or a component's), pointing
    // at the row `numLinRef`, with the course name `grupo`.
    int GuardarExtras(db::Statement& statement, TTablaLineasTPV tabla, const TArticulo& articulo, int32_t numLinRef,
                      const std::string& grupo);
    // Issues one customer voucher of the line's voucher for the document's
    // customer, expiring after the voucher's days of validity (none below
    // one day); what the voucher's insert returns.
    int RegistrarBono(db::Statement& statement);
    // Writes the rebate fields back to the line's own stored row (the
    // document's series and number and the line's stored number); the rows
    // affected.
    int ActualizarRapel(db::Statement& statement);
    // Sends the line to a kitchen monitor as rows of the parked ticket's
    // kitchen order (LINEACOMANDA, with the variants' values in
    // VAL_PROP_LINEACOMANDA): the line's own row with the units not yet
    // sent, or the dishes of its menu that go to that monitor and are not
    // printed yet, and the extras of each, which share the id of the row
    // they belong to. The rows the line's (or the last dish's) insert
    // affected.
    virtual int InsertarLineaComanda(db::Statement& statement, const std::string& codMon, int32_t idEnvio);
    int InsertarMenuComanda(db::Statement& statement, const std::string& codMon, int32_t idEnvio);
    int InsertarExtrasComanda(db::Statement& statement, const std::string& codMon, int32_t idEnvio,
                              const TArticulo& articulo, int32_t numLin, const std::string& grupo, int32_t idLinea);
    // The distinct non-empty comments of the sold lines of the article's
    // family (of every line without a family), sorted; opens the query and
    // answers its rows.
    virtual int CargarComentariosFamilia(db::Query& query);

    // The stored-line number this line's row took in its last store (-1
    // before any).
    int32_t GetNumLinGuardada() const { return FNumLinGuardada; }
    // Set by the loaders: the NUM_LIN of the row the line was read from.
    void SetNumLinGuardada(int32_t v) { FNumLinGuardada = v; }

    // An offer of the promotion kind `tipo` (1 discount, 2 X for Y, 3
    // volume) with the code and promotion code given; null for any other
    // kind.
    static std::unique_ptr<TOferta> CrearOferta(int32_t tipo, int32_t codigo, const std::string& codigoPromocion);

    TArticulo& GetArticulo() { return *FArticulo; }
    const TArticulo& GetArticulo() const { return *FArticulo; }
    TVendedor& GetVendedor() { return *FVendedor; }
    const TVendedor& GetVendedor() const { return *FVendedor; }

    void SetConcepto(const std::string& v) { FConcepto = v; }
    void SetCantidad(double v) { FCantidad = v; }
    void SetPrecio(double v) { FPrecio = v; }
    void SetBase(double v) { FBase = v; }
    void SetComentario(const std::string& v) { FComentario = v; }
    void SetImporteTotal(double v) { FImporteTotal = v; }
    void SetDto(double v) { FDto = v; }
    void SetImpDto(double v) { FImpDto = v; }
    void SetImporteDto(double v) { FImporteDto = v; }
    void SetHora(rtl::TDateTime v) { FHora = v; }
    void SetIva(double v) { FIva = v; }
    void SetImporteIva(double v) { FImporteIva = v; }
    void SetRecargo(double v) { FRecargo = v; }
    void SetImporteRecargo(double v) { FImporteRecargo = v; }
    void SetEnOferta(bool v) { FEnOferta = v; }
    void SetInvitacion(bool v) { FInvitacion = v; }
    void SetBultosLin(int32_t v) { FBultosLin = v; }
    // Also sets the units sent to the kitchen: the quantity, or 0.
    void SetComandaImpresa(bool v);
    void SetUdsComanda(double v) { FUdsComanda = v; }
    void SetNumLin(int32_t v) { FNumLin = v; }
    void SetPorComi(double v) { FPorComi = v; }
    void SetCodBarras(const std::string& v) { FCodBarras = v; }
    void SetCajas(double v) { FCajas = v; }
    void SetRapelGenerado(double v) { FRapelGenerado = v; }
    void SetRapelCodigo(int32_t v) { FRapelCodigo = v; }
    void SetOrdEnviado(uint8_t v) { FOrdEnviado = v; }
    void SetLinAnulada(bool v) { FLinAnulada = v; }
    void SetIdTerminalLin(const std::string& v) { FIdTerminalLin = v; }
    void SetPuntosCanjeados(int32_t v) { FPuntosCanjeados = v; }
    void SetArtCargAuto(bool v) { FArtCargAuto = v; }
    void SetCodTarifa(const std::string& v) { FCodTarifa = v; }

    const std::string& GetConcepto() const { return FConcepto; }
    double GetCantidad() const { return FCantidad; }
    double GetPrecio() const { return FPrecio; }
    double GetBase() const { return FBase; }
    const std::string& GetComentario() const { return FComentario; }
    double GetImporteTotal() const { return FImporteTotal; }
    double GetDto() const { return FDto; }
    double GetImpDto() const { return FImpDto; }
    double GetImporteDto() const { return FImporteDto; }
    rtl::TDateTime GetHora() const { return FHora; }
    double GetIva() const { return FIva; }
    double GetImporteIva() const { return FImporteIva; }
    double GetRecargo() const { return FRecargo; }
    double GetImporteRecargo() const { return FImporteRecargo; }
    bool GetEnOferta() const { return FEnOferta; }
    bool GetInvitacion() const { return FInvitacion; }
    int32_t GetBultosLin() const { return FBultosLin; }
    bool GetComandaImpresa() const { return FComandaImpresa; }
    double GetUdsComanda() const { return FUdsComanda; }
    int32_t GetNumLin() const { return FNumLin; }
    double GetPorComi() const { return FPorComi; }
    double GetComision() const { return Comision; }
    const std::string& GetCodBarras() const { return FCodBarras; }
    double GetCajas() const { return FCajas; }
    double GetRapelGenerado() const { return FRapelGenerado; }
    int32_t GetRapelCodigo() const { return FRapelCodigo; }
    uint8_t GetOrdEnviado() const { return FOrdEnviado; }
    bool GetLinAnulada() const { return FLinAnulada; }
    const std::string& GetIdTerminalLin() const { return FIdTerminalLin; }
    int32_t GetPuntosCanjeados() const { return FPuntosCanjeados; }
    bool GetArtCargAuto() const { return FArtCargAuto; }
    const std::string& GetCodTarifa() const { return FCodTarifa; }

    // Set directly by the documents that load and build lines.
    std::unique_ptr<TMenuTPV> Menu;
    bool ConMenu = false;
    bool ParteDeMenu = false;
    std::unique_ptr<TKit> Compuesto;  // a TCombinado, TPack or TBono
    bool CompuestoCargado = false;
    int32_t SerieTicket = 0;
    int32_t NumTicket = 0;
    bool DesdeTicket = false;
    bool GuardadaAparcado = false;
    TLineaVenta* LineaAnulada = nullptr;  // not owned
    bool ProcesadaOfertas = false;
    int32_t Cita = 0;
    int32_t EstadoArt = 0;
    TDocumentoVenta* Documento = nullptr;  // point-of-sale owner; not owned
    TDocumento* DocumentoAlmacen = nullptr;  // warehouse owner; not owned
    std::unique_ptr<TOferta> Oferta;
    double Comision = 0;  // COMISION / IMPCOMI; see CalcularComision

protected:
    std::unique_ptr<TArticulo> FArticulo;
    std::unique_ptr<TFamilia> FFamiliaSubFamilia;
    std::unique_ptr<TSubFamilia> FSubFamilia;
    std::unique_ptr<TFamilia> FFamilia;
    std::unique_ptr<TMagnitud> FMagnitud;
    std::unique_ptr<TIva> FIvaArticulo;
    std::unique_ptr<TProveedor> FProveedor;
    std::unique_ptr<TVendedor> FVendedor;
    std::string FConcepto;          // CONCEPTO
    double FCantidad = 0;           // CANTIDAD
    double FPrecio = 0;             // PRECIO
    double FBase = 0;               // BASE
    std::string FComentario;        // COMENTARIO
    double FImporteTotal = 0;
    double FDto = 0;                // DTO
    double FImpDto = 0;
    double FImporteDto = 0;         // CUANTIADTO
    rtl::TDateTime FHora = 0;       // HORA
    double FIva = 0;                // IVA
    double FImporteIva = 0;         // CUANTIAIVA
    double FRecargo = 0;
    double FImporteRecargo = 0;     // RECARGO
    bool FEnOferta = false;         // ENOFERTA
    bool FInvitacion = false;       // INVITACION
    int32_t FBultosLin = 0;
    bool FComandaImpresa = false;   // COMANDAIMPRESA
    double FUdsComanda = 0;         // UDS_COMANDA
    int32_t FNumLin = -1;           // NUM_LIN_ART
    double FCajas = 0;              // CAJAS
    double FRapelGenerado = 0;      // RAPEL_GENERADO
    int32_t FRapelCodigo = 0;       // RAPEL_CODIGO
    uint8_t FOrdEnviado = 0;        // ORDENVIADO
    bool FLinAnulada = false;       // LIN_ANULADA
    std::string FIdTerminalLin;     // ID_TERMINAL_LIN
    int32_t FPuntosCanjeados = 0;   // TFIDE_PUNTOS_CANJEADOS
    bool FArtCargAuto = false;      // ARTCARGAUTO
    std::string FCodTarifa;         // CODTARIFA
    double FPorComi = 0;            // PORCOMISION
    std::string FCodBarras;         // CODBARRAS
    int32_t FNumLinGuardada = -1;   // NUM_LIN of the last store

private:
    // The property-value rows of the selected variant of `articulo` for
    // the stored row `numLinFila`.
    void GuardarValoresFila(db::Statement& statement, TTablaLineasTPV tabla, const TArticulo& articulo,
                            int32_t numLinFila);
    // The VAL_PROP_LINEACOMANDA rows of the selected variant of `articulo`.
    void GuardarValoresComanda(db::Statement& statement, const TArticulo& articulo);
};
