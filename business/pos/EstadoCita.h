#pragma once
// A state an appointment can be in (ESTADOCITA, key ESTADO_): a name, a
// description and the colour the agenda shows it in.
#include <cstdint>
#include <string>

#include "business/core/ObjetoGestion.h"

class TEstadoCita : public TObjetoGestion {
public:
    TEstadoCita();

    // Key 0, no texts, colour 0; a new state.
    void Limpiar() override;
    // The first key from 1 upward that no state has.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    // The row of the key; 0 when there is none (the state stays as it was).
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FEstado)); }
    std::string TextoDescripcion() override { return FDescripcion; }

    void SetEstado(int32_t v) { FEstado = v; }
    void SetColor(int32_t v) { FColor = v; }
    void SetNombre(const std::string& v) { FNombre = v; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    int32_t GetEstado() const { return FEstado; }
    int32_t GetColor() const { return FColor; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetDescripcion() const { return FDescripcion; }

private:
    void AsignarParametros(db::Statement& statement) const;

    std::string FNombre;       // NOMBRE
    std::string FDescripcion;  // DESCRIPCION
    int32_t FColor = 0;        // COLOR
    int32_t FEstado = 0;       // ESTADO_
};
