/*
 * Lists the rows of CONCEPTOCARTERA, narrowed by the caller's FTipo and by the typed words, and
 * gives back a code with its description. FTipo is read while the statement is built, so it must
 * be set before Mostrar. After a cancel or a refused accept, the code is -1 and the description
 * empty.
 */
#include "desktop/dialogs/ControladorBuscarConceptoCartera.h"

TControladorBuscarConceptoCartera::TControladorBuscarConceptoCartera(TInterfazVentana& ui,
                                                                     const std::string& carpetaDatos,
                                                                     db::Database& bd, db::Transaction& tr,
                                                                     int decimales)
    : TControladorBusqueda(ui, carpetaDatos, "FBuscarConceptoCartera", bd, tr, decimales) {
    FColumnas = {{"TIPO_", "Tipo", 46, true, 2},
                 {"CONCEPTO_", "Código", 107, true, 0},
                 {"DESCRIPCION", "Descripción", 96, true, 0},
                 {"CONTRAPARTIDA", "Contrapartida", 94, true, 1},
                 {"PARTIDA", "Partida", 0, false, 1}};
    // In the order of the select list, not of the grid, since ORDER BY uses this position: TIPO_
    // is the grid's first column but gives ORDER BY 2.
    FCampos = {"CONCEPTO_", "TIPO_", "DESCRIPCION", "PARTIDA", "CONTRAPARTIDA"};
    FCamposBusqueda = {"CONCEPTO_", "TIPO_", "DESCRIPCION", "PARTIDA", "CONTRAPARTIDA"};
    FConsultaBase = "SELECT CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA FROM CONCEPTOCARTERA";
    FCampoClave = "CONCEPTO_";
    FValor = rtl::Variant(-1);
    EstablecerOrdenInicial();
}

void TControladorBuscarConceptoCartera::ConstruirConsulta(const std::string& orden) {
    FParametros.clear();
    std::vector<std::string> condiciones;
    if (FTipo == "C" || FTipo == "P") {
        FParametros.emplace_back("TIPO", rtl::Variant(FTipo));
        condiciones.push_back("TIPO_ = :TIPO");
    }
    const std::string palabras = CondicionPalabras(FCamposBusqueda, PartirPalabras(Texto(), true), "P");
    // Parameters are bound by name, so putting the words first in the text does not disturb TIPO.
    if (!palabras.empty()) condiciones.insert(condiciones.begin(), palabras);
    std::string sentencia = FConsultaBase;
    for (size_t i = 0; i < condiciones.size(); ++i) sentencia += (i == 0 ? " WHERE " : " AND ") + condiciones[i];
    sentencia += " " + ClausulaOrden(orden);
    Abrir(sentencia, FParametros);
}

void TControladorBuscarConceptoCartera::Aceptar() {
    TControladorBusqueda::Aceptar();
    if (FResultado == mrOk) {
        FDescripcion = Valor(FilaActual(), "DESCRIPCION").AsString();
    } else {
        // The base class leaves the caller's key in place when no row can be accepted; here it is
        // cleared, so that Codigo() gives -1.
        FValor = rtl::Variant(-1);
        FDescripcion.clear();
    }
}

void TControladorBuscarConceptoCartera::Cancelar() {
    TControladorBusqueda::Cancelar();
    FValor = rtl::Variant(-1);
    FDescripcion.clear();
}
