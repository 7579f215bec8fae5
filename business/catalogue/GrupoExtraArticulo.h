#pragma once
// A named group of extras (GRUPOEXTRA, key GRUPOEXTRA_) with a minimum and
// a maximum of extras to choose (0 meaning none, stored as NULL), and its
// extras (EXTRAART). An article offers groups through its ARTGRUPOEXTRA
// rows, which may carry a minimum and a maximum of their own; the group's
// order belongs to that row.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/ExtraArticulo.h"
#include "business/core/ObjetoGestion.h"

class TArticulo;

class TGrupoExtraArticulo : public TObjetoGestion {
public:
    TGrupoExtraArticulo();
    ~TGrupoExtraArticulo() override;
    TGrupoExtraArticulo(const TGrupoExtraArticulo&) = delete;
    TGrupoExtraArticulo& operator=(const TGrupoExtraArticulo&) = delete;

    // Code and description empty, order 1, limits 0, extras freed; new
    // set. The article list stays.
    void Limpiar() override;
    // GRUPOEXTRA_ and DESCGRUPOEXTRA; then, when present and in this order,
    // ORDENEXTRA, MINIMO, MAXIMO, MINEXTRAS and MAXEXTRAS (an article's own
    // limits override the group's). A NULL limit reads as 0.
    void LeerDeDataSet(db::Query& dataset) override;
    // The group with its extras; 0 leaves the fields as they were (the
    // extras are freed either way).
    int Cargar(db::Query& query) override;
    // The GRUPOEXTRA row, then its extras; the rows of the group insert.
    int Insertar(db::Statement& statement) override;
    // The GRUPOEXTRA row; its extras deleted and written again.
    int Actualizar(db::Statement& statement) override;
    // The GRUPOEXTRA row only: its extras and the articles' rows stay.
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(FCodigo); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsString(); }
    std::string TextoDescripcion() override { return FDescripcion; }

    // Copies code, description, limits and copies of the extras; not the
    // order nor the article list.
    TGrupoExtraArticulo& Asignar(const TGrupoExtraArticulo& otro);

    // Frees the extras; how many there were.
    int LimpiarExtras();
    TExtraArticulo& AgregarExtra(std::unique_ptr<TExtraArticulo> extra);
    // Out of range: std::out_of_range.
    TExtraArticulo* GetExtra(int indice) const { return FExtras.at(static_cast<size_t>(indice)).get(); }
    int GetNumExtras() const { return static_cast<int>(FExtras.size()); }
    // One EXTRAART row per extra, in list order; the number written.
    int GuardarExtras(db::Statement& statement);
    int EliminarExtras(db::Statement& statement);
    // Replaces the extras by the group's stored ones, each article extra
    // with its article read from the same row; the rows read.
    int CargarExtras(db::Query& query);

    // Articles of the group, each with its own attached objects; no
    // operation of the group fills the list.
    void LimpiarArticulos();
    TArticulo* GetArticulo(int indice) const { return FArticulos.at(static_cast<size_t>(indice)).get(); }
    int GetNumArticulos() const { return static_cast<int>(FArticulos.size()); }
    TArticulo& AgregarArticulo(std::unique_ptr<TArticulo> articulo);

    void SetCodigo(const std::string& v) { FCodigo = v; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    void SetOrden(int32_t v) { FOrden = v; }
    void SetMinimo(int32_t v) { FMinimo = v; }
    void SetMaximo(int32_t v) { FMaximo = v; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    int32_t GetOrden() const { return FOrden; }
    int32_t GetMinimo() const { return FMinimo; }
    int32_t GetMaximo() const { return FMaximo; }

private:
    void VincularGrupo(db::Statement& s) const;

    std::string FCodigo;       // GRUPOEXTRA_
    std::string FDescripcion;  // DESCGRUPOEXTRA
    int32_t FOrden = 1;        // ARTGRUPOEXTRA.ORDENEXTRA
    int32_t FMinimo = 0;       // MINIMO or MINEXTRAS; 0: none
    int32_t FMaximo = 0;       // MAXIMO or MAXEXTRAS; 0: none
    std::vector<std::unique_ptr<TExtraArticulo>> FExtras;
    std::vector<std::unique_ptr<TArticulo>> FArticulos;
};
