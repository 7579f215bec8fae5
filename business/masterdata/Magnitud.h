#pragma once
// The ERP's unit of measure (MAGNITUD): a code of at most two characters, a
// description, the sexagesimal and by-boxes switches and the unit's code for
// RETO reporting. Document lines set the code and the by-boxes switch of
// their article's unit from their joined rows.
#include <string>

#include "business/core/ObjetoGestion.h"

class TMagnitud : public TObjetoGestion {
public:
    TMagnitud();

    void Limpiar() override;
    // MAGNITUD_ is required; the other columns are read when present.
    void LeerDeDataSet(db::Query& dataset) override;
    // Stores the code in upper case; the object keeps its code as set.
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;
    std::string TextoSecundario() override;

    TMagnitud& Asignar(const TMagnitud& otro);

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetDescripcion(const std::string& descripcion) { FDescripcion = descripcion; }
    void SetSexagesimal(bool valor) { FSexagesimal = valor; }
    void SetPorCajas(bool valor) { FPorCajas = valor; }
    void SetRetoCodUd(const std::string& valor) { FRetoCodUd = valor; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    bool GetSexagesimal() const { return FSexagesimal; }
    bool GetPorCajas() const { return FPorCajas; }
    const std::string& GetRetoCodUd() const { return FRetoCodUd; }

private:
    std::string FCodigo;
    std::string FDescripcion;
    bool FSexagesimal = false;
    bool FPorCajas = false;
    std::string FRetoCodUd;
};
