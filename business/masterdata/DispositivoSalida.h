#pragma once
// The common base of the point-of-sale output devices, printers and kitchen
// displays: a code, a description, the articles routed to the device and the
// name of the table that routes articles to devices of the kind. Each kind
// sets caption, type, table and key column, and reads and writes its own
// row.
#include <memory>
#include <string>
#include <vector>

#include "business/core/ObjetoGestion.h"

class TArticulo;

class TDispositivoSalida : public TObjetoGestion {
public:
    TDispositivoSalida();
    ~TDispositivoSalida() override;
    TDispositivoSalida(const TDispositivoSalida&) = delete;
    TDispositivoSalida& operator=(const TDispositivoSalida&) = delete;

    // Empty code and description, routed articles freed; the routing table
    // name stays.
    void Limpiar() override;
    // Frees the routed articles, then reads the row of the code from the
    // kind's table.
    int Cargar(db::Query& query) override;
    // Deletes the row of the code from the kind's table; the routing table
    // is left alone.
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;

    // Looks the device up by its code or, when porTextoAlternativo is set, by
    // the kind's second identifying text. A found row's code is taken and
    // the result is true; otherwise the code is left as it was.
    virtual bool BuscarCodigo(db::Query& query, bool porTextoAlternativo) = 0;

    // Frees every routed article together with the objects attached to it
    // (subfamily, family, unit, VAT and supplier), then empties the list.
    void LimpiarArticulos();
    // Out of range: std::out_of_range.
    TArticulo* GetArticulo(int indice) const;
    int GetNumArticulos() const { return static_cast<int>(FArticulos.size()); }

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetDescripcion(const std::string& descripcion) { FDescripcion = descripcion; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    const std::string& GetTablaEnrutado() const { return FTablaEnrutado; }

protected:
    std::string FCodigo;       // the kind's key column, bound as COD_
    std::string FDescripcion;
    std::vector<std::unique_ptr<TArticulo>> FArticulos;  // routed articles, owned
    std::string FTablaEnrutado;  // ARTIMPRE, ARTMONITOR
};
