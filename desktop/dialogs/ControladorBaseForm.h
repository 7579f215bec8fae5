#pragma once
// What every ERP-side dialog (search dialogs, name prompt, variant picker)
// shares, without widgets: the result it reports when it closes, its
// placement and chosen settings in the placement file "AlmPosMaestros.ini",
// and the export of one of its lists to a file.
#include <filesystem>
#include <memory>
#include <string>

#include "desktop/grid/ExportadorTabla.h"
#include "desktop/window/InterfazVentana.h"
#include "desktop/grid/TablaExportable.h"

namespace rtl {
class IniFile;
}

class TControladorBaseForm {
public:
    // Modal results as the dialogs report them.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    static constexpr const char* kFicheroColocacion = "AlmPosMaestros.ini";
    static constexpr const char* kSeccionDefecto = "CONF_VISUAL";

    // Kinds of list a dialog exports; each names its file stem its own way.
    enum class TTipoLista { Rejilla, ListView, StringGrid, ListBox, Memo, Editor };

    // `carpetaDatos` is the program's data folder (the placement file lives
    // there, never elsewhere); `nombre` the dialog's name: instances named
    // with "_1", "_2" appended share the section of the name before it.
    TControladorBaseForm(TInterfazVentana& ui, const std::string& carpetaDatos, const std::string& nombre);
    virtual ~TControladorBaseForm();
    TControladorBaseForm(const TControladorBaseForm&) = delete;
    TControladorBaseForm& operator=(const TControladorBaseForm&) = delete;

    // Each showing starts as a cancel: only OK in this showing makes it OK.
    virtual void Mostrar();
    // OK and Close.
    virtual void Aceptar() { FResultado = mrOk; }
    virtual void Cancelar() { FResultado = mrCancel; }
    int Resultado() const { return FResultado; }

    // --- placement file ---------------------------------------------------
    const std::string& RutaColocacion() const { return FRutaColocacion; }
    const std::string& Seccion() const { return FSeccion; }
    // A stored value of this dialog ("Left", "cbBloqueados.Checked", ...);
    // the default when the file or the key is absent.
    std::string LeerValor(const std::string& clave, const std::string& defecto) const;
    int LeerEntero(const std::string& clave, int defecto) const;
    bool LeerLogico(const std::string& clave, bool defecto) const;
    // Stores a value. A placement that cannot be written is no reason to
    // stop the dialog: it is reported in the information line.
    void GuardarValor(const std::string& clave, const std::string& valor);
    void GuardarEntero(const std::string& clave, int valor);
    void GuardarLogico(const std::string& clave, bool valor);

    // --- export -----------------------------------------------------------
    // The stem of the export file's name from the list's name ("dbgLineas"
    // gives "lineas", "DBGrid1" nothing); `clase` is the control's class
    // name, which marks a name the designer gave it.
    static std::string RaizFichero(TTipoLista tipo, const std::string& nombre, const std::string& clase = "");
    // A column title that no earlier title of the table has: the title
    // trimmed, "Campo" when empty, "1" appended while it is taken.
    static std::string NombreCampoUnico(const TTablaExportable& tabla, const std::string& titulo);
    // Writes the list to the file in the chosen format, with progress in
    // the window; false with the reason shown when it cannot be written.
    bool Exportar(const TTablaExportable& lista, TFormatoExportacion formato, const std::filesystem::path& fichero);

protected:
    TInterfazVentana& FUi;
    int FResultado = mrCancel;

private:
    std::string FRutaColocacion;
    std::string FSeccion;
    std::unique_ptr<rtl::IniFile> FIni;
};
