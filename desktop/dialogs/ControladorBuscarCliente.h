#pragma once
// The customer search: ERP customers (or prospects, when the caller asks)
// by code or by words in their name, tax number, address, telephones or
// e-mail; blocked customers only when asked; optionally only those with
// documents. Returns one code or, in multi-selection, several.
#include <set>
#include <string>
#include <vector>

#include "desktop/dialogs/ControladorBusqueda.h"

class TControladorBuscarCliente : public TControladorBusqueda {
public:
    TControladorBuscarCliente(TInterfazVentana& ui, const std::string& carpetaDatos, db::Database& bd,
                              db::Transaction& tr, int decimales);

    // Options of the caller, for one showing.
    bool FIniciarPosibles = false;
    bool FMostrarPosibles = false;
    bool FMultiSeleccion = false;

    void Mostrar() override;
    void Aceptar() override;
    void Cancelar() override;
    // Ends a showing: the options go back to their defaults.
    void Cerrar();

    // The three check boxes; each rebuilds the list. "Mostrar clientes
    // bloqueados" is kept in the placement file.
    void SetSoloConDocumentos(bool v);
    void SetBloqueados(bool v);
    void SetPosibles(bool v);
    bool SoloConDocumentos() const { return FSoloCon; }
    bool Bloqueados() const { return FBloqueados; }
    bool ModoPosibles() const { return FModoPosibles; }
    // "Buscar Cliente..." or "Buscar Posible Cliente...".
    std::string Titulo() const;

    // Multi-selection: the rows marked in the grid.
    void SetSeleccion(const std::set<int>& filas) { FFilasMarcadas = filas; }
    // The codes of the rows accepted in multi-selection, as text.
    const std::vector<std::string>& Seleccionados() const { return FSeleccionados; }
    // The accepted code, -1 for none.
    int Codigo() const { return FValor.IsNull() ? -1 : FValor.AsInteger(); }

protected:
    void ConstruirConsulta(const std::string& orden) override;
    void EstablecerOrdenInicial() override;
    std::string CampoClaveResultado() const override { return "CODIGO"; }

private:
    bool FSoloCon = false;
    bool FBloqueados = false;
    bool FModoPosibles = false;
    std::set<int> FFilasMarcadas;
    std::vector<std::string> FSeleccionados;
};
