/*
 * Keeps a dialog's settings in one section of an INI file and exports its lists. The constructor
 * fixes the path and the section, and later reads and writes go through the one IniFile it
 * creates. The integer and logical writers pass through GuardarValor, so a failed write is caught
 * in a single place. Exportar works on a copy of the list with unique titles and rows of equal
 * length, and reports progress and outcome through the window interface.
 */
#include "desktop/dialogs/ControladorBaseForm.h"

#include <algorithm>
#include <cctype>

#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"

namespace {

std::string Mayusculas(std::string s) {
    // The unsigned char parameter matters: toupper is undefined for the negative values that
    // accented bytes can have as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string Minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Recortar(const std::string& s) {
    // The range [a, b) shrinks from both ends past blanks and control characters; a text of blanks
    // alone ends with a == b and gives "".
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

}  // namespace

TControladorBaseForm::TControladorBaseForm(TInterfazVentana& ui, const std::string& carpetaDatos,
                                           const std::string& nombre)
    : FUi(ui) {
    // The placement file is the program's own: in its data folder, never at
    // the root of a drive or of the file system.
    const std::filesystem::path carpeta = carpetaDatos.empty() ? std::filesystem::path(".") : std::filesystem::path(carpetaDatos);
    FRutaColocacion = (carpeta / kFicheroColocacion).string();
    // Cuts at the last underscore: "Buscar_Art_2" uses section "Buscar_Art". A name such as "_1"
    // leaves nothing and falls back to the default section.
    const size_t guion = nombre.rfind('_');
    FSeccion = guion == std::string::npos ? nombre : nombre.substr(0, guion);
    if (FSeccion.empty()) FSeccion = kSeccionDefecto;
    FIni = std::make_unique<rtl::IniFile>(FRutaColocacion);
}

// Defined here because the header only declares IniFile, and unique_ptr needs the complete type to
// delete it.
TControladorBaseForm::~TControladorBaseForm() = default;

void TControladorBaseForm::Mostrar() { FResultado = mrCancel; }

std::string TControladorBaseForm::LeerValor(const std::string& clave, const std::string& defecto) const {
    return FIni->ReadString(FSeccion, clave, defecto);
}

int TControladorBaseForm::LeerEntero(const std::string& clave, int defecto) const {
    return FIni->ReadInteger(FSeccion, clave, defecto);
}

bool TControladorBaseForm::LeerLogico(const std::string& clave, bool defecto) const {
    // The empty default matches neither list below, so an absent key ends at the caller's default,
    // as an unrecognised word does.
    const std::string v = Mayusculas(Recortar(LeerValor(clave, "")));
    if (v == "TRUE" || v == "YES" || v == "Y" || v == "1") return true;
    if (v == "FALSE" || v == "NO" || v == "N" || v == "0") return false;
    return defecto;
}

void TControladorBaseForm::GuardarValor(const std::string& clave, const std::string& valor) {
    try {
        FIni->WriteString(FSeccion, clave, valor);
    } catch (const std::exception& e) {
        FUi.Informacion(std::string("No se ha podido guardar la posición de la ventana: ") + e.what());
    }
}

void TControladorBaseForm::GuardarEntero(const std::string& clave, int valor) {
    GuardarValor(clave, std::to_string(valor));
}

void TControladorBaseForm::GuardarLogico(const std::string& clave, bool valor) {
    // Both words are among those LeerLogico recognises, so a stored value reads back the same.
    GuardarValor(clave, valor ? "TRUE" : "FALSE");
}

std::string TControladorBaseForm::RaizFichero(TTipoLista tipo, const std::string& nombre, const std::string& clase) {
    std::string marca, prefijo;
    switch (tipo) {
        case TTipoLista::Rejilla: marca = "GRID"; prefijo = "dbg"; break;
        case TTipoLista::ListView: marca = "LISTVIEW"; prefijo = "lv"; break;
        case TTipoLista::StringGrid: marca = "GRID"; prefijo = "sg"; break;
        case TTipoLista::ListBox: marca = Mayusculas(clase); prefijo = "lb"; break;
        case TTipoLista::Memo: marca = Mayusculas(clase); prefijo = "mem"; break;
        case TTipoLista::Editor: marca = Mayusculas(clase); prefijo = "syn"; break;
    }
    const std::string mayus = Mayusculas(nombre);
    // A name containing the mark gives no stem. The test for an empty mark is needed because
    // find("") succeeds in every name, which would discard them all when no class is given. The
    // length check also keeps the substr(2) below from returning an empty text.
    if (nombre.size() <= 2 || (!marca.empty() && mayus.find(marca) != std::string::npos)) return "";
    // The prefix is compared without regard to case: "DbgLineas" also gives "lineas".
    if (Minusculas(nombre.substr(0, prefijo.size())) == prefijo) return Minusculas(nombre.substr(prefijo.size()));
    // A grid whose name does not start with its prefix loses its first two
    // letters all the same; other lists keep no stem.
    if (tipo == TTipoLista::Rejilla) return Minusculas(nombre.substr(2));
    return "";
}

// The comparison is exact, case included. Three columns titled "Precio" become "Precio", "Precio1"
// and "Precio11".
std::string TControladorBaseForm::NombreCampoUnico(const TTablaExportable& tabla, const std::string& titulo) {
    std::string nombre = Recortar(titulo);
    if (nombre.empty()) nombre = "Campo";
    while (std::find(tabla.Titulos.begin(), tabla.Titulos.end(), nombre) != tabla.Titulos.end()) nombre += "1";
    return nombre;
}

bool TControladorBaseForm::Exportar(const TTablaExportable& lista, TFormatoExportacion formato,
                                    const std::filesystem::path& fichero) {
    TTablaExportable tabla;
    tabla.Nombre = lista.Nombre;
    // Each title is checked against those already added, so the table must grow one title at a
    // time; the first of several equal titles keeps its name.
    for (const std::string& t : lista.Titulos) tabla.Titulos.push_back(NombreCampoUnico(tabla, t));
    tabla.Filas = lista.Filas;
    // Every row gets one cell per title: short rows are filled with empty cells, longer ones lose
    // the excess.
    for (auto& fila : tabla.Filas) fila.resize(tabla.Titulos.size());
    FUi.Informacion("Recorriendo lista de datos ...");
    std::string error;
    const bool ok = ExportadorTabla::Exportar(
        tabla, formato, fichero, [this](int posicion, int total) { FUi.Progreso(posicion, total); }, &error);
    // Resets the progress display before the result is looked at, so a failed export does not
    // leave it halfway.
    FUi.Progreso(0, 0);
    if (!ok) {
        FUi.Error("No se ha podido exportar la lista a " + fichero.string() + ": " + error);
        return false;
    }
    FUi.Informacion("Lista exportada a " + fichero.string());
    return true;
}
