#pragma once
// The article brand of the ERP (MARCA): a code, the brand's name and a
// description, which is also the brand's display text. Readers of joined
// rows (promotions, loyalty-card rules) fill only code and name through the
// setters.
#include <string>

#include "business/core/ObjetoGestion.h"

class TMarca : public TObjetoGestion {
public:
    TMarca();

    void Limpiar() override;
    // marca_, marca and descripcion are all required.
    void LeerDeDataSet(db::Query& dataset) override;
    // The code is stored as it is (no upper-casing).
    int Insertar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;
    std::string TextoSecundario() override;

    // Copies code, name, description and the two reserved integers.
    TMarca& Asignar(const TMarca& otro);

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetMarca(const std::string& marca) { FMarca = marca; }
    void SetDescripcion(const std::string& descripcion) { FDescripcion = descripcion; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetMarca() const { return FMarca; }
    const std::string& GetDescripcion() const { return FDescripcion; }

private:
    std::string FCodigo;
    std::string FMarca;
    std::string FDescripcion;
};
