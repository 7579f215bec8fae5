#pragma once
// What the association windows of both shops share, without widgets: one
// element kind at a time, every ERP element beside the shop id its link row
// holds. Editing a row's key (typed or picked from the shop) and posting it
// runs the kind's conflict check, which refuses the row when it cannot run
// or the id is not of the kind's type, and writes the link row in the
// window's own transaction, committed at every re-read and when the
// controller goes. Search (an edited row is posted first) and sort re-read
// the grid. The shop's own part (its kinds, the deletion of a product, the
// parent of a pick) comes from the derived controller.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/grid/ControladorRejilla.h"
#include "desktop/config/InterfazAsociacion.h"
#include "desktop/config/TipoAsociacion.h"
#include "desktop/window/EsperaCancelable.h"
#include "platform/db/Query.h"

class TPrestaShopServerData;
class TSelectorTienda;

class TControladorAsociacion {
public:
    TControladorAsociacion(TPrestaShopServerData& dm, TInterfazAsociacion& ui);
    // Commits the window's transaction (a row still in editing is dropped).
    virtual ~TControladorAsociacion();
    TControladorAsociacion(const TControladorAsociacion&) = delete;
    TControladorAsociacion& operator=(const TControladorAsociacion&) = delete;

    TControladorRejilla& Rejilla() { return FRejilla; }
    void Selector(TSelectorTienda* selector) { FSelector = selector; }

    // The kind selector: -1 none, 0 to NumTipos()-1. False when the save
    // question was cancelled (kind and row stay as they were) or a refused
    // post kept the row in editing.
    bool CambiarTipoElemento(int tipo);
    int TipoElemento() const { return FRejilla.TipoElemento(); }

    // --- editing ----------------------------------------------------------
    // Only the key cell is typed in (a product's only while "Enlazado" is
    // not ticked).
    bool PuedeEditar(std::size_t fila, const std::string& campo) const;
    // Puts a value into the row's key cell; a row being edited elsewhere is
    // posted first. False when refused.
    bool EditarClave(std::size_t fila, const std::string& valor);
    bool Editando() const { return FFilaEditada >= 0; }
    int FilaEditada() const { return FFilaEditada; }
    // Posts the row being edited: conflict check, then the kind's write
    // statement. False (the row stays in editing) when refused.
    bool Guardar();
    // The user moved to another row: the row being edited (a typed or
    // picked id) is posted. False when the post was refused (the edited row
    // stays in editing).
    bool CambiarFila(std::size_t fila);
    // Drops the row's edit, its values back.
    void CancelarEdicion();
    // Asked before a kind change, a sort or closing (Esc, the close box or
    // any other way out).
    TInterfazAsociacion::TRespuesta PreguntarGuardarCambios();
    bool PuedeCerrar();

    // --- actions ------------------------------------------------------------
    bool Buscar();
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

protected:
    virtual const TTipoAsociacion& Tipo(int tipo) const = 0;
    virtual int NumTipos() const = 0;
    // The question asked before a product is deleted in the shop.
    virtual std::string PreguntaDesvincular() const = 0;
    // True when "Enlazado" is unticked only once the user agreed to delete
    // the product (and the shop did); false when it is stored unticked
    // first and the deletion offered afterwards.
    virtual bool DesmarcarTrasRespuesta() const = 0;
    // Deletes the product in the shop and clears its link (on FQuery); the
    // reason of a failure in `motivo`.
    virtual bool EliminarEnTienda(int32_t id, db::Query& query, std::string& motivo) = 0;
    // The parent id the kind's pick dialog lists the children of, "" for a
    // kind without one; nullopt when the pick cannot go on (already told).
    virtual std::optional<std::string> IdPadre(int tipo, std::size_t fila);

    std::string Valor(std::size_t fila, const std::string& campo) const;
    // EliminarEnTienda with the window painting while the shop answers (the
    // user's input refused meanwhile); a termination request ends it.
    bool EliminarEsperando(int32_t id, std::string& motivo);
    TPrestaShopServerData& FDm;
    TEsperaCancelable FEspera;
    TInterfazAsociacion& FUI;
    db::Transaction FTransaccion;  // before the queries that use it
    db::Query FQuery;

    // For the derived constructor: opens the window with kind -1.
    void Abrir();

private:
    void Leer();
    void Refrescar(bool ultimaBusqueda = false);
    void Commit();
    bool EntrarEdicion(std::size_t fila);
    void SalirEdicion();
    void Info(const std::string& t) { FRejilla.MostrarInfo(t); }
    void Desvincular(std::size_t fila, const std::string& id);

    TSelectorTienda* FSelector = nullptr;
    TControladorRejilla FRejilla;
    db::Query FDataSet;
    std::string FCampoOrden;  // "" the kind's default
    bool FAscendente = true;
    int FFilaEditada = -1;
    std::vector<std::string> FOriginal;
};
