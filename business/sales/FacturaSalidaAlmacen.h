#pragma once
// A sales invoice: one FACTURA row that groups delivery notes of one
// customer. It has no lines of its own; its amounts come from the lines of
// the notes it holds (owned copies). Inserting it links the notes, writes
// its due dates, applies the advances its notes carried to the last due
// date and raises the customer's debit, credit and balance by the invoice's
// own amounts.
//
// Every operation runs on the caller's query or statement and commits
// nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/receivables/DocumentoCartera.h"
#include "business/sales/DocumentoVenta.h"
#include "platform/rtl/Variant.h"

class TSalidaAlmacen;
class TTicketBai;
class TIva;
class TTipoVenta;
class TVencimientoCobro;
class TVtoAnticipoCobro;

class TFacturaSalidaAlmacen : public TDocumentoVenta {
public:
    TFacturaSalidaAlmacen();
    ~TFacturaSalidaAlmacen() override;

    // Refused (warning, 0) while a due date is collected or remitted.
    // Otherwise frees every delivery note that points at the invoice, gives
    // back what its due dates took from advances, deletes the due dates, the
    // advance references, the e-invoicing header and the FACTURA row; the
    // rows deleted from FACTURA.
    int Eliminar(db::Statement& statement) override;
    // The same for a direct invoice's own deletion: no question, and its
    // delivery notes are released, never deleted.
    int EliminarSinAlbaranes(db::Statement& statement);
    int Actualizar(db::Statement& statement) override;
    // Raises rtl::Exception before writing anything when advances are
    // applied and there is no due date to receive them.
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    void LimpiarLineas() override;
    void CalcularTotales(db::Query&) override { CalcularTotales(); }
    void CalcularTotales();
    int Validar(db::Statement& statement) override;
    // "Factura de Venta : 0001/0000007"
    std::string Titulo() override;
    void LeerDeDataSet(db::Query& dataset) override;
    bool Existe(db::Query& query) override;
    int CargarLineas(db::Query& query) override;
    // Frees every SALIDAALMACEN row that points at the invoice.
    int EliminarLineas(db::Statement& statement) override;

    // Adds a copy of a compatible delivery note and marks the caller's note
    // invoiced; 1 when added, 0 when not. With a series given its code
    // replaces the note's and the notes' series are not compared.
    int AgregarAlbaran(TSalidaAlmacen* documento, const TSerie* serie = nullptr);
    // The first free number at or above the series' invoice counters; also
    // the invoice's number.
    rtl::Variant SiguienteNumero(db::Query& query);
    // Another name used for the same numbering.
    rtl::Variant SiguienteNumeroLibre(db::Query& query) { return SiguienteNumero(query); }
    int CargarConRelaciones(db::Query& query);
    // A row of a browse list that joins the invoice with its customer; 1.
    int LeerResumenDeDataSet(db::Query& dataset);
    // Loads every delivery note already held; their count.
    int CargarAlbaranes(db::Query& query);
    int VincularAlbaranes(db::Statement& statement);
    int GuardarDatosFace(db::Statement& statement);
    int SetEnviadoEmail(db::Statement& statement);
    using TDocumento::SetEnviadoEmail;

    // Due dates.
    TVencimientoCobro& AgregarVencimiento(std::unique_ptr<TVencimientoCobro> vencimiento);
    int LimpiarVencimientos();
    int InsertarVencimientos(db::Statement& statement);
    int EliminarVencimientos(db::Statement& statement);
    int CargarVencimientos(db::Query& query);
    // The advances applied to the stored invoice: those of its delivery
    // notes (and of kinds 24 and 40) and those of orders carried to its
    // notes, one per later movement of each advance.
    void CargarAnticipos(db::Query& query);
    int LimpiarAnticipos();
    int GetNumAnticipos() const { return static_cast<int>(FAnticipos.size()); }
    TVtoAnticipoCobro& GetAnticipo(int i) const { return *FAnticipos.at(static_cast<size_t>(i)); }
    int GetNumVencimientos() const { return static_cast<int>(FVencimientos.size()); }
    TVencimientoCobro& GetVencimiento(int i) const { return *FVencimientos.at(static_cast<size_t>(i)); }

    int GetNumAlbaranes() const { return static_cast<int>(FAlbaranes.size()); }
    TSalidaAlmacen& GetAlbaran(int i) const { return *FAlbaranes.at(static_cast<size_t>(i)); }

    // The keys of the invoice as the receivables see them.
    std::unique_ptr<TDocumentoCartera> DocumentoCartera() const;

    rtl::TDateTime GetFechaCierre() const { return FFechaCierre; }
    double GetBase() const { return FBaseTotal; }
    void SetBase(double v) { FBaseTotal = v; }
    double GetPortes() const { return FPortes; }
    void SetPortes(double v) { FPortes = v; }
    const std::string& GetReferencia() const { return FReferencia; }
    void SetReferencia(const std::string& v) { FReferencia = v; }
    double GetImpRetencion() const { return FImpRetencion; }
    void SetImpRetencion(double v) { FImpRetencion = v; }
    void SetPorRetencion(double v) { FPorRetencion = v; }
    double GetTotalTasas() const { return FTotalTasas; }
    void SetTotalTasas(double v) { FTotalTasas = v; }
    double GetTotalIvaTasas() const { return FTotalIvaTasas; }
    void SetTotalIvaTasas(double v) { FTotalIvaTasas = v; }
    double GetTotalRecargoTasas() const { return FTotalRecargoTasas; }
    void SetTotalRecargoTasas(double v) { FTotalRecargoTasas = v; }
    double GetAnticipoTotal() const { return FAnticipoTotal; }
    void SetAnticipoTotal(double v) { FAnticipoTotal = v; }
    double GetPorDto() const { return FPorDto; }
    double GetImporteDto() const { return FImporteDto; }
    double GetSubtotal() const { return FSubtotal; }
    double GetCuantiaIva() const { return FCuantiaIva; }
    double GetCuantiaRecargo() const { return FCuantiaRecargo; }
    const std::string& GetNomCliente() const { return FNomCliente; }
    int32_t GetFDirecta() const { return FFDirecta; }
    void SetFDirecta(int32_t v) { FFDirecta = v; }
    bool GetRectificada() const { return FRectificada; }
    void SetRectificada(bool v) { FRectificada = v; }
    bool GetRectificativa() const { return FRectificativa; }
    void SetRectificativa(bool v) { FRectificativa = v; }
    void SetFechaOperacion(rtl::TDateTime v) { FFechaOperacion = v; }
    void SetPeriodoFacIni(rtl::TDateTime v) { FPeriodoFacIni = v; }
    void SetPeriodoFacFin(rtl::TDateTime v) { FPeriodoFacFin = v; }
    void SetLiteralLegal(const std::string& v) { FLiteralLegal = v; }
    void SetOpCodigo(const std::string& v) { FOpCodigo = v; }
    void SetSubvenDesc(const std::string& v) { FSubvenDesc = v; }
    void SetSubvenImp(double v) { FSubvenImp = v; }
    char GetCriterioCaja() const { return FCriterioCaja; }
    TIva& GetIvaPortes() const { return *FIvaPortes; }
    TTipoVenta& GetTipoVenta() const { return *FTipoVenta; }
    // The stored TicketBAI record read with the invoice, or null.
    TTicketBai* GetTicketBai() const { return FTicketBai.get(); }
    int32_t GetCaja() const { return FCaja; }
    void SetCaja(int32_t v) { FCaja = v; }
    int32_t GetNumeroContacto() const { return FNumeroContacto; }
    void SetNumeroContacto(int32_t v) { FNumeroContacto = v; }

protected:
    TFacturaTicketBai FacturaTicketBai() const override { return TFacturaTicketBai::Venta; }
    // The class of the invoice in the receivables.
    virtual TClaseDocumento ClaseCartera() const { return TClaseDocumento::FacturaVenta; }
    int EliminarFactura(db::Statement& statement, bool preguntar);
    // Binds the columns shared by the insert and the update.
    void BindComunes(db::Statement& s);
    // The e-invoicing columns; a failure leaves what was read before it.
    void LeerFace(db::Query& ds);
    // The customer's data as the invoice row keeps it.
    void LeerDatosCliente(db::Query& ds, const char* columnaNif);

    std::unique_ptr<TIva> FIvaPortes;        // CODIVAPORTES
    std::unique_ptr<TTipoVenta> FTipoVenta;  // TIPOVENTA_, DESCTIPOVENTA
    std::unique_ptr<TTicketBai> FTicketBai;
    std::vector<std::unique_ptr<TSalidaAlmacen>> FAlbaranes;
    std::vector<std::unique_ptr<TVencimientoCobro>> FVencimientos;
    std::vector<std::unique_ptr<TVtoAnticipoCobro>> FAnticipos;
    // The carrier the due dates without a document of their own point at.
    std::unique_ptr<TDocumentoCartera> FCartera;
    int32_t FCaja = 0;                 // CAJA_
    int32_t FNumeroContacto = 0;       // NUMEROCONT_
    double FBaseTotal = 0;             // BASE
    std::string FReferencia;           // REFERENCIA
    double FPortes = 0;                // PORTES
    double FPorRetencion = 0;          // PORRETENCION
    double FImpRetencion = 0;          // IMPRETENCION
    double FTotalTasas = 0;            // TOTALTASAS
    double FAnticipoFac = 0;           // ANTICIPOFAC
    double FAnticipoTotal = 0;         // ANTICIPOTOTAL
    int32_t FCCartAnticipo = 0;        // CCARTANTICIPO
    double FTotalIvaTasas = 0;         // TOTALIVA_TASAS
    double FTotalRecargoTasas = 0;     // TOTALRECARGO_TASAS
    char FCriterioCaja = 'N';          // CRITERIOCAJA
    rtl::TDateTime FFechaOperacion = 0, FPeriodoFacIni = 0, FPeriodoFacFin = 0;
    std::string FLiteralLegal, FOpCodigo, FSubvenDesc;
    double FSubvenImp = 0;
    std::string FNumRegFace;           // NUM_REG_FACE
    rtl::TDateTime FFechaRecepFace = 0;  // FECHA_RECEP_FACE
    std::string FErrorEnvioFace;       // ERROR_ENVIO_FACE
    int32_t FEntidadCobro = 0, FSucursalCobro = 0;  // ENTIDAD_COBRO, SUCURSAL_COBRO
    double FCuentaCobro = 0;           // CUENTA_COBRO
    int32_t FFDirecta = 0;             // FDIRECTA
    bool FRectificada = false;
    bool FRectificativa = false;
};
