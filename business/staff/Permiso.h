#pragma once
// One permission as a profile sees it: its identity (PERMISO), its category,
// its active value and the value the profile gives it (PERF_PERM.VALOR).
// Profiles save the values themselves; the permission's own update, delete
// and reset do nothing.
#include <cstdint>
#include <string>

#include "business/core/ObjetoGestion.h"

class TPermiso : public TObjetoGestion {
public:
    TPermiso() = default;

    void Limpiar() override {}
    // PERM_PERMISO_, PERM_NOMBRE and PERM_DESCRIPCION are required;
    // PERM_CATEGORIA, PERM_VALORACTIVO and PERM_VALOR (the profile's value)
    // are read when the row has them, since PERMISO itself keeps neither the
    // category nor the active value.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement&) override { return 0; }
    int Actualizar(db::Statement&) override { return 0; }

    void SetCodigo(const std::string& v) { FCodigo = v; }
    void SetNombre(const std::string& v) { FNombre = v; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    void SetValor(int32_t v) { FValor = v; }
    void SetCategoria(const std::string& v) { FCategoria = v; }
    void SetValorActivo(int32_t v) { FValorActivo = v; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    int32_t GetValor() const { return FValor; }
    const std::string& GetCategoria() const { return FCategoria; }
    int32_t GetValorActivo() const { return FValorActivo; }

private:
    std::string FCodigo;       // PERMISO_
    std::string FNombre;       // NOMBRE
    std::string FDescripcion;  // DESCRIPCION
    int32_t FValor = 0;        // the profile's value
    std::string FCategoria;
    int32_t FValorActivo = 0;
};
