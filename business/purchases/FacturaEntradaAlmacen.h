#pragma once
// A purchase invoice: one FACTURACOMPRA row, keyed by series (SERIEFAC_)
// and number (FACTURA_), that records a supplier's invoice for goods
// received on one or more stock-entry documents of that supplier and
// series. It holds copies of its documents, its supplier due dates and the
// advance payments applied to it.
//
// Inserting it marks its documents invoiced, writes its due dates, applies
// the advances its delivery notes carried to its last due date and moves
// the supplier's balance; deleting it undoes all of that. Everything runs on
// the caller's query or statement and nothing is committed: the caller
// commits a save or a deletion as a whole, or rolls it back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/purchases/DocumentoCompra.h"
#include "business/receivables/DocumentoCartera.h"

class TBanco;
class TCuentaBancaria;
class TEntradaAlmacen;
class TIva;
class TTicketBai;
class TVencimientoPago;
class TVtoAnticipoPago;

class TFacturaEntradaAlmacen : public TDocumentoCompra {
public:
    TFacturaEntradaAlmacen();
    ~TFacturaEntradaAlmacen() override;

    // Refused (warning, 0, nothing touched) while a due date is paid or
    // remitted. Otherwise, for a direct invoice, asks whether to delete its
    // delivery notes (their stock reverted); then releases every document
    // that points at the invoice, gives back what its due dates took from
    // advances, takes its amounts off the supplier's balance, deletes its due
    // dates and references and the row. The rows deleted.
    int Eliminar(db::Statement& sentencia) override;
    // The same without the question: the documents are released, never
    // deleted.
    int EliminarSinAlbaranes(db::Statement& sentencia);
    int Actualizar(db::Statement& sentencia) override;
    // Refuses (rtl::Exception, nothing written) a number of 0 or less, a
    // supplier that does not exist, and advances without a due date.
    int Insertar(db::Statement& sentencia) override;
    // Header, signature, documents and due dates of the key set; the header
    // rows found.
    int Cargar(db::Query& consulta) override;
    void LimpiarLineas() override;
    void CalcularTotales(db::Query&) override { CalcularTotales(); }
    void CalcularTotales();
    int Validar(db::Statement& sentencia) override;
    // "Factura de Compra : 0001/0000042"
    std::string Titulo() override;
    void LeerDeDataSet(db::Query& dataset) override;
    int CargarLineas(db::Query& consulta) override;
    // Releases every stock-entry document that points at the invoice.
    int EliminarLineas(db::Statement& sentencia) override;

    int CargarPorNumero(db::Query& consulta);
    // The first number of the series, from the larger of its next and first
    // purchase-invoice numbers, that no stored invoice uses; also the
    // invoice's number. The series is not changed.
    int32_t SiguienteNumeroLibre(db::Query& consulta);
    // Adds a copy of a document of the invoice's supplier, series and
    // carriage VAT and marks the caller's document invoiced; 1 when added.
    int AgregarAlbaran(TEntradaAlmacen* albaran);
    // Marks every held document invoiced by this invoice.
    int VincularAlbaranes(db::Statement& sentencia);

    // --- due dates and advances ---
    int CargarVencimientos(db::Query& consulta);
    void CargarAnticipos(db::Query& consulta);
    // Inserts the due dates, applies the delivery notes' advances to the
    // last one and moves the supplier's balance by the invoice's amounts.
    // Raises before writing anything when there are advances and no due
    // date to take them.
    int GuardarVencimientos(db::Statement& sentencia);
    int EliminarVencimientos(db::Statement& sentencia);
    void EliminarReferenciasAnticipos(db::Statement& sentencia);
    void LimpiarVencimientos();
    int LimpiarAnticipos();
    // Appends a due date that the invoice then owns.
    TVencimientoPago& AgregarVencimiento(std::unique_ptr<TVencimientoPago> vencimiento);
    int GetNumVencimientos() const { return static_cast<int>(FVencimientos.size()); }
    TVencimientoPago& GetVencimiento(int i) const { return *FVencimientos.at(static_cast<size_t>(i)); }
    int GetNumAnticipos() const { return static_cast<int>(FAnticipos.size()); }
    TVtoAnticipoPago& GetAnticipo(int i) const { return *FAnticipos.at(static_cast<size_t>(i)); }

    int GetNumAlbaranes() const { return static_cast<int>(FAlbaranes.size()); }
    TEntradaAlmacen& GetAlbaran(int i) const { return *FAlbaranes.at(static_cast<size_t>(i)); }

    // The invoice's keys as the payables see them.
    std::unique_ptr<TDocumentoCartera> DocumentoCartera() const;

    void SetFecha(rtl::TDateTime v) { FFecha = v; }
    rtl::TDateTime GetFecha() const { return FFecha; }
    void SetReferencia(const std::string& v) { FReferencia = v; }
    const std::string& GetReferencia() const { return FReferencia; }
    void SetTotalBase(double v) { FTotalBase = v; }
    double GetTotalBase() const { return FTotalBase; }
    void SetPortes(double v) { FPortes = v; }
    double GetPortes() const { return FPortes; }
    void SetObservaciones(const std::string& v) { FObservaciones = v; }
    void SetPorRetencion(double v) { FPorRetencion = v; }
    void SetImpRetencion(double v) { FImpRetencion = v; }
    void SetTotalTasas(double v) { FTotalTasas = v; }
    void SetTotalImpEspecial(double v) { FTotalImpEspecial = v; }
    void SetImpIvaImpEspecial(double v) { FImpIvaImpEspecial = v; }
    void SetRecImpEspecial(double v) { FRecImpEspecial = v; }
    void SetAnticipoTotal(double v) { FAnticipoTotal = v; }
    double GetAnticipoTotal() const { return FAnticipoTotal; }
    void SetTotalIvaTasas(double v) { FTotalIvaTasas = v; }
    void SetTotalRecargoTasas(double v) { FTotalRecargoTasas = v; }
    rtl::TDateTime GetFechaContable() const { return FFechaContable; }
    void SetFechaContable(rtl::TDateTime v) { FFechaContable = v; }
    int32_t GetFDirecta() const { return FFDirecta; }
    void SetFDirecta(int32_t v) { FFDirecta = v; }
    const std::string& GetCID() const { return FCID; }
    const std::string& GetNomProveedor() const { return FNomProveedor; }
    double GetSubtotal() const { return FSubtotal; }
    double GetImporteDto() const { return FImporteDto; }
    double GetTotalIva() const { return FTotalIva; }
    double GetTotalRecargo() const { return FTotalRecargo; }
    TIva& GetIvaPortes() const { return *FIvaPortes; }
    TIva& GetIvaImpEspecial() const { return *FIvaImpEspecial; }
    TCuentaBancaria& GetCuentaPago() const { return *FCuentaPago; }
    std::vector<std::string>& GetXmlEFactura() { return FXmlEFactura; }
    // The stored TicketBAI record read with the invoice, or null.
    TTicketBai* GetTicketBai() const { return FTicketBai.get(); }

private:
    void VincularComunes(db::Statement& s);
    void VincularClave(db::Command& c) const;
    // A delete refused because a due date is paid or remitted (warned).
    bool VencimientosBloqueados(db::Query& q);
    int EliminarFactura(db::Statement& s, bool preguntar);

    rtl::TDateTime FFecha = 0;              // FECHA
    double FTotalBase = 0;                  // TOTALBASE
    std::string FReferencia;                // REFERENCIA
    double FPortes = 0;                     // PORTES
    std::unique_ptr<TIva> FIvaPortes;       // CODIVAPORTES
    std::string FObservaciones;             // OBSERVACIONES
    double FPorRetencion = 0;               // PORRETENCION
    double FImpRetencion = 0;               // IMPRETENCION
    double FTotalTasas = 0;                 // TOTALTASAS
    double FTotalImpEspecial = 0;           // TOTALIMPESPECIAL
    double FImpIvaImpEspecial = 0;          // IMPIVAIMPESPECIAL
    double FRecImpEspecial = 0;             // RECIMPESPECIAL
    std::unique_ptr<TIva> FIvaImpEspecial;  // PORIVAIMPESPECIAL
    double FAnticipoFac = 0;                // ANTICIPOFAC
    double FAnticipoTotal = 0;              // ANTICIPOTOTAL
    int32_t FCCartAnticipo = 0;             // CCARTANTICIPO
    double FTotalIvaTasas = 0;              // TOTALIVA_TASAS
    double FTotalRecargoTasas = 0;          // TOTALRECARGO_TASAS
    char FCriterioCaja = 'N';               // CRITERIOCAJA
    rtl::TDateTime FFechaContable;          // FECHA_CONTABLE
    std::vector<std::string> FXmlEFactura;  // XMLEFACTURA
    std::unique_ptr<TBanco> FBancoPago;
    std::unique_ptr<TCuentaBancaria> FCuentaPago;  // ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO
    int32_t FFDirecta = 0;                  // FDIRECTA
    std::string FCID;                       // CID
    std::unique_ptr<TTicketBai> FTicketBai;
    std::vector<std::unique_ptr<TEntradaAlmacen>> FAlbaranes;
    std::vector<std::unique_ptr<TVencimientoPago>> FVencimientos;
    std::vector<std::unique_ptr<TVtoAnticipoPago>> FAnticipos;
    // What the due dates and advances loaded with the invoice point at.
    std::unique_ptr<TDocumentoCartera> FCartera;
    std::vector<std::unique_ptr<TDocumentoCartera>> FOrigenesAnticipos;
};
