#pragma once
// A country of the ERP (table PAIS), with the list of its provinces when it
// was loaded with them. Countries are read, never written: Insertar and
// Actualizar are the protocol's empty operations, and the protocol flags are
// never touched. A new or cleared country is the default one, Spain (724).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/ObjetoGestion.h"

class TProvincia;

class TPais : public TObjetoGestion {
public:
    static constexpr int32_t CodigoPorDefecto = 724;

    TPais();
    ~TPais() override;
    TPais(const TPais&) = delete;
    TPais& operator=(const TPais&) = delete;

    // The default country; frees the provinces.
    void Limpiar() override;
    // Clears the object, reads the country from the current row and walks on
    // over the rows of the same country, taking one province from each row
    // that carries one (PROVINCIA_ not null). Leaves the cursor on the first
    // row of another country, or past the end.
    void LeerDeDataSet(db::Query& dataset) override;
    // The country of the code with its provinces in ascending code order.
    // Returns the number of rows: one per province, 1 for a country without
    // provinces, 0 (and the default country, provinces kept) when no row has
    // the code.
    int Cargar(db::Query& query) override;

    // Copies code, both ISO codes and name; not the provinces.
    TPais& Asignar(const TPais& otro);

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    void SetNombre(const std::string& nombre) { FNombre = nombre; }
    int32_t GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetISO3166_2() const { return FISO3166_2; }
    const std::string& GetISO3166_3() const { return FISO3166_3; }

    int GetNumProvincias() const { return static_cast<int>(FProvincias.size()); }
    // The province at a zero-based index; std::out_of_range outside the list.
    TProvincia& GetProvincia(int indice) const;

private:
    void Defecto();

    int32_t FCodigo = CodigoPorDefecto;  // PAIS_
    std::string FISO3166_3;              // ISO3166_3
    std::string FISO3166_2;              // ISO3166_2
    std::string FNombre;                 // PAIS
    std::vector<std::unique_ptr<TProvincia>> FProvincias;
};
