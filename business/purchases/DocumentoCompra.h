#pragma once
// The base of the purchase invoices. It embeds the salesperson, owns the
// supplier and holds the header amounts, the shift and the restaurant place.
#include <memory>
#include <string>

#include "business/sales/Documento.h"
#include "business/purchases/Proveedor.h"
#include "business/staff/Vendedor.h"

class TTurno;
class TLocalizador;

class TDocumentoCompra : public TDocumento {
public:
    TDocumentoCompra();
    ~TDocumentoCompra() override;

    // Reads the header from a row.
    virtual void LeerDeDataSet(db::Query& dataset) = 0;
    // Loads the linked purchase delivery notes of the invoice.
    virtual int CargarLineas(db::Query& query) = 0;
    // Unlinks the invoiced delivery notes.
    virtual int EliminarLineas(db::Statement& statement) = 0;

    void SetNomProveedor(const std::string& v) { FNomProveedor = v; }
    void SetPorDto(double v) { FPorDto = v; }
    void SetImporteDto(double v) { FImporteDto = v; }
    void SetSubtotal(double v) { FSubtotal = v; }
    void SetTotalIva(double v) { FTotalIva = v; }
    void SetTotalRecargo(double v) { FTotalRecargo = v; }
    void SetBase1(double v) { FBase1 = v; }
    void SetBase2(double v) { FBase2 = v; }
    void SetBase3(double v) { FBase3 = v; }
    void SetBaseExenta(double v) { FBaseExenta = v; }
    void SetIva1(double v) { FIva1 = v; }
    void SetIva2(double v) { FIva2 = v; }
    void SetIva3(double v) { FIva3 = v; }
    void SetRecargo1(double v) { FRecargo1 = v; }
    void SetRecargo2(double v) { FRecargo2 = v; }
    void SetRecargo3(double v) { FRecargo3 = v; }

    TVendedor& GetVendedor() { return FVendedor; }
    TProveedor& GetProveedor() { return *FProveedor; }
    TTurno& GetTurno() { return *FTurno; }
    TLocalizador& GetLocalizador() { return *FLocalizador; }

protected:
    // Purchase invoices keep their TicketBAI identifier in FACTURACOMPRA.
    TFacturaTicketBai FacturaTicketBai() const override { return TFacturaTicketBai::Compra; }

    std::unique_ptr<TTurno> FTurno;
    std::unique_ptr<TLocalizador> FLocalizador;
    TVendedor FVendedor;
    std::unique_ptr<TProveedor> FProveedor;
    std::string FNomProveedor;     // NOMPROVEEDOR
    double FPorDto = 0;            // PORDTO
    double FImporteDto = 0;        // IMPORTEDTO
    double FSubtotal = 0;          // SUBTOTAL
    double FTotalIva = 0;          // TOTALIVA
    double FTotalRecargo = 0;      // TOTALRECARGO
    double FBase1 = 0, FBase2 = 0, FBase3 = 0;  // BASE1..3
    double FBaseExenta = 0;        // BASEEXENTA
    double FIva1 = 0, FIva2 = 0, FIva3 = 0;     // IVA1..3
    double FRecargo1 = 0, FRecargo2 = 0, FRecargo3 = 0;  // RECARGO1..3
};
