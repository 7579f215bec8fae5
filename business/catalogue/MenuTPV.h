#pragma once
// A set menu (MENU, key MENU_): a restaurant menu sold as one article, with
// a number of dishes and an ordered list of courses (TGrupo), each listing
// the dishes a diner picks from. Every dish of every course is one ARTMENU
// row. The menu and its own article share one code; the component list of
// the composite base is not used.
#include <cstdint>
#include <memory>
#include <vector>

#include "business/catalogue/Grupo.h"
#include "business/catalogue/Kit.h"

class TMenuTPV : public TKit {
public:
    TMenuTPV();
    ~TMenuTPV() override;

    // NPLATOS 0, the own article cleared with the menu defaults (family
    // "MEN", subfamily "MENU", both VAT codes 10, unit "U"), courses freed;
    // then the composite's fields.
    void Limpiar() override;
    // Code from MMENU_ (else MENU_), name from MNOMBRE (else NOMBRE),
    // NPLATOS from MNPLATOS (else NPLATOS); marks the menu loaded.
    void LeerDeDataSet(db::Query& dataset) override;
    bool Existe(db::Query& query) override;
    // The own article when ARTICULO lacks it (with the menu's cost), the
    // MENU row, then every course numbered 0, 1, 2 ... in list order and
    // its dishes numbered 0, 1, 2 ... within it (a chosen variant that is
    // new is inserted before its dish row). The MENU rows inserted.
    int Insertar(db::Statement& statement) override;
    // The header, the courses with their dishes (full articles with their
    // menu values and chosen variants; dishes whose article has a leaving
    // date left out), then the own article. The rows of the menu query; a
    // menu whose every dish has left loads its header alone and answers 1;
    // 0 when there is no such menu.
    int Cargar(db::Query& query) override;
    // The ARTMENU and MENU rows; the own article's row stays.
    int Eliminar(db::Statement& statement) override;
    // The own article inserted or updated in full (not its stock), the MENU
    // row updated and the dish rows replaced as the insert writes them.
    // The MENU rows updated.
    int Actualizar(db::Statement& statement) override;
    void LeerCabeceraDeDataSet(db::Query& dataset) override;
    // For each course with dishes, the average over its dishes of cost
    // price times quantity; the sum of the averages, stored as the own
    // article's cost price and returned.
    double CalcularCoste() override;

    // Code, name, price, own article, NPLATOS and copies of the courses
    // (without owner).
    TMenuTPV& Asignar(const TMenuTPV& otro);
    // Out of range: std::out_of_range.
    TGrupo* GetGrupo(int indice) const { return FGrupos.at(static_cast<size_t>(indice)).get(); }
    int GetNumGrupos() const { return static_cast<int>(FGrupos.size()); }
    // Appends a new empty course and returns it.
    TGrupo& NuevoGrupo();
    void LimpiarGrupos();
    void SetNumPlatos(int32_t v) { FNumPlatos = v; }
    int32_t GetNumPlatos() const { return FNumPlatos; }

private:
    int Guardar(db::Statement& statement, bool actualizar);
    void InsertarPlatos(db::Statement& statement);
    int CargarMenu(db::Query& query);
    // The dish rows of the current row's dish (read on the row it starts
    // on), leaving the query on the next dish's first row.
    void LeerPlato(db::Query& query, db::Query& auxiliar, TGrupo& grupo);

    int32_t FNumPlatos = 0;  // NPLATOS
    std::vector<std::unique_ptr<TGrupo>> FGrupos;
};
