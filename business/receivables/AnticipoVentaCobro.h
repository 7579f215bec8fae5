#pragma once
// The customer advance of the receivables (a TVtoAnticipoCobro) seen through
// the narrow advance interface of the sales documents. The sales documents
// never see the portfolio classes; `Instalar` makes the documents create
// these when they load or carry advances.
#include <memory>

#include "business/receivables/DocumentoCartera.h"
#include "business/receivables/VtoAnticipoCobro.h"
#include "business/sales/AnticipoVenta.h"

class TAnticipoVentaCobro : public TAnticipoVenta {
public:
    TAnticipoVentaCobro();
    ~TAnticipoVentaCobro() override;

    // Installs the factory of the sales documents' advances.
    static void Instalar();

    int32_t GetVencimiento() const override { return FVto->GetId(); }
    void LeerDeDataSet(db::Query& dataset) override;
    void SetConceptoCartera(int32_t concepto) override { FVto->SetConceptoCartera(concepto); }
    int CargarMovimientos(db::Query& consulta) override { return FVto->CargarMovimientos(consulta); }
    void SetTexto(const std::string& texto) override { FVto->SetConcepto(texto); }
    int Insertar(db::Statement& sentencia) override;
    void InsertarMovimientoCobro(db::Statement& sentencia, db::Query& consulta) override;
    double GetImporte() const override { return FVto->GetImporte(); }
    double ImportePendienteAlbaranes(db::Query& consulta) override;
    std::unique_ptr<TAnticipoVenta> Copia() const override;

    // The due date itself: the import sets its date, amount, payment type
    // and salesperson there.
    TVtoAnticipoCobro& Vencimiento() { return *FVto; }

private:
    std::unique_ptr<TVtoAnticipoCobro> FVto;
};
