#pragma once
// A province of the ERP (table PROVINCIA, keyed by its code within its
// country) with its autonomous community, its NUTS level-3 code and its
// country. Read, never written: Insertar and Actualizar are the protocol's
// empty operations, and the protocol flags are never touched.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/masterdata/Municipio.h"
#include "business/core/ObjetoGestion.h"
#include "business/masterdata/Pais.h"

class TProvincia : public TObjetoGestion {
public:
    TProvincia();
    ~TProvincia() override;
    TProvincia(const TProvincia&) = delete;
    TProvincia& operator=(const TProvincia&) = delete;

    // Code 0, empty texts, community 0, and the default country. The
    // municipalities are not touched.
    void Limpiar() override;
    // Clears the object and reads PROVINCIA_, PROVINCIA, NUT_III, AUTONOMIA_,
    // PAIS_, PAIS and AUTONOMIA; all seven columns are required (an error
    // reaches the caller). Of the country only code and name are set.
    void LeerDeDataSet(db::Query& dataset) override;
    // The province of the code within its country's code. The country read
    // back is the one of the province's autonomous community: a province
    // without a community comes back with country 0 and no country name.
    // No row: code 0, empty texts, community 0, the country as it was.
    int Cargar(db::Query& query) override;

    // Copies code, name, community code, NUTS code and community name; not
    // the country and not the municipalities.
    TProvincia& Asignar(const TProvincia& otro);

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    void SetNombre(const std::string& nombre) { FNombre = nombre; }
    void SetCodigoAutonomia(int32_t codigo) { FCodigoAutonomia = codigo; }
    void SetAutonomia(const std::string& autonomia) { FAutonomia = autonomia; }
    int32_t GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    int32_t GetCodigoAutonomia() const { return FCodigoAutonomia; }
    const std::string& GetAutonomia() const { return FAutonomia; }
    const std::string& GetNutIII() const { return FNutIII; }

    TPais& GetPais() { return *FPais; }
    const TPais& GetPais() const { return *FPais; }

    // Owned municipalities; nothing here fills the list.
    std::vector<std::unique_ptr<TMunicipio>>& GetMunicipios() { return FMunicipios; }

private:
    int32_t FCodigo = 0;           // PROVINCIA_
    std::string FNombre;           // PROVINCIA
    int32_t FCodigoAutonomia = 0;  // AUTONOMIA_
    std::string FAutonomia;        // AUTONOMIA
    std::string FNutIII;           // NUT_III
    std::unique_ptr<TPais> FPais;
    std::vector<std::unique_ptr<TMunicipio>> FMunicipios;
};
