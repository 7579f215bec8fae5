#pragma once
// A barcode (CODIGOBARRAS) of an article or of one of its variants. A
// variant's barcode is stored with the variant's number in DESGLOSE_, the
// article's own with 0. The row also records the article's unit, VAT,
// subfamily and family.
#include <cstdint>
#include <string>

#include "platform/db/Query.h"

class TArticulo;
class TDesglose;

class TCodigoBarras {
public:
    TCodigoBarras() = default;
    virtual ~TCodigoBarras() = default;
    TCodigoBarras(const TCodigoBarras&) = delete;
    TCodigoBarras& operator=(const TCodigoBarras&) = delete;

    // Every operation but BuscarPorCodigo needs an owner variant or an
    // owner article, and raises an error without one.
    // Nothing is written (0) for an empty code or an article without code.
    int Insertar(db::Statement& statement);
    // Finds the row by article and code and rewrites the rest, the variant
    // number included.
    int Actualizar(db::Statement& statement);
    bool Existe(db::Query& query);
    // Which article and variant the code belongs to; found only when
    // exactly one row holds it.
    bool BuscarPorCodigo(db::Query& query, const std::string& codigo);

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetTipo(const std::string& tipo) { FTipo = tipo; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetTipo() const { return FTipo; }
    const std::string& GetArticuloEncontrado() const { return FArticuloEncontrado; }
    int32_t GetDesgloseEncontrado() const { return FDesgloseEncontrado; }

    // The barcode's article: the owner variant's, else the owner article.
    TArticulo* ArticuloPropietario() const;
    // The owner variant's number, 0 without one.
    int32_t NumeroDesglose() const;

    TDesglose* Desglose = nullptr;  // owner variant; not owned
    TArticulo* Articulo = nullptr;  // owner article; not owned

private:
    TArticulo& ArticuloRequerido() const;
    void Vincular(db::Statement& s);

    std::string FTipo;                 // TIPO
    std::string FArticuloEncontrado;
    int32_t FDesgloseEncontrado = 0;
    std::string FCodigo;               // CODIGO_
};
