#pragma once
// One line of a warehouse document: a sales quote, customer order or
// delivery note (owner TSalidaAlmacen, rows of LINEASALIDA) or a purchase
// quote, order or delivery note (owner TEntradaAlmacen, rows of
// LINEAENTRADA). Exactly one owner is set on a line that is computed,
// stored or loaded; it gives the side and the line key (kind, series,
// number and NUM_LIN).
//
// To the point-of-sale line it adds the warehouse, the served, ordered and
// bought quantities, three more cascaded discounts, withholding, the special
// tax with its VAT and surcharge, boxes, labour data, the e-invoice data of
// the line, an extended text and a picture.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "business/sales/LineaVenta.h"
#include "business/sales/Usentencias.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Picture.h"

class TAlmacen;
class TTasa;
class TSalidaAlmacen;
class TEntradaAlmacen;
class TDesglose;

class TLineaAlmacen : public TLineaVenta {
public:
    TLineaAlmacen();
    ~TLineaAlmacen() override;

    // Copies `origen` (the inherited part, warehouse, discounts, taxes,
    // e-invoice data, picture ...) but not the served, ordered and bought
    // quantities, the labour data or the linked line.
    TLineaAlmacen& Asignar(const TLineaAlmacen& origen);

    // --- amounts ---
    // Discounts, base, VAT, surcharge, special tax, withholding and total
    // from the line's fields, its article, its document and the settings.
    // The thread's rounding direction is the same after the call as before.
    void CalcularImportes() override;
    // Recomputes from amounts per unit in ImpDto..ImpDto4 (see the notes).
    virtual void RecalcularImportes(bool conservarImpDto);
    // Applies the article's special tax: tax name, percentage, amount and
    // their VAT and surcharge; takes an included tax out of PrecioConTasa.
    // The query is not used.
    void AplicarTasa(db::Query* consulta = nullptr);
    // The line's quantity in units (stock formula, boxes).
    double CantidadUnidades() const;
    // Sets and returns CajasAlmacen: whole boxes of CantidadUnidades.
    double CalcularCajas();

    // --- storage ---
    // Whether the line's row exists.
    bool Existe(db::Query& consulta);
    // Inserts the line row, its property values, its variant when new, its
    // Intrastat row and (sales) its e-invoice row. Rows affected by the line
    // insert; failures reach the caller.
    virtual int Insertar(db::Statement& sentencia);
    // Stores the served state derived from the quantities and rewrites the
    // line row, property values, Intrastat and e-invoice rows. Rows affected
    // by the line update; failures reach the caller.
    virtual int Actualizar(db::Statement& sentencia);
    // Replaces the e-invoice row of a sales line; 0 when no field is set.
    virtual int GuardarDatosFace(db::Statement& sentencia);
    // Whether the line has e-invoice data: only then does a sale line's
    // GuardarDatosFace write its row.
    bool HayDatosFace() const;
    // While one lives, the line's document has just been cleared of its
    // Intrastat and e-invoice rows as a whole (a header just inserted):
    // Insertar writes the line's own rows without deleting by line first.
    class TDocumentoVaciado {
    public:
        explicit TDocumentoVaciado(TLineaAlmacen& l) : FLinea(l) { FLinea.FDocumentoVaciado = true; }
        ~TDocumentoVaciado() { FLinea.FDocumentoVaciado = false; }
        TDocumentoVaciado(const TDocumentoVaciado&) = delete;
        TDocumentoVaciado& operator=(const TDocumentoVaciado&) = delete;

    private:
        TLineaAlmacen& FLinea;
    };

    // --- loading ---
    // Fills the line from its stored row; rows read (0: no such line).
    virtual int Cargar(db::Query& consulta, bool cargarReferencias = false);
    // Re-reads the discounts and the total; rows found. Failures reach the
    // caller.
    // Reads the line from the current row of a line query (its own columns,
    // the offer, the variant rows that follow); the row after the call is
    // the line's last one. With variantesActuales the article's variants of
    // today are loaded and one that has the line's values is selected;
    // without, the line's variant is the one it was stored with (its values
    // and factors as the line holds them).
    void LeerFila(db::Query& consulta, db::Query& auxiliar, bool variantesActuales = true);
    // Reads the line's e-invoice row.
    void CargarDatosFace(db::Query& consulta) { LeerDatosFace(consulta); }
    // Takes the e-invoice fields from the current row of a query on
    // FACE_AMP_LIN_FAC (the row of this line).
    void LeerFilaFace(db::Query& consulta);
    virtual int CargarDescuentos(db::Query& consulta);
    // Reads the line's picture; rows found. A line loaded with its document
    // (the document's line query holds LSIMG) takes the picture of the row
    // as that load read it, without reading the row again, while its key is
    // the one it was read under and the line has not written its row since.
    int CargarImagen(db::Query& consulta);
    // Keeps the picture column of the line's row from the current row of a
    // document's line query, for CargarImagen.
    void GuardarImagenLeida(db::Query& consulta);

    // --- links and quantities ---
    // Writes one reference row belonging to `linea` and pointing at `otra`.
    // Nothing but closing the statement when either is missing.
    // --- linked lines: the lines of other documents whose reference rows
    // point at this one, each owning a document object that holds only its
    // kind, series and number ---
    // Replaces the list from the reference rows; the lines found.
    virtual int CargarReferencias(db::Query& consulta);
    // Rewrites this line's own reference rows from the list; nothing when
    // the list is empty.
    virtual void GuardarReferencias(db::Statement& sentencia);
    // Empties the list; the entries it had.
    int LimpiarReferencias();

    virtual void InsertarReferencia(db::Statement& sentencia, TLineaAlmacen* linea, TLineaAlmacen* otra);
    // The lines of earlier kinds this line was made from, as the reference
    // rows InsertarReferencia wrote for its own row under the key `d` and
    // `numLin` name (each remembered with the key its row had then): what a
    // document stored just now knows of its lines' origins without reading
    // the reference table, which nothing indexes by the owner's key.
    std::set<Usentencias::TOrigenLinea> OrigenesEscritos(const Usentencias::TLineasDocumento& d,
                                                         int32_t numLin) const;
    // What this line's last Insertar wrote of its stored row and of its lot
    // and variant rows, as the stored-rows record holds them; taken once
    // (what is left is empty).
    Usentencias::TLineaEscrita TomarFilasEscritas() { return std::exchange(FEscrita, {}); }
    int IncrementarCantServida(db::Statement& sentencia, double cantidad);
    int IncrementarCantPedida(db::Statement& sentencia, double cantidad);
    // Stores the bought quantity (sales lines; 0 for others).
    int ActualizarCantComprada(db::Statement& sentencia, double cantidad);
    // Stores the rebate fields (sales lines; 0 for others).
    int ActualizarRapel(db::Statement& sentencia);

    // The side and key of the line.
    bool EsVenta() const { return DocumentoSalida != nullptr; }
    bool EsCompra() const { return DocumentoSalida == nullptr && DocumentoEntrada != nullptr; }
    int32_t TipoDocumento() const;
    int32_t SerieDocumento() const;
    int32_t NumeroDocumento() const;
    // The selected variant of the embedded article, or null.
    TDesglose* Variante() const;
    // A delivery note line (either side) that counts a served quantity
    // serves all of its quantity: the served quantity follows the quantity,
    // so that what the line holds, what its stock moves, what its reload
    // reads and what its order line counts as served are one quantity. Run
    // by the note's totals and by every write of the line.
    void IgualarCantServida();
    // What a delivery note line serves of its order line, as its reload
    // reads it: its served quantity when above 0, else its quantity.
    double CantidadServidaNota() const { return FCantServida > 0 ? FCantServida : FCantidad; }

    void SetServido(int32_t v) { FServido = v; }
    void SetPedido(int32_t v) { FPedido = v; }
    void SetCantServida(double v) { FCantServida = v; }
    void SetCantPedida(double v) { FCantPedida = v; }
    void SetComprado(int32_t v) { FComprado = v; }
    void SetCantComprada(double v) { FCantComprada = v; }
    void SetDto2(double v) { FDto2 = v; }
    void SetImpDto2(double v) { FImpDto2 = v; }
    void SetDto3(double v) { FDto3 = v; }
    void SetImpDto3(double v) { FImpDto3 = v; }
    void SetDto4(double v) { FDto4 = v; }
    void SetImpDto4(double v) { FImpDto4 = v; }
    void SetPorRetencion(double v) { FPorRetencion = v; }
    void SetImpRetencion(double v) { FImpRetencion = v; }
    // The warehouse line keeps its own barcode and boxes.
    void SetCodBarras(const std::string& v) { FCodBarrasAlmacen = v; }
    void SetCajas(double v) { FCajasAlmacen = v; }
    void SetEsManoObra(bool v) { FEsManoObra = v; }
    void SetVendedorManoObra(const std::string& v) { FVendedorManoObra = v; }
    void SetRefContratoEmi(const std::string& v) { FRefContratoEmi = v; }
    void SetRefOpeEmi(const std::string& v) { FRefOpeEmi = v; }
    void SetRefContratoRec(const std::string& v) { FRefContratoRec = v; }
    void SetRefOpeRec(const std::string& v) { FRefOpeRec = v; }
    void SetRefExpediente(const std::string& v) { FRefExpediente = v; }
    void SetInfoAdicional(const std::string& v) { FInfoAdicional = v; }
    void SetFechaContratoEmi(rtl::TDateTime v) { FFechaContratoEmi = v; }
    void SetFechaOpeEmi(rtl::TDateTime v) { FFechaOpeEmi = v; }
    void SetFechaContratoRec(rtl::TDateTime v) { FFechaContratoRec = v; }
    void SetFechaOpeRec(rtl::TDateTime v) { FFechaOpeRec = v; }
    void SetFechaExpediente(rtl::TDateTime v) { FFechaExpediente = v; }
    void SetNumLinPedido(double v) { FNumLinPedido = v; }
    void SetIndicarSerNumAlb(bool v) { FIndicarSerNumAlb = v; }
    void SetIndicarNumAlb(bool v) { FIndicarNumAlb = v; }
    void SetIndicarRefAlb(bool v) { FIndicarRefAlb = v; }
    void SetImporteTasas(double v) { FImporteTasas = v; }
    void SetIvaTasas(double v) { FIvaTasas = v; }
    void SetImpIvaTasas(double v) { FImpIvaTasas = v; }
    void SetRecargoTasas(double v) { FRecargoTasas = v; }
    void SetImpRecargoTasas(double v) { FImpRecargoTasas = v; }
    void SetDescripcionTasa(const std::string& v) { FDescripcionTasa = v; }
    void SetPorcentajeTasa(double v) { FPorcentajeTasa = v; }
    void SetImporteTasa(double v) { FImporteTasa = v; }
    void SetDesglosada(int32_t v) { FDesglosada = v; }
    // What serving took out of the selected variant's stock for this line
    // (in memory only, never copied): exactly that goes back before the
    // note's own stock movement.
    void SetStockTomadoVariante(double v) { FStockTomadoVariante = v; }
    void SetTarifa(const std::string& v) { FTarifa = v; }
    void SetRetoTipoPer(const std::string& v) { FRetoTipoPer = v; }
    void SetPeriodIni(rtl::TDateTime v) { FPeriodIni = v; }
    void SetPeriodFin(rtl::TDateTime v) { FPeriodFin = v; }

    int32_t GetServido() const { return FServido; }
    int32_t GetPedido() const { return FPedido; }
    double GetCantServida() const { return FCantServida; }
    double GetCantPedida() const { return FCantPedida; }
    int32_t GetComprado() const { return FComprado; }
    double GetCantComprada() const { return FCantComprada; }
    double GetDto2() const { return FDto2; }
    double GetImpDto2() const { return FImpDto2; }
    double GetDto3() const { return FDto3; }
    double GetImpDto3() const { return FImpDto3; }
    double GetDto4() const { return FDto4; }
    double GetImpDto4() const { return FImpDto4; }
    double GetPorRetencion() const { return FPorRetencion; }
    double GetImpRetencion() const { return FImpRetencion; }
    const std::string& GetCodBarras() const { return FCodBarrasAlmacen; }
    double GetCajas() const { return FCajasAlmacen; }
    bool GetEsManoObra() const { return FEsManoObra; }
    const std::string& GetVendedorManoObra() const { return FVendedorManoObra; }
    const std::string& GetRefContratoEmi() const { return FRefContratoEmi; }
    const std::string& GetRefOpeEmi() const { return FRefOpeEmi; }
    const std::string& GetRefContratoRec() const { return FRefContratoRec; }
    const std::string& GetRefOpeRec() const { return FRefOpeRec; }
    const std::string& GetRefExpediente() const { return FRefExpediente; }
    const std::string& GetInfoAdicional() const { return FInfoAdicional; }
    rtl::TDateTime GetFechaContratoEmi() const { return FFechaContratoEmi; }
    rtl::TDateTime GetFechaOpeEmi() const { return FFechaOpeEmi; }
    rtl::TDateTime GetFechaContratoRec() const { return FFechaContratoRec; }
    rtl::TDateTime GetFechaOpeRec() const { return FFechaOpeRec; }
    rtl::TDateTime GetFechaExpediente() const { return FFechaExpediente; }
    double GetNumLinPedido() const { return FNumLinPedido; }
    bool GetIndicarSerNumAlb() const { return FIndicarSerNumAlb; }
    bool GetIndicarNumAlb() const { return FIndicarNumAlb; }
    bool GetIndicarRefAlb() const { return FIndicarRefAlb; }
    double GetImporteTasas() const { return FImporteTasas; }
    double GetIvaTasas() const { return FIvaTasas; }
    double GetImpIvaTasas() const { return FImpIvaTasas; }
    double GetRecargoTasas() const { return FRecargoTasas; }
    double GetImpRecargoTasas() const { return FImpRecargoTasas; }
    const std::string& GetDescripcionTasa() const { return FDescripcionTasa; }
    double GetPorcentajeTasa() const { return FPorcentajeTasa; }
    double GetImporteTasa() const { return FImporteTasa; }
    int32_t GetDesglosada() const { return FDesglosada; }
    double GetStockTomadoVariante() const { return FStockTomadoVariante; }
    const std::string& GetTarifa() const { return FTarifa; }
    const std::string& GetRetoTipoPer() const { return FRetoTipoPer; }
    rtl::TDateTime GetPeriodIni() const { return FPeriodIni; }
    rtl::TDateTime GetPeriodFin() const { return FPeriodFin; }

    TAlmacen& GetAlmacen() { return *FAlmacen; }
    const TAlmacen& GetAlmacen() const { return *FAlmacen; }
    std::vector<std::string>& GetTextoAmpliado() { return FTextoAmpliado; }
    const std::vector<std::string>& GetTextoAmpliado() const { return FTextoAmpliado; }
    rtl::Picture& GetImagen() { return *FImagen; }
    const rtl::Picture& GetImagen() const { return *FImagen; }
    std::vector<std::unique_ptr<TLineaAlmacen>>& GetReferencias() { return FReferencias; }

    // Set directly by the code that builds or loads the line.
    double PrecioConTasa = 0;           // price as received, special tax included
    TEntradaAlmacen* DocumentoEntrada = nullptr;  // purchase owner; not owned
    TSalidaAlmacen* DocumentoSalida = nullptr;    // sales owner; not owned
    TLineaAlmacen* LineaEnlazada = nullptr;       // counterpart while serving; not owned
    std::unique_ptr<TTasa> Tasa;        // tasa_

protected:
    // The quantity the document kind bills: quote Cantidad, order
    // CantPedida (when > 0), delivery note CantServida (when > 0).
    // Unknown kinds and lines without a document have none.
    bool CantidadBase(double& q) const;
    // Box factor of the line's side (0 when the unit does not count boxes).
    double FactorCajas() const;
    bool PorCajas() const;
    // Binds TIPO_, SERIE_, NUMERO_ and NUM_LIN of the line.
    virtual void VincularClave(db::Command& c) const;
    // Binds the article's codes: ARTICULO_, MAGNITUD_, IVA_ (its sales or
    // its purchase VAT rate), SUBFAMILIA_, FAMILIA_, PROVEEDOR_.
    void VincularArticulo(db::Statement& s, bool ivaVenta) const;
    // One VAL_PROP_LIN_SAL / VAL_PROP_LIN_ENT row per value of the variant.
    void InsertarValoresPropiedad(db::Statement& s, bool venta);
    // Raises when the line has no owner.
    void ComprobarDocumento() const;

private:
    bool FDocumentoVaciado = false;
    Usentencias::TLineaEscrita FEscrita;
    // The picture column as the document's load read it, and the key it was
    // read under.
    struct TImagenLeida {
        bool leida = false;
        bool nula = true;
        std::string datos;
        int32_t tipo = 0, serie = 0, numero = 0, linea = 0;
    } FImagenLeida;
    bool ImagenLeidaVale() const;
    void AplicarImagen(const std::string& datos);
    void VincularFila(db::Statement& s, bool venta);
    void GuardarIntrastat(db::Statement& s, bool borrarAntes);
    void LeerDescuentos(db::Query& q);
    void LeerVariante(db::Query& q, db::Query& auxiliar, bool variantesActuales);
    void LeerDatosFace(db::Query& q);
    // Copies the linked lines of the origin that have a document of the
    // origin's side, each with a new document object of its own.
    void CopiarReferencias(const TLineaAlmacen& origen);
    int IncrementarColumna(db::Statement& s, const std::string& columna, double cantidad);

    std::unique_ptr<TAlmacen> FAlmacen;   // ALMACEN_
    double FCantServida = 0;      // CANT_SERVIDA
    double FCantPedida = 0;       // CANT_PEDIDA
    double FCantComprada = 0;     // CANT_COMPRADA
    double FDto2 = 0, FImpDto2 = 0;  // DTO2, IMPDTO2
    double FDto3 = 0, FImpDto3 = 0;  // DTO3, IMPDTO3
    double FDto4 = 0, FImpDto4 = 0;  // DTO4, IMPDTO4
    double FPorRetencion = 0;     // PORRETENCION
    double FImpRetencion = 0;     // IMPRETENCION
    double FCajasAlmacen = 0;     // CAJAS
    bool FEsManoObra = false;     // es_mano_obra
    double FNumLinPedido = 0;     // num_lin_pedido
    bool FIndicarSerNumAlb = false, FIndicarNumAlb = false, FIndicarRefAlb = false;
    double FImporteTasas = 0;     // IMPORTETASAS
    double FIvaTasas = 0;         // IVA_TASAS
    double FImpIvaTasas = 0;      // IMPIVA_TASAS
    double FRecargoTasas = 0;     // RECARGO_TASAS
    double FImpRecargoTasas = 0;  // IMPRECARGO_TASAS
    std::string FDescripcionTasa; // descripcion_tasa
    double FPorcentajeTasa = 0;   // porcentaje_tasa
    double FImporteTasa = 0;      // importe_tasa
    std::unique_ptr<rtl::Picture> FImagen;  // LSIMG
    int32_t FDesglosada = 0;
    double FStockTomadoVariante = 0;
    std::string FTarifa;          // TARIFA
    std::string FRetoTipoPer;     // RETO_TIPOPER
    rtl::TDateTime FPeriodIni = 0, FPeriodFin = 0;  // PERIOD_INI, PERIOD_FIN
    std::vector<std::string> FTextoAmpliado;        // TEXTO_AMP
    std::vector<std::unique_ptr<TLineaAlmacen>> FReferencias;
    // The reference rows written for this line's own row (see
    // OrigenesEscritos): the row's key then, and the line pointed at.
    struct TEnlaceEscrito {
        Usentencias::TLineasDocumento documento;
        int32_t numLin;
        Usentencias::TOrigenLinea otra;
    };
    std::vector<TEnlaceEscrito> FEnlacesEscritos;
    // The document objects of a linked-line entry, owned by the entry.
    std::unique_ptr<TSalidaAlmacen> FDocumentoSalidaPropio;
    std::unique_ptr<TEntradaAlmacen> FDocumentoEntradaPropio;
    int32_t FServido = 0;         // SERVIDO
    int32_t FPedido = 0;          // PEDIDO
    int32_t FComprado = 0;        // COMPRADO
    std::string FCodBarrasAlmacen;  // CODBARRAS
    std::string FVendedorManoObra;  // vendedor_
    std::string FRefContratoEmi, FRefOpeEmi, FRefContratoRec, FRefOpeRec, FRefExpediente;
    rtl::TDateTime FFechaContratoEmi = 0, FFechaOpeEmi = 0, FFechaContratoRec = 0, FFechaOpeRec = 0,
                   FFechaExpediente = 0;
    std::string FInfoAdicional;   // INFO_ADICIONAL
};
