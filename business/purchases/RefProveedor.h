#pragma once
// The code under which one supplier sells one article (REFSPROVEEDOR). The
// row also records the article's unit, VAT, subfamily, family and usual
// supplier as they were when it was written.
#include <string>

#include "platform/db/Query.h"

class TArticulo;

class TRefProveedor {
public:
    TRefProveedor() = default;
    virtual ~TRefProveedor() = default;
    TRefProveedor(const TRefProveedor&) = delete;
    TRefProveedor& operator=(const TRefProveedor&) = delete;

    // Links the reference to the article (not owned) whose unit, VAT,
    // subfamily and supplier fill the row.
    void SetArticulo(TArticulo* articulo) { FArticulo = articulo; }
    TArticulo* GetArticulo() const { return FArticulo; }

    // Writes the row; 0 and nothing done without a reference text or an
    // article.
    int Insertar(db::Statement& statement);
    // Whether the row of article, supplier and reference exists.
    bool Existe(db::Query& query);

    void SetCodArticulo(const std::string& v) { FCodArticulo = v; }
    void SetCodProveedor(const std::string& v) { FCodProveedor = v; }
    void SetReferencia(const std::string& v) { FReferencia = v; }
    const std::string& GetCodArticulo() const { return FCodArticulo; }
    const std::string& GetCodProveedor() const { return FCodProveedor; }
    const std::string& GetReferencia() const { return FReferencia; }

private:
    std::string FCodArticulo;   // articulo_
    std::string FCodProveedor;  // proveedor_
    std::string FReferencia;    // refarticulo_
    TArticulo* FArticulo = nullptr;
};
