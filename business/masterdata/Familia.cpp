/*
 * Keeps an article family in step with its table row and holds a separate, owned list of
 * subfamilies. The two halves are loaded apart: CargarFamilia reads the family's own columns and
 * CargarSubfamilias fills the list, neither calling the other. Clearing the family also empties
 * the list. The row reader accepts aliased or plain column names, so the same method serves
 * different queries.
 */
#include "business/masterdata/Familia.h"

#include <stdexcept>

#include "business/catalogue/SubFamilia.h"

// Defined here because turning a TSubFamilia pointer into a TObjetoGestion pointer needs the full
// class, which the header only declares by name.
TObjetoGestion* TFamiliaConjunto::GetElemento(int indice) { return GetSubfamilia(indice); }

TFamilia::TFamilia() {
    FCaption = "Familia";
    FTipo = "FAMILI";
    FTabla = "FAMILIA";
    FCamposClave = "FAMILIA_";
    FCodigoNumerico = false;
    FLongitudCodigo = 3;
}

// The list must be destroyed where TSubFamilia is a complete type, as it is in this file.
TFamilia::~TFamilia() { LimpiarSubfamilias(); }

void TFamilia::LimpiarFamilia() {
    LimpiarSubfamilias();
    FCodigo.clear();
    FNombre.clear();
    FCtaVentas.clear();
    FCtaCompras.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

namespace {
// The alias when the row has it, else the plain column, which must be there.
std::string AliasOColumna(db::Query& ds, const std::string& alias, const std::string& columna) {
    // The alias is tried first because in a joined row a plain NOMBRE may belong to another table.
    // A row with NOMFAM uses that value; one without it falls back to NOMBRE.
    if (db::Field* f = ds.FindField(alias)) return f->AsString();
    return ds.FieldByName(columna).AsString();
}
}  // namespace

void TFamilia::LeerDeDataSet(db::Query& ds) {
    // The code has no alias, so a joined row must supply it under FAMILIA_ itself.
    FCodigo = ds.FieldByName("FAMILIA_").AsString();
    FNombre = AliasOColumna(ds, "NOMFAM", "NOMBRE");
    FCtaVentas = AliasOColumna(ds, "CTACONF_VENTAS", "CTACON");
    FCtaCompras = AliasOColumna(ds, "CTACONF_COMPRAS", "CTACON_COMPRAS");
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Leaves the subfamily list untouched. When no row has the code the result is 0 and the object's
// texts and flags stay as they were.
int TFamilia::CargarFamilia(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    // These aliases are the names LeerDeDataSet looks for first; change them together.
    q.SQL().Add("SELECT FAMILIA_, NOMBRE AS NOMFAM, CTACON AS CTACONF_VENTAS, CTACON_COMPRAS AS CTACONF_COMPRAS "
                "FROM FAMILIA WHERE familia_ = :familia_");
    q.ParamByName("familia_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// The insert names no columns: FAMILIA holds exactly FAMILIA_, NOMBRE,
// CTACON and CTACON_COMPRAS, in this order.
int TFamilia::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO FAMILIA VALUES (UPPER(:familia_), :nombre, :ctacon_ventas, :ctacon_compras)");
    s.ParamByName("familia_").SetString(FCodigo);
    s.ParamByName("nombre").SetString(FNombre);
    s.ParamByName("ctacon_ventas").SetString(FCtaVentas);
    s.ParamByName("ctacon_compras").SetString(FCtaCompras);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// The code appears only in the WHERE clause, so this changes a row's name and accounts but cannot
// rename its key. If no row matches, the result is 0 and the flags are still set as after a save.
int TFamilia::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE FAMILIA SET nombre = :nombre, ctacon = :ctacon_ventas, ctacon_compras = :ctacon_compras "
                "WHERE familia_ = :familia_");
    s.ParamByName("familia_").SetString(FCodigo);
    s.ParamByName("nombre").SetString(FNombre);
    s.ParamByName("ctacon_ventas").SetString(FCtaVentas);
    s.ParamByName("ctacon_compras").SetString(FCtaCompras);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

rtl::Variant TFamilia::GetClave() { return rtl::Variant(FCodigo); }
void TFamilia::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TFamilia::TextoDescripcion() { return FNombre; }
std::string TFamilia::TextoSecundario() { return ""; }

// The count is taken before the list is emptied: 5 subfamilies give 5, and a second call gives 0.
// Pointers obtained from GetSubfamilia dangle afterwards.
int TFamilia::LimpiarSubfamilias() {
    int posiciones = 0;
    for (auto& subfamilia : FSubfamilias) {
        subfamilia.reset();
        ++posiciones;
    }
    FSubfamilias.clear();
    return posiciones;
}

// Call LimpiarSubfamilias first when a fresh list is wanted: loading 12 rows twice leaves 24
// entries, though each call returns 12.
int TFamilia::CargarSubfamilias(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT subfamilia_, nombre, ctacon, ctacon_compras");
    q.SQL().Add("FROM subfamilia");
    q.SQL().Add("ORDER BY subfamilia_ ASC");
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = 0;
    q.First();
    while (!q.Eof()) {
        auto subfamilia = std::make_unique<TSubFamilia>();
        // The raw pointer is taken before the move, which leaves the unique_ptr empty; the object
        // itself does not change address.
        TSubFamilia* sf = subfamilia.get();
        // The list owns the object before its fields are read, so if a column read throws, the
        // entry remains in the list partly filled and is freed with it.
        FSubfamilias.push_back(std::move(subfamilia));
        sf->SetCodigo(q.FieldByName("subfamilia_").AsString());
        sf->SetNombre(q.FieldByName("nombre").AsString());
        sf->SetCtaVentas(q.FieldByName("ctacon").AsString());
        sf->SetCtaCompras(q.FieldByName("ctacon_compras").AsString());
        ++filas;
        q.Next();
    }
    q.Close();
    return filas;
}

// The pointer is borrowed from the list; callers must not delete it.
TSubFamilia* TFamilia::GetSubfamilia(int indice) {
    if (indice < 0 || static_cast<size_t>(indice) >= FSubfamilias.size())
        throw std::out_of_range("Índice de subfamilia fuera de la lista: " + std::to_string(indice));
    return FSubfamilias[static_cast<size_t>(indice)].get();
}

int TFamilia::GetNumSubfamilias() { return static_cast<int>(FSubfamilias.size()); }

TSubFamilia* TFamilia::Subfamilia(int indice) { return GetSubfamilia(indice); }

// The target keeps its flags and whatever subfamilies it already holds.
TFamilia& TFamilia::Asignar(const TFamilia& otro) {
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    FCtaVentas = otro.FCtaVentas;
    FCtaCompras = otro.FCtaCompras;
    return *this;
}
