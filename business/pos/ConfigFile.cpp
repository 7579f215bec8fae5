/*
 * Holds the values of a terminal's settings in FValores, a vector parallel to the rows of
 * AjustesTerminal(), and writes them to INI files and settings stores. Setters and getters go
 * through Indice, which turns a path into a row number and checks the kind of value. Guardar runs
 * GuardarFase up to three times; a phase walks the table, picks the rows carrying its number and
 * hands them to EscribirIni and EscribirAlmacen according to their destination bits. Files and
 * transaction are then completed together, in an order that lets a failure undo both.
 */
#include "business/pos/ConfigFile.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <map>
#include <set>
#include <stdexcept>

#include "business/pos/AlmacenAjustesBD.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ProtectedValue.h"

namespace {
using T = TAjusteTerminal::Tipo;

// Built once, on first use, and kept for the life of the program, so the table must not change its
// order afterwards. If two rows had the same path, emplace would keep the first.
const std::map<std::string, size_t>& IndicePorRuta() {
    static const std::map<std::string, size_t> indice = [] {
        std::map<std::string, size_t> m;
        const auto& ajustes = AjustesTerminal();
        for (size_t i = 0; i < ajustes.size(); ++i) m.emplace(ajustes[i].Ruta(), i);
        return m;
    }();
    return indice;
}

bool EsEntero(T t) { return t == T::Natural8 || t == T::Entero16 || t == T::Natural16 || t == T::Entero32; }

// Wraps a number into the width of its setting instead of rejecting it: 300 in a Natural8 becomes
// 44, 40000 in an Entero16 becomes -25536, and 70000 in a Natural16 becomes 4464.
int64_t EnAncho(T t, int64_t v) {
    switch (t) {
        case T::Natural8: return static_cast<uint8_t>(v);
        case T::Entero16: return static_cast<int16_t>(v);
        case T::Natural16: return static_cast<uint16_t>(v);
        default: return static_cast<int32_t>(v);
    }
}

// The lines joined by commas; a line that is empty or holds a blank, a comma
// or a double quote goes in double quotes, its double quotes doubled.
std::string TextoComa(const std::vector<std::string>& lineas) {
    std::string r;
    for (size_t i = 0; i < lineas.size(); ++i) {
        if (i) r += ',';
        const std::string& l = lineas[i];
        // Quoting an empty line keeps two cases apart: a list with no lines gives an empty text,
        // while a list with one empty line gives a pair of quotes.
        if (l.empty() || l.find_first_of(" ,\"") != std::string::npos) {
            r += '"';
            for (char c : l) {
                if (c == '"') r += '"';
                r += c;
            }
            r += '"';
        } else {
            r += l;
        }
    }
    return r;
}

// One bit per style, so the styles add up: bold and underlined gives 1 + 4 = 5.
int32_t EstiloFuente(const TFuente& f) {
    return (f.Negrita ? 1 : 0) | (f.Cursiva ? 2 : 0) | (f.Subrayada ? 4 : 0) | (f.Tachada ? 8 : 0);
}

// The time of day alone, to the millisecond: the date part becomes
// 30 December 1899.
rtl::TDateTime SoloHora(rtl::TDateTime v) {
    // In a TDateTime the fraction is the time of day even when the date is negative, hence the
    // absolute value: both 45000.25 and -1.25 give 21600000 ms, which is 06:00.
    const double ms = std::round(std::fabs(v - std::trunc(v)) * 86400000.0);
    // A time within half a millisecond of midnight rounds up to 86400000, a whole day, which would
    // move the date to 31 December 1899; it becomes 00:00 instead.
    return ms >= 86400000.0 ? 0.0 : ms / 86400000.0;
}

const char* const kSeccionClientesGasto = "Posavel_CliGasto";
const char* const kSeccionImpresorasTickets = "ImpresorasTickets";
}  // namespace

TConfigFile::TConfigFile(const std::string& rutaIniPrincipal, const std::string& rutaIniPreferencias,
                         const std::string& rutaIniTerminal, const std::string& rutaIniCaja,
                         rtl::ValueProtector* protector)
    : FProtector(protector), FValores(AjustesTerminal().size()) {
    // Buffered: the values of a phase reach the files only once the phase
    // has been stored as a whole.
    FIni[Principal] = std::make_unique<rtl::IniFile>(rutaIniPrincipal, rtl::IniFile::Mode::Buffered);
    FIni[Preferencias] = std::make_unique<rtl::IniFile>(rutaIniPreferencias, rtl::IniFile::Mode::Buffered);
    FIni[Terminal] = std::make_unique<rtl::IniFile>(rutaIniTerminal, rtl::IniFile::Mode::Buffered);
    FIni[Caja] = std::make_unique<rtl::IniFile>(rutaIniCaja, rtl::IniFile::Mode::Buffered);
}

TConfigFile::~TConfigFile() = default;

// Finds the row of a path and checks that its kind is a or b. Asking for Entero32 also accepts the
// narrower whole-number kinds, which is why SetEntero and GetEntero serve the four of them; the
// date methods pass two kinds to accept FechaHora and Fecha alike.
size_t TConfigFile::Indice(const std::string& ruta, T a, T b) const {
    const auto& indice = IndicePorRuta();
    auto it = indice.find(ruta);
    if (it == indice.end()) throw std::invalid_argument("No hay ningún ajuste del terminal \"" + ruta + "\"");
    const T t = AjustesTerminal()[it->second].TipoValor;
    const bool vale = t == a || t == b || (a == T::Entero32 && EsEntero(t));
    if (!vale) throw std::invalid_argument("El ajuste del terminal \"" + ruta + "\" es de otro tipo");
    return it->second;
}

void TConfigFile::SetFlag(const std::string& r, bool v) { FValores[Indice(r, T::Flag, T::Flag)].Flag = v; }
void TConfigFile::SetEntero(const std::string& r, int64_t v) {
    const size_t i = Indice(r, T::Entero32, T::Entero32);
    // Narrowed here and not at the save, so that GetEntero already answers the number that will be
    // written.
    FValores[i].Entero = EnAncho(AjustesTerminal()[i].TipoValor, v);
}
void TConfigFile::SetReal(const std::string& r, double v) {
    // The trip through float loses digits at once: 0.1 is read back as about 0.100000001.
    FValores[Indice(r, T::Real32, T::Real32)].Real = static_cast<float>(v);
}
void TConfigFile::SetFechaHora(const std::string& r, rtl::TDateTime v) {
    // Dates share the Real member with the Real32 settings; the kind check in Indice keeps the two
    // uses apart.
    FValores[Indice(r, T::FechaHora, T::Fecha)].Real = v;
}
void TConfigFile::SetTexto(const std::string& r, const std::string& v) { FValores[Indice(r, T::Texto, T::Texto)].Texto = v; }
void TConfigFile::SetLista(const std::string& r, const std::vector<std::string>& v) {
    FValores[Indice(r, T::Lista, T::Lista)].Lista = v;
}
void TConfigFile::SetFuente(const std::string& r, const TFuente& v) { FValores[Indice(r, T::Fuente, T::Fuente)].Fuente = v; }
bool TConfigFile::GetFlag(const std::string& r) const { return FValores[Indice(r, T::Flag, T::Flag)].Flag; }
int64_t TConfigFile::GetEntero(const std::string& r) const { return FValores[Indice(r, T::Entero32, T::Entero32)].Entero; }
double TConfigFile::GetReal(const std::string& r) const { return FValores[Indice(r, T::Real32, T::Real32)].Real; }
rtl::TDateTime TConfigFile::GetFechaHora(const std::string& r) const {
    return FValores[Indice(r, T::FechaHora, T::Fecha)].Real;
}
const std::string& TConfigFile::GetTexto(const std::string& r) const { return FValores[Indice(r, T::Texto, T::Texto)].Texto; }
const std::vector<std::string>& TConfigFile::GetLista(const std::string& r) const {
    return FValores[Indice(r, T::Lista, T::Lista)].Lista;
}
const TFuente& TConfigFile::GetFuente(const std::string& r) const { return FValores[Indice(r, T::Fuente, T::Fuente)].Fuente; }

std::string TConfigFile::RutaPerfil(const std::string& ruta) const {
    if (!GetFlag("General\\ConfVisualTerminal")) return ruta;
    const size_t barra = ruta.find('\\');
    const std::string& perfil = GetPerfilTerminal();
    if (barra == std::string::npos) return perfil;
    // The backslash is taken twice, once at the end of the first piece and once at the start of
    // the last. For "Botonera\X" barra is 8, so the pieces are "Botonera\", the code and "\X".
    return ruta.substr(0, barra + 1) + perfil + ruta.substr(barra);
}

// Gives the form in which a text is stored, for files and stores alike. The order of the tests
// matters: an empty text is settled before the protector is needed, so an unset credential can be
// saved without one. The exception for a missing protector is thrown inside GuardarFase and undoes
// the whole phase.
std::string TConfigFile::TextoAEscribir(const TAjusteTerminal& a, const std::string& texto) {
    if ((a.Formas & TAjusteTerminal::kBlancoSiVacio) && texto.empty()) return " ";
    if (!(a.Formas & TAjusteTerminal::kProtegido) || texto.empty()) return texto;
    if (!FProtector)
        throw rtl::Exception("No se puede guardar protegido el valor \"" + a.Ruta() +
                             "\": no hay clave para proteger las credenciales");
    return FProtector->Protect(texto);
}

void TConfigFile::EscribirIni(const TAjusteTerminal& a, Valor& v, rtl::IniFile& ini) {
    const std::string clave = a.Clave;
    switch (a.TipoValor) {
        case T::Flag: ini.WriteBool(a.Seccion, clave, v.Flag); break;
        case T::Natural8:
        case T::Entero16:
        case T::Natural16:
        // The cast loses nothing, because EnAncho has already brought the value within the range
        // of its kind, at most 32 bits signed.
        case T::Entero32: ini.WriteInteger(a.Seccion, clave, static_cast<int32_t>(v.Entero)); break;
        case T::Real32: ini.WriteFloat(a.Seccion, clave, v.Real); break;
        case T::FechaHora: ini.WriteDateTime(a.Seccion, clave, v.Real); break;
        case T::Fecha: ini.WriteDate(a.Seccion, clave, v.Real); break;
        case T::Texto: ini.WriteString(a.Seccion, clave, TextoAEscribir(a, v.Texto)); break;
        case T::Lista: ini.WriteString(a.Seccion, clave, TextoComa(v.Lista)); break;
        case T::Fuente:
            // A font has no single key: it is spread over four, made by adding a suffix to the key
            // of the setting.
            ini.WriteString(a.Seccion, clave + "Name", v.Fuente.Nombre);
            ini.WriteInteger(a.Seccion, clave + "Color", v.Fuente.Color);
            ini.WriteInteger(a.Seccion, clave + "Size", v.Fuente.Tamano);
            ini.WriteInteger(a.Seccion, clave + "Style", EstiloFuente(v.Fuente));
            break;
    }
}

void TConfigFile::EscribirAlmacen(const TAjusteTerminal& a, Valor& v, TAlmacenAjustesBD& almacen) {
    const bool perfil = a.Formas & TAjusteTerminal::kPerfil;
    // Lists marked kTextoComa skip this branch and are written further down as one comma-joined
    // text, the same form the INI files get.
    if (a.TipoValor == T::Lista && !(a.Formas & TAjusteTerminal::kTextoComa)) {
        // A list lives under its section, its key naming the items.
        almacen.WriteStringList(perfil ? RutaPerfil(a.Seccion) : a.Seccion, v.Lista, a.Clave);
        return;
    }
    const std::string ruta = perfil ? RutaPerfil(a.Ruta()) : a.Ruta();
    switch (a.TipoValor) {
        case T::Flag: almacen.WriteBoolean(ruta, v.Flag); break;
        case T::Natural8:
        case T::Entero16:
        case T::Natural16:
        case T::Entero32: almacen.WriteInteger(ruta, v.Entero); break;
        case T::Real32: almacen.WriteFloat(ruta, v.Real); break;
        case T::FechaHora:
        // Unlike the INI files, a store gets both kinds through the same call, so a Fecha keeps
        // whatever time its value carries.
        case T::Fecha: almacen.WriteDateTime(ruta, v.Real); break;
        case T::Texto: almacen.WriteString(ruta, TextoAEscribir(a, v.Texto)); break;
        case T::Lista: almacen.WriteString(ruta, TextoComa(v.Lista)); break;
        case T::Fuente:
            almacen.WriteString(ruta + "Name", v.Fuente.Nombre);
            almacen.WriteInteger(ruta + "Color", v.Fuente.Color);
            almacen.WriteInteger(ruta + "Size", v.Fuente.Tamano);
            almacen.WriteInteger(ruta + "Style", EstiloFuente(v.Fuente));
            break;
    }
}

namespace {

// A settings file as it stood before a phase wrote it, kept beside it so
// that a phase that cannot finish puts it back: the file ends either all
// new or all old.
struct Resguardo {
    std::string Ruta;
    std::string Copia;
    // False when there was no file before the phase; undoing then means deleting the new file, as
    // there is no copy to bring back.
    bool Existia = false;
};

// A copy that fails throws, which stops the phase before its files are touched. A copy left over
// from an earlier run is overwritten.
Resguardo Resguardar(const std::string& ruta) {
    Resguardo r{ruta, ruta + ".resguardo", false};
    std::error_code ec;
    if (std::filesystem::exists(ruta, ec)) {
        r.Existia = true;
        std::filesystem::copy_file(ruta, r.Copia, std::filesystem::copy_options::overwrite_existing);
    }
    return r;
}

// Runs while another exception is being handled, so errors go to an error_code and are ignored; a
// throw out of a noexcept function would end the program. Restoring a file not yet rewritten does
// no harm, as the copy has the same contents.
void Restaurar(const Resguardo& r) noexcept {
    std::error_code ec;
    if (r.Existia) std::filesystem::rename(r.Copia, r.Ruta, ec);
    else std::filesystem::remove(r.Ruta, ec);
}

void Descartar(const Resguardo& r) noexcept {
    std::error_code ec;
    if (r.Existia) std::filesystem::remove(r.Copia, ec);
}

}  // namespace

void TConfigFile::GuardarFase(int fase, TAlmacenAjustesBD* almacen) {
    // Indexed by the Ini enumeration: the order here must follow Principal, Preferencias,
    // Terminal, Caja, or values would go to the wrong file.
    static constexpr uint8_t kDestinoIni[NumIni] = {TAjusteTerminal::kIniPrincipal, TAjusteTerminal::kIniPreferencias,
                                                    TAjusteTerminal::kIniTerminal, TAjusteTerminal::kIniCaja};
    // Phase 0 also lands on kAlmacen2, without effect, since Guardar passes it no store.
    const uint8_t almacenDestino = fase == 1 ? TAjusteTerminal::kAlmacen1 : TAjusteTerminal::kAlmacen2;
    std::set<int> tocados;
    std::vector<Resguardo> resguardos;
    db::Transaction* tr = almacen ? &almacen->GetTransaction() : nullptr;
    // Remembers who started the transaction: the failure path rolls it back only if it was started
    // here.
    const bool iniciada = tr && !tr->InTransaction();
    try {
        for (int f = 0; f < NumIni; ++f) FIni[static_cast<size_t>(f)]->Reload();
        if (iniciada) tr->StartTransaction();
        const auto& ajustes = AjustesTerminal();
        for (size_t i = 0; i < ajustes.size(); ++i) {
            const TAjusteTerminal& a = ajustes[i];
            if (a.Fase != fase) continue;
            Valor& v = FValores[i];
            // Changes the value in the record itself, so files, store and later reads see the same
            // time of day.
            if (a.Formas & TAjusteTerminal::kSoloHora) v.Real = SoloHora(v.Real);
            for (int f = 0; f < NumIni; ++f) {
                if (!(a.Destinos & kDestinoIni[f])) continue;
                EscribirIni(a, v, *FIni[static_cast<size_t>(f)]);
                // Files that received nothing stay out of the set and are neither copied nor
                // rewritten.
                tocados.insert(f);
            }
            if (almacen && (a.Destinos & almacenDestino)) EscribirAlmacen(a, v, *almacen);
        }
        if (fase == 2) {
            rtl::IniFile& terminal = *FIni[Terminal];
            // Erased first so that a printer dropped from the list leaves no old key behind. The
            // file counts as touched even with an empty list, because the erasure itself must
            // reach the disk.
            terminal.EraseSection(kSeccionImpresorasTickets);
            for (const auto& [nombre, valor] : FImpresorasTickets) terminal.WriteString(kSeccionImpresorasTickets, nombre, valor);
            tocados.insert(Terminal);
        }
        if (fase == 1) GuardarClientesGasto();
        // The files are written (each whole to a temporary file renamed over
        // it) before the rows are committed, with their old contents kept
        // aside: a file that cannot be written, or a commit that fails, puts
        // every file of the phase back, so files and rows change together.
        for (int f : tocados) resguardos.push_back(Resguardar(FIni[static_cast<size_t>(f)]->FileName()));
        // Starts once the copies of all touched files exist; otherwise a failure halfway could
        // leave a rewritten file with nothing to restore it from.
        for (int f : tocados) FIni[static_cast<size_t>(f)]->UpdateFile();
        // Commits a transaction the caller had already started as well as one started here.
        if (tr) tr->Commit();
    } catch (...) {
        // Nothing of the phase stays: its rows are rolled back (when the
        // transaction was ours; the caller rolls back its own), its files
        // put back as they were and its INI values dropped.
        for (const Resguardo& r : resguardos) Restaurar(r);
        if (iniciada && tr->InTransaction()) {
            // A failure of the rollback is swallowed so that the rethrow below reports the
            // original error.
            try {
                tr->Rollback();
            } catch (...) {
            }
        }
        for (int f = 0; f < NumIni; ++f) {
            try {
                FIni[static_cast<size_t>(f)]->Reload();
            } catch (...) {
            }
        }
        throw;
    }
    for (const Resguardo& r : resguardos) Descartar(r);
}

// The order is fixed, and an exception in one phase leaves the later ones unwritten.
void TConfigFile::Guardar() {
    GuardarFase(0, nullptr);
    if (FAlmacen1) GuardarFase(1, FAlmacen1);
    if (FAlmacen2) GuardarFase(2, FAlmacen2);
}

void TConfigFile::GuardarClientesGasto() {
    if (!FAlmacen1) return;
    // Erasing first drops the rows of customers no longer in the list. The key of a customer is
    // its code in decimal, as in "Posavel_CliGasto\12".
    FAlmacen1->EraseSection(kSeccionClientesGasto);
    for (const auto& [codigo, texto] : FClientesGasto)
        FAlmacen1->WriteString(std::string(kSeccionClientesGasto) + "\\" + std::to_string(codigo), texto);
}
