#pragma once
// The department (DEPARTAMENTO): a code, a description and free
// observations. Every salesperson holds one; the salesperson's reading sets
// only its code.
#include <string>

#include "business/core/ObjetoGestion.h"

class TDepartamento : public TObjetoGestion {
public:
    TDepartamento();

    void Limpiar() override;
    // departamento_, descripcion and observaciones are all required.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;

    TDepartamento& Asignar(const TDepartamento& otro);

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetDescripcion(const std::string& descripcion) { FDescripcion = descripcion; }
    void SetObservaciones(const std::string& observaciones) { FObservaciones = observaciones; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    const std::string& GetObservaciones() const { return FObservaciones; }

private:
    std::string FCodigo;
    std::string FDescripcion;
    std::string FObservaciones;
};
