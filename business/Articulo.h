#pragma once
// The article (ARTICULO, key ARTICULO_). So far only its code and name and
// the five objects that its creator attaches: subfamily, family, unit, sales
// VAT and supplier. The article never frees those five; whoever attaches
// them frees them.
#include <string>

class TSubFamilia;
class TFamilia;
class TMagnitud;
class TIva;
class TProveedor;

class TArticulo {
public:
    TArticulo() = default;
    virtual ~TArticulo() = default;
    TArticulo(const TArticulo&) = delete;
    TArticulo& operator=(const TArticulo&) = delete;

    // Copies code and name.
    TArticulo& Asignar(const TArticulo& otro);

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetNombre(const std::string& nombre) { FNombre = nombre; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }

    // Attached by the article's creator; not owned.
    TSubFamilia* SubFamilia = nullptr;
    TFamilia* Familia = nullptr;
    TMagnitud* Magnitud = nullptr;
    TIva* Iva = nullptr;
    TProveedor* Proveedor = nullptr;

private:
    std::string FCodigo;  // ARTICULO_
    std::string FNombre;  // NOMBRE
};
