/*
 * Implements what the output devices have in common: loading and deleting a row by code, and
 * freeing the articles held in FArticulos. The table and key column come from FTabla and
 * FCamposClave, which a derived class has to fill in before Cargar or Eliminar runs. Cargar leaves
 * the reading of the columns to the derived class's LeerDeDataSet. The article list is emptied by
 * the destructor, by Limpiar and at the start of each load.
 */
#include "business/masterdata/DispositivoSalida.h"

#include <stdexcept>

#include "business/catalogue/Articulo.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/purchases/Proveedor.h"
#include "business/catalogue/SubFamilia.h"

TDispositivoSalida::TDispositivoSalida() {
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
}

TDispositivoSalida::~TDispositivoSalida() { LimpiarArticulos(); }

void TDispositivoSalida::LimpiarArticulos() {
    for (auto& articulo : FArticulos) {
        if (!articulo) continue;
        // The subfamily goes before the article's family because the comparison needs
        // articulo->Familia intact. Once that pointer were deleted and nulled, a family shared by
        // both would look like a separate one and be deleted twice.
        if (TSubFamilia* sf = articulo->SubFamilia) {
            // A subfamily may share the article's family or carry one of its
            // own; each family is freed once.
            if (sf->Familia && sf->Familia != articulo->Familia) delete sf->Familia;
            sf->Familia = nullptr;
            delete sf;
            articulo->SubFamilia = nullptr;
        }
        delete articulo->Familia;
        articulo->Familia = nullptr;
        delete articulo->Magnitud;
        articulo->Magnitud = nullptr;
        delete articulo->Iva;
        articulo->Iva = nullptr;
        delete articulo->Proveedor;
        articulo->Proveedor = nullptr;
        articulo.reset();
    }
    FArticulos.clear();
}

void TDispositivoSalida::Limpiar() {
    FCodigo.clear();
    FDescripcion.clear();
    LimpiarArticulos();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

int TDispositivoSalida::Cargar(db::Query& q) {
    // The list is emptied before the query, so a code without a row also ends with no articles,
    // while code and description stay.
    LimpiarArticulos();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT *");
    // Table and column names cannot be bound as parameters, so they are joined into the text; the
    // code itself is bound.
    q.SQL().Add("FROM " + FTabla);
    q.SQL().Add("WHERE " + FCamposClave + " = :COD_");
    q.ParamByName("COD_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = 0;
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
        filas = q.RecordCount();
    }
    q.Close();
    return filas;
}

int TDispositivoSalida::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM " + FTabla + " WHERE " + FCamposClave + " = :COD_");
    s.ParamByName("COD_").SetString(FCodigo);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

rtl::Variant TDispositivoSalida::GetClave() { return rtl::Variant(FCodigo); }
void TDispositivoSalida::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TDispositivoSalida::TextoDescripcion() { return FDescripcion; }

// The list keeps ownership, so the pointer is good only until the articles are freed. With 3
// articles, 0 to 2 are valid and 3 throws.
TArticulo* TDispositivoSalida::GetArticulo(int indice) const {
    if (indice < 0 || static_cast<size_t>(indice) >= FArticulos.size())
        throw std::out_of_range("Índice de artículo fuera de la lista: " + std::to_string(indice));
    return FArticulos[static_cast<size_t>(indice)].get();
}
