#pragma once
// The PrestaShop element association window without widgets: one element
// kind at a time, every ERP element beside the shop id its link row holds.
// Editing a row's key (typed or picked from the shop) and posting it runs
// the conflict check and writes the link row in the window's own
// transaction, committed at every re-read and when the controller goes.
// Search and sort re-read the grid; the search narrows it with the grid's
// filter, so the row count always follows the search.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "desktop/ControladorRejilla.h"
#include "desktop/config/InterfazAsociacionPS.h"
#include "desktop/config/TipoAsociacionPS.h"
#include "platform/db/Query.h"

class TPrestaShopServerData;
class TSelectorTiendaPS;

class TControladorAsociacionPS {
public:
    TControladorAsociacionPS(TPrestaShopServerData& dm, TInterfazAsociacionPS& ui);
    // Commits the window's transaction (a row still in editing is dropped).
    ~TControladorAsociacionPS();

    TControladorRejilla& Rejilla() { return FRejilla; }
    void Selector(TSelectorTiendaPS* selector) { FSelector = selector; }

    // The kind selector: -1 none, 0 to 10. False when the save question was
    // cancelled (kind and row stay as they were) or a refused post kept the
    // row in editing.
    bool CambiarTipoElemento(int tipo);
    int TipoElemento() const { return FRejilla.TipoElemento(); }

    // --- editing ----------------------------------------------------------
    // Only the key cell is typed in: MODULE, or ID (for products only while
    // "Enlazado" is not ticked).
    bool PuedeEditar(std::size_t fila, const std::string& campo) const;
    // Puts a value into the row's key cell; a row being edited elsewhere is
    // posted first (leaving a row posts it). False when refused.
    bool EditarClave(std::size_t fila, const std::string& valor);
    bool Editando() const { return FFilaEditada >= 0; }
    int FilaEditada() const { return FFilaEditada; }
    // Posts the row being edited: conflict check, then the kind's write
    // statement. False (the row stays in editing) when refused.
    bool Guardar();
    // Drops the row's edit, its values back.
    void CancelarEdicion();
    // Asked before a kind change, a sort or closing.
    TInterfazAsociacionPS::TRespuesta PreguntarGuardarCambios();
    // The window may close (asks to save first).
    bool PuedeCerrar();

    // --- actions ------------------------------------------------------------
    // The search button and Enter: posts a row being edited (a refusal
    // keeps it and searches nothing), then re-reads the grid and filters it.
    bool Buscar();
    // A click on a column title: orders the grid by that column through the
    // database, ascending first, then reversing (products too).
    bool ClickTitulo(std::size_t columna);
    const std::string& CampoOrden() const { return FCampoOrden; }
    bool OrdenAscendente() const { return FAscendente; }
    // Products: ticks or unticks "Enlazado"; unticking may delete the
    // product in the shop.
    void CambiarEnlazado(std::size_t fila);
    // Payment methods: toggles "Anticipo".
    void CambiarAnticipo(std::size_t fila);
    // The ellipsis button or F3 on the key cell.
    void BuscarEnTienda(std::size_t fila);

private:
    void Leer();
    void Refrescar();
    void Commit();
    bool EntrarEdicion(std::size_t fila);
    void SalirEdicion();
    std::string Valor(std::size_t fila, const std::string& campo) const;
    void Info(const std::string& t) { FRejilla.MostrarInfo(t); }

    TPrestaShopServerData& FDm;
    TInterfazAsociacionPS& FUI;
    TSelectorTiendaPS* FSelector = nullptr;
    TControladorRejilla FRejilla;
    db::Transaction FTransaccion;
    db::Query FDataSet;
    db::Query FQuery;
    std::string FCampoOrden;  // "" the kind's default
    bool FAscendente = true;
    int FFilaEditada = -1;
    std::vector<std::string> FOriginal;
};
