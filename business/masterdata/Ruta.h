#pragma once
// The ERP's delivery route (RUTA), assigned to customers and to their
// sub-accounts. A customer's load joins RUTA, and the route reads its
// columns out of that row when they are there.
#include <string>

#include "business/core/ObjetoGestion.h"

class TRuta : public TObjetoGestion {
public:
    TRuta();

    void Limpiar() override;
    // RUTA_ and DESCRIPCION_RUTA are each read only when the row has them.
    void LeerDeDataSet(db::Query& dataset) override;
    // The code is stored as it is (no upper-casing).
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;

    TRuta& Asignar(const TRuta& otro);

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetDescripcion(const std::string& descripcion) { FDescripcion = descripcion; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }

private:
    std::string FCodigo;
    std::string FDescripcion;
};
