#pragma once
// The base of the invoice-type sales documents: sales invoices built from
// delivery notes, point-of-sale invoices and tickets. It embeds the
// salesperson and the customer of the sale and holds the header amounts;
// the concrete kinds create and own the line list and the payment-method
// split. Like every sales document it holds the shift (with its till, the
// till's series and warehouse) and the restaurant place of the sale.
#include <memory>
#include <string>

#include "business/customers/Cliente.h"
#include "business/masterdata/ConjuntoImportesFP.h"
#include "business/sales/Documento.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/DateTime.h"

class TTurno;
class TLocalizador;

class TDocumentoVenta : public TDocumento {
public:
    TDocumentoVenta();
    ~TDocumentoVenta() override;

    // Reads the header from a row.
    virtual void LeerDeDataSet(db::Query& dataset) = 0;
    // Whether a row with this series and number exists.
    virtual bool Existe(db::Query& query) = 0;
    // Tickets clear the whole ticket; nothing here.
    virtual void Limpiar() {}
    // Loads the lines, or the invoiced delivery notes of a sales invoice.
    virtual int CargarLineas(db::Query& query) = 0;
    // Deletes the lines, or unlinks the invoiced delivery notes.
    virtual int EliminarLineas(db::Statement& statement) = 0;

    // What a line stored into a point-of-sale line table takes from its
    // document: the till and the till's series (0 for kinds without one),
    // the temporary number of a ticket stored under one, the voucher id
    // block (0 unless set) and branch (-1 unless set), and the number of
    // the next row written (a document storing all its lines starts it at 0).
    virtual int32_t CajaLineas() const { return 0; }
    virtual int32_t SerieLineas() const { return 0; }
    virtual int32_t NumeroTemporal() const { return FNumero; }
    // The parked identity a kitchen order is sent under: a ticket's parked
    // number, series and till (0 for other kinds and tickets never parked).
    virtual int32_t NumeroAparcado() const { return 0; }
    virtual int32_t SerieAparcado() const { return 0; }
    virtual int32_t CajaAparcado() const { return 0; }
    int32_t GetBloqueIdBono() const { return FBloqueIdBono; }
    void SetBloqueIdBono(int32_t v) { FBloqueIdBono = v; }
    int32_t GetDelegacion() const { return FDelegacion; }
    void SetDelegacion(int32_t v) { FDelegacion = v; }
    int32_t SiguienteLineaGuardada() { return FLineasGuardadas++; }
    int32_t GetLineasGuardadas() const { return FLineasGuardadas; }
    void SetLineasGuardadas(int32_t v) { FLineasGuardadas = v; }

    void SetFechaCierre(rtl::TDateTime v) { FFechaCierre = v; }
    void SetNomCliente(const std::string& v) { FNomCliente = v; }
    void SetPorDto(double v) { FPorDto = v; }
    void SetImporteDto(double v) { FImporteDto = v; }
    void SetSubtotal(double v) { FSubtotal = v; }
    void SetCuantiaIva(double v) { FCuantiaIva = v; }
    void SetCuantiaRecargo(double v) { FCuantiaRecargo = v; }
    void SetBase1(double v) { FBase1 = v; }
    void SetBase2(double v) { FBase2 = v; }
    void SetBase3(double v) { FBase3 = v; }
    void SetBaseExenta(double v) { FBaseExenta = v; }
    void SetImporteIva1(double v) { FImporteIva1 = v; }
    void SetImporteIva2(double v) { FImporteIva2 = v; }
    void SetImporteIva3(double v) { FImporteIva3 = v; }
    void SetRecargo1(double v) { FRecargo1 = v; }
    void SetRecargo2(double v) { FRecargo2 = v; }
    void SetRecargo3(double v) { FRecargo3 = v; }
    void SetBonificacion(double v) { FBonificacion = v; }
    void SetAPagar(double v) { FAPagar = v; }
    void SetObservaciones(const std::string& v) { FObservaciones = v; }
    // The total of the payment-method split, which the kind must have
    // created (rtl::Exception otherwise).
    void SetTotalImportesFP(double total);

    rtl::TDateTime GetFechaCierre() const { return FFechaCierre; }
    const std::string& GetNomCliente() const { return FNomCliente; }
    double GetPorDto() const { return FPorDto; }
    double GetImporteDto() const { return FImporteDto; }
    double GetSubtotal() const { return FSubtotal; }
    double GetCuantiaIva() const { return FCuantiaIva; }
    double GetCuantiaRecargo() const { return FCuantiaRecargo; }
    double GetBonificacion() const { return FBonificacion; }
    double GetAPagar() const { return FAPagar; }
    const std::string& GetObservaciones() const { return FObservaciones; }

    TTurno& GetTurno() { return *FTurno; }
    const TTurno& GetTurno() const { return *FTurno; }
    TLocalizador& GetLocalizador() { return *FLocalizador; }
    TVendedor& GetVendedor() { return FVendedor; }
    const TCliente& GetCliente() const { return FCliente; }
    TCliente& GetCliente() { return FCliente; }
    TConjuntoImportesFP* GetImportesFP() const { return FImportesFP; }

protected:
    std::unique_ptr<TTurno> FTurno;
    std::unique_ptr<TLocalizador> FLocalizador;
    TVendedor FVendedor;
    TCliente FCliente;
    std::string FNomCliente;        // NOMCLI
    double FBonificacion = 0;       // BONIFICACION
    double FAPagar = 0;             // APAGAR
    std::string FObservaciones;     // OBSERVACIONES
    // Created and freed by the concrete kind.
    TConjuntoImportesFP* FImportesFP = nullptr;
    rtl::TDateTime FFechaCierre = 0;  // FECHACIERRE
    int32_t FBloqueIdBono = 0;
    int32_t FDelegacion = -1;
    int32_t FLineasGuardadas = 0;
    double FPorDto = 0;             // PORDTO
    double FImporteDto = 0;         // IMPORTEDTO
    double FSubtotal = 0;           // SUBTOTAL
    double FCuantiaIva = 0;         // CUANTIAIVA
    double FCuantiaRecargo = 0;     // CUANTIARECARGO
    double FBase1 = 0, FBase2 = 0, FBase3 = 0;  // BASE1..3
    double FBaseExenta = 0;         // BASEEXENTA
    double FImporteIva1 = 0, FImporteIva2 = 0, FImporteIva3 = 0;  // IMPORTEIVA1..3
    double FRecargo1 = 0, FRecargo2 = 0, FRecargo3 = 0;           // RECARGO1..3
};
