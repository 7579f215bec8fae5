#pragma once
// The customer group (GRUPO_CLIENTE): a code, a description and free
// observations. Every customer holds one and copies it with Asignar. The
// kind has no caption, so the protocol's error reports name no object.
#include <string>

#include "business/core/ObjetoGestion.h"

class TGrupoCliente : public TObjetoGestion {
public:
    TGrupoCliente();

    void Limpiar() override;
    // Each of the three columns is read only when the row has it.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    // 1 when a row was read, 0 otherwise.
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;

    TGrupoCliente& Asignar(const TGrupoCliente& otro);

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
