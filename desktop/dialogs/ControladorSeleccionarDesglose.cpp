/*
 * Offers an article's variants (TDesglose, with one value per property) and records the one
 * picked, or quantities of several. The constructor copies them into FCopia; Inicializar then
 * chooses between a grid with quantities, for a single property without variable values and no
 * selection, and one control per property. FiltrarCombos and RellenarValores fill these from the
 * copy, by the stock option in FOpcion. PuedeAceptar and ComprobarTotal judge the choice and are
 * to be asked before Aplicar, which does not call them. Aplicar stores new values and variants and
 * hands the copy back to the article.
 */
#include "desktop/dialogs/ControladorSeleccionarDesglose.h"

#include <QString>

#include <charconv>
#include <cmath>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/core/Ustringsutils.h"
#include "platform/db/Query.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/RoundingDirectionGuard.h"

namespace {

// Blanks and control characters off both ends.
std::string Recortar(const std::string& s) {
    // The unsigned cast keeps the bytes of accented UTF-8 letters, which are negative where char
    // is signed and would be cut as if they were blanks.
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

std::string Mayusculas(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

bool IgualSinMayusculas(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::string FechaTexto(rtl::TDateTime d) { return rtl::FormatDateTime("yyyy/mm/dd", d); }

// "yyyy/mm/dd", or today when the text is not one.
rtl::TDateTime LeerFecha(const std::string& t) {
    rtl::TDateTime d = 0;
    // Read by position, with the two separators unchecked and text after the tenth character
    // ignored. A day that does not exist, such as 2023/02/30, falls through to today.
    if (t.size() >= 10) {
        auto a = rtl::TryStrToInt(t.substr(0, 4)), m = rtl::TryStrToInt(t.substr(5, 2)),
             dd = rtl::TryStrToInt(t.substr(8, 2));
        if (a && m && dd && rtl::TryEncodeDate(*a, *m, *dd, d)) return d;
    }
    return rtl::Date();
}

// A warehouse without a code counts as no warehouse; the constructor turns it into a null
// FAlmacen, so the rest tests just the pointer.
bool EsAlmacen(const TAlmacen* a) { return a && !a->GetCodigo().empty(); }

const char* kPunto = "SELECCIONAR_DESGLOSE";

void Ejecutar(db::Query& q, const std::string& sql) {
    db::Statement s(q.GetDatabase(), q.GetTransaction());
    s.SQL().Add(sql);
    s.ExecQuery();
    s.Close();
}

}  // namespace

TControladorSeleccionarDesglose::TControladorSeleccionarDesglose(TArticulo& articulo, const TAlmacen* almacen,
                                                                 double maximo, double pendiente)
    : FArticulo(articulo), FAlmacen(EsAlmacen(almacen) ? almacen : nullptr), FMaximo(maximo), FPendiente(pendiente) {
    // Changes go to this copy and reach the article at the end of Aplicar, so leaving without
    // accepting keeps the article's variants as they were.
    FCopia = std::make_unique<TConjuntoDesgloses>();
    FCopia->Asignar(articulo.GetDesgloses());
    FCopia->Articulo = &articulo;
}

TControladorSeleccionarDesglose::~TControladorSeleccionarDesglose() = default;

int TControladorSeleccionarDesglose::NumPropiedades() const { return FArticulo.GetPropiedades().GetNumPropiedades(); }

TPropiedad& TControladorSeleccionarDesglose::Propiedad(int i) const { return *FArticulo.GetPropiedades().GetPropiedad(i); }

bool TControladorSeleccionarDesglose::SinPropiedades() const { return NumPropiedades() == 0; }

// Dots for thousands and a comma for decimals: -1234.5 with 2 decimals is first -1234.50, then
// 1.234 and 50, then -1.234,50. The sign is taken off first, or -123 would be grouped as -.123.
std::string TControladorSeleccionarDesglose::FormatearNumero(double valor, int decimales) {
    std::string t = rtl::FloatToStrF(valor, decimales);  // "-1234.50"
    std::string signo;
    if (!t.empty() && t[0] == '-') {
        signo = "-";
        t.erase(0, 1);
    }
    const size_t punto = t.find('.');
    std::string entera = t.substr(0, punto), resto = punto == std::string::npos ? "" : t.substr(punto + 1);
    std::string conMiles;
    for (size_t i = 0; i < entera.size(); ++i) {
        if (i > 0 && (entera.size() - i) % 3 == 0) conMiles += '.';
        conMiles += entera[i];
    }
    return signo + conMiles + (resto.empty() ? "" : "," + resto);
}

void TControladorSeleccionarDesglose::Inicializar(int opcion, bool negativoPermitido, int decimales) {
    FDecimales = decimales;
    FNegativoPermitido = negativoPermitido;
    // Without a warehouse the option is 0; with one, an option outside 0 to 2 becomes 2, which
    // sets no stock condition.
    FOpcion = FAlmacen ? (opcion >= 0 && opcion <= 2 ? opcion : 2) : 0;
    FOpcionesHabilitadas = true;
    FControles.clear();
    FPropiedadControl.clear();
    FFilas.clear();
    FHayCantidad = false;
    FModoRejilla = NumPropiedades() == 1 && !FCopia->GetSeleccionado() && FArticulo.SinValoresVariables();
    if (SinPropiedades()) return;
    if (FModoRejilla) {
        FTituloValor = Propiedad(0).GetNombre();
        FRejillaCaducidad = Propiedad(0).GetValoresFechaCad();
        RellenarValores();
    } else {
        CrearControles();
    }
    // Filled before the restore, because a list control takes just a text among its elements;
    // filled again after it, because the restored texts narrow each other's lists.
    FiltrarCombos();
    if (FCopia->GetSeleccionado()) {
        RestaurarSeleccionado();
        FiltrarCombos();
    }
}

void TControladorSeleccionarDesglose::CrearControles() {
    for (int i = 0; i < NumPropiedades(); ++i) {
        const TPropiedad& p = Propiedad(i);
        TControl c;
        c.Etiqueta = p.GetNombre().empty() ? p.GetCodigo() : p.GetNombre();
        c.Ayuda = p.GetDescripcion();
        const std::string n = std::to_string(i);
        // The first match decides the control: numeric, then date, then free text. A property
        // without variable values gets a list.
        if (p.GetValoresVariables() && p.GetValoresNumericos()) {
            c.Tipo = TTipoControl::Numero;
            c.Nombre = "e_prop_" + n;
            c.Texto = "0";
        } else if (p.GetValoresVariables() && p.GetValoresFecha()) {
            c.Tipo = TTipoControl::Fecha;
            c.Nombre = "e_prop_" + n;
            c.Texto = FechaTexto(rtl::Date());
        } else if (p.GetValoresVariables()) {
            c.Tipo = TTipoControl::Texto;
            c.Nombre = "e_prop_" + n;
            c.Mayusculas = p.GetValoresDinamicos();
        } else {
            c.Tipo = TTipoControl::Lista;
            c.Nombre = "cb_prop_" + n;
        }
        if (p.GetValoresVariables() && p.GetValoresFechaCad()) {
            c.ConCaducidad = true;
            c.Caducidad = rtl::Date();
        }
        // One variable property is enough to lock the stock option: SetOpcion then does nothing.
        if (p.GetValoresVariables()) FOpcionesHabilitadas = false;
        FControles.push_back(std::move(c));
        FPropiedadControl.push_back(i);
    }
    // The quantity starts at the maximum and is offered just for dynamic values with a maximum
    // other than zero. ConstruirResultado later gives it to the selected variant.
    if (FArticulo.TieneValoresDinamicos() && FMaximo != 0) {
        FHayCantidad = true;
        FCantidad = FMaximo;
    }
}

int TControladorSeleccionarDesglose::ControlDePropiedad(int propiedad) const {
    for (size_t i = 0; i < FPropiedadControl.size(); ++i)
        if (FPropiedadControl[i] == propiedad) return static_cast<int>(i);
    return -1;
}

void TControladorSeleccionarDesglose::SetTexto(int control, const std::string& texto) {
    TControl& c = FControles.at(static_cast<size_t>(control));
    c.Texto = c.Mayusculas ? Mayusculas(texto) : texto;
}

void TControladorSeleccionarDesglose::SetCaducidad(int control, rtl::TDateTime fecha) {
    FControles.at(static_cast<size_t>(control)).Caducidad = fecha;
}

void TControladorSeleccionarDesglose::SetOpcion(int opcion) {
    if (!FOpcionesHabilitadas) return;
    FOpcion = opcion;
    FiltrarCombos();
    if (FModoRejilla) RellenarValores();
}

bool TControladorSeleccionarDesglose::PasaFiltroLista(const TDesglose& d) const {
    // Option 0 asks for a stock record in FAlmacen and, for dynamic values, a stock above zero;
    // option 1 for a record in some warehouse; option 2 for nothing. Option 0 dereferences
    // FAlmacen, so the caller must know it is not null.
    switch (FOpcion) {
        case 0: {
            const int s = d.BuscarStock(*FAlmacen);
            if (s < 0) return false;
            if (!FArticulo.TieneValoresDinamicos()) return true;
            return d.GetStock(s)->GetStock() > 0;  // nothing taken by other lines here
        }
        case 1: return d.GetNumStock() > 0;
        case 2: return true;
        default: return false;
    }
}

// Each list offers the values found in variants that agree with the texts of the other lists. With
// variants red/S, red/M and blue/S, choosing blue leaves S in the size list. While no size is
// chosen, the colour list still has red and blue, because a list does not filter itself.
void TControladorSeleccionarDesglose::FiltrarCombos() {
    if (FModoRejilla) return;
    const bool hayVariables = !FArticulo.SinValoresVariables();
    for (size_t ci = 0; ci < FControles.size(); ++ci) {
        TControl& c = FControles[ci];
        if (c.Tipo != TTipoControl::Lista) continue;
        const int prop = FPropiedadControl[ci];
        const std::string recordado = Recortar(c.Texto);
        // The empty first element lets a choice be taken back, which widens the other lists again
        // at the next call.
        c.Elementos.assign(1, "");
        auto agregar = [&c](const std::string& t) {
            for (const auto& e : c.Elementos)
                if (IgualSinMayusculas(e, t)) return;
            c.Elementos.push_back(t);
        };
        // An article with some variable property also offers the list property's own values, since
        // a combination may have no variant yet.
        if (hayVariables)
            for (int v = 0; v < Propiedad(prop).GetNumValores(); ++v) agregar(Propiedad(prop).GetValor(v)->GetDescripcion());
        for (int k = 0; k < FCopia->GetNumDesgloses(); ++k) {
            const TDesglose& d = *FCopia->GetDesglose(k);
            if (d.GetNumValores() <= prop) continue;
            bool compatible = true;
            for (size_t cj = 0; cj < FControles.size() && compatible; ++cj) {
                const int otra = FPropiedadControl[cj];
                // A variable property's text is typed in and may match no variant, so it does not
                // narrow the lists.
                if (otra == prop || Propiedad(otra).GetValoresVariables()) continue;
                const std::string t = Recortar(FControles[cj].Texto);
                if (t.empty()) continue;
                compatible = d.GetNumValores() > otra && Recortar(d.GetValor(otra)->GetDescripcion()) == t;
            }
            if (!compatible) continue;
            if (d.SinValoresVariables() && FAlmacen && !PasaFiltroLista(d)) continue;
            agregar(Recortar(d.GetValor(prop)->GetDescripcion()));
        }
        // The former text comes back if still offered, in the list's spelling. Otherwise it stays
        // empty, and the lists handled after this one are no longer narrowed by it.
        c.Texto.clear();
        for (const auto& e : c.Elementos)
            if (!recordado.empty() && IgualSinMayusculas(e, recordado)) c.Texto = e;
    }
}

void TControladorSeleccionarDesglose::RestaurarSeleccionado() {
    const TDesglose& d = *FCopia->GetSeleccionado();
    for (int k = 0; k < d.GetNumValores() && k < NumPropiedades(); ++k) {
        const int ci = ControlDePropiedad(k);
        if (ci < 0) continue;
        TControl& c = FControles[static_cast<size_t>(ci)];
        const std::string t = Recortar(d.GetValor(k)->GetDescripcion());
        // A value the list does not offer leaves it blank, an unreadable date becomes today and an
        // unreadable number 0.
        switch (c.Tipo) {
            case TTipoControl::Lista:
                c.Texto.clear();
                for (const auto& e : c.Elementos)
                    if (IgualSinMayusculas(e, t)) c.Texto = e;
                break;
            case TTipoControl::Texto: c.Texto = t; break;
            case TTipoControl::Fecha: c.Texto = FechaTexto(LeerFecha(t)); break;
            case TTipoControl::Numero: c.Texto = rtl::FloatToStr(rtl::StrToFloatDef(t, 0)); break;
        }
    }
}

TControladorSeleccionarDesglose::TLineaStock TControladorSeleccionarDesglose::MostrarStock() const {
    TLineaStock linea;
    if (FModoRejilla || FControles.empty()) return linea;
    for (const auto& c : FControles)
        if (c.Tipo != TTipoControl::Lista) return linea;
    const TDesglose* visto = nullptr;
    for (int k = 0; k < FCopia->GetNumDesgloses() && !visto; ++k) {
        const TDesglose& d = *FCopia->GetDesglose(k);
        bool igual = d.GetNumValores() >= static_cast<int>(FControles.size());
        for (size_t ci = 0; ci < FControles.size() && igual; ++ci)
            igual = Recortar(d.GetValor(FPropiedadControl[ci])->GetDescripcion()) == Recortar(FControles[ci].Texto);
        if (igual) visto = &d;
    }
    // The line needs a matching variant without variable values, a warehouse, and option 0, the
    // one that looks at that warehouse.
    if (!visto || !visto->SinValoresVariables() || !FAlmacen || FOpcion != 0) return linea;
    const int s = visto->BuscarStock(*FAlmacen);
    if (s < 0) return linea;
    const double stock = visto->GetStock(s)->GetStock();
    const double disponible = stock;
    if (disponible <= 0) return linea;
    linea.Visible = true;
    linea.Almacen = "(" + FAlmacen->GetCodigo() + ")";
    linea.Stock = FormatearNumero(stock, FDecimales);
    linea.Disponible = FormatearNumero(disponible, FDecimales);
    return linea;
}

void TControladorSeleccionarDesglose::RellenarValores() {
    FFilas.clear();
    const bool dinamico = FArticulo.TieneValoresDinamicos();
    for (int k = 0; k < FCopia->GetNumDesgloses(); ++k) {
        const TDesglose& d = *FCopia->GetDesglose(k);
        double disponible = 0;
        bool listado = !FAlmacen;
        if (FAlmacen) {
            switch (FOpcion) {
                case 0: {
                    const int s = d.BuscarStock(*FAlmacen);
                    if (s < 0) break;
                    if (!dinamico) {
                        listado = true;
                        break;
                    }
                    disponible = d.GetStock(s)->GetStock();
                    listado = disponible > 0;
                    break;
                }
                case 1:
                    if (!dinamico) {
                        listado = d.GetNumStock() > 0;
                        break;
                    }
                    // Stops at the first warehouse with stock above zero, so the figure is that
                    // warehouse's and no sum: stocks 0, 4 and 7 give 4.
                    for (int s = 0; s < d.GetNumStock() && !listado; ++s) {
                        disponible = d.GetStock(s)->GetStock();
                        listado = disponible > 0;
                    }
                    if (!listado) disponible = 0;
                    break;
                case 2: listado = true; break;
                default: break;
            }
        }
        if (!listado || d.GetNumValores() == 0) continue;
        const TValorPropiedad& v = *d.GetValor(0);
        // The trimmed upper-case text identifies a row, so variants that differ in letter case
        // share one, and the first of them supplies its stock and date.
        const std::string valor = Mayusculas(Recortar(v.GetDescripcion()));
        bool repetido = false;
        for (const auto& f : FFilas) repetido = repetido || f.Valor == valor;
        if (repetido) continue;
        TFila f;
        f.Valor = valor;
        f.TextoValor = v.GetValor();
        f.DescripcionValor = v.GetDescripcion();
        // The whole part of a TDateTime is the day; with none above zero the row's date is left
        // alone.
        if (std::floor(d.GetFechaCad()) > 0) f.FechaCad = d.GetFechaCad();
        f.Stock = disponible;
        if (!FNegativoPermitido) f.Maximo = disponible;
        FFilas.push_back(std::move(f));
    }
}

void TControladorSeleccionarDesglose::SetCantidadFila(int fila, double cantidad) {
    TFila& f = FFilas.at(static_cast<size_t>(fila));
    // With a maximum of 5, a quantity of 8 is stored as 5; a row without a maximum takes it as
    // given.
    if (f.Maximo && cantidad > *f.Maximo) cantidad = *f.Maximo;
    f.Cantidad = cantidad;
}

double TControladorSeleccionarDesglose::TotalCantidad() const {
    double total = 0;
    for (const auto& f : FFilas) total += f.Cantidad;
    return total;
}

std::string TControladorSeleccionarDesglose::TextoRestan() const {
    return FormatearNumero(FPendiente - TotalCantidad(), FDecimales);
}

bool TControladorSeleccionarDesglose::PuedeAceptar() const {
    // Dates and numbers are not looked at, as their controls start filled in. In grid mode there
    // are no controls and the answer is true.
    for (const auto& c : FControles)
        if ((c.Tipo == TTipoControl::Lista || c.Tipo == TTipoControl::Texto) && Recortar(c.Texto).empty()) return false;
    return true;
}

std::string TControladorSeleccionarDesglose::ComprobarTotal() const {
    if (!FModoRejilla) return "";
    const double total = TotalCantidad();
    // Magnitudes are compared, so the limit also works for negative quantities: -3 is within -5.
    // Rounding to 4 decimals first keeps the tail of a sum of doubles from exceeding the maximum.
    if (std::fabs(Ustringsutils::Redondear(total, 4)) <= std::fabs(Ustringsutils::Redondear(FMaximo, 4))) return "";
    return "La cantidad total seleccionada es de " + rtl::FloatToStrF(total, 2) + " y no puede exceder de " +
           rtl::FloatToStrF(FMaximo, 2);
}

const TValorPropiedad* TControladorSeleccionarDesglose::ValorPorDescripcion(int propiedad,
                                                                            const std::string& descripcion) const {
    // Variants come first and the property's own values second. The pointer returned belongs to
    // the copy or the property, so it must not be kept once those change.
    for (int k = 0; k < FCopia->GetNumDesgloses(); ++k) {
        const TDesglose& d = *FCopia->GetDesglose(k);
        if (d.GetNumValores() > propiedad && Recortar(d.GetValor(propiedad)->GetDescripcion()) == descripcion)
            return d.GetValor(propiedad);
    }
    const TPropiedad& p = Propiedad(propiedad);
    for (int v = 0; v < p.GetNumValores(); ++v)
        if (Recortar(p.GetValor(v)->GetDescripcion()) == descripcion) return p.GetValor(v);
    return nullptr;
}

void TControladorSeleccionarDesglose::Aplicar(db::Query& consulta) {
    // The picker's writes are one unit inside the caller's transaction.
    Ejecutar(consulta, std::string("SAVEPOINT ") + kPunto);
    // Taken before anything is changed, since ConstruirResultado alters the selection and adds
    // variants in FCopia.
    auto copia = std::make_unique<TConjuntoDesgloses>();
    copia->Asignar(*FCopia);
    copia->Articulo = &FArticulo;
    try {
        ConstruirResultado(consulta);
    } catch (...) {
        // Database and copy go back together; otherwise FCopia would hold numbers of variants
        // whose rows were undone, and another attempt would take them as stored.
        Ejecutar(consulta, std::string("ROLLBACK TO SAVEPOINT ") + kPunto);
        FCopia = std::move(copia);
        throw;
    }
    Ejecutar(consulta, std::string("RELEASE SAVEPOINT ") + kPunto);
    // The article is updated after the release, so a failure up to there leaves its variants
    // unchanged.
    FArticulo.GetDesgloses().Asignar(*FCopia);
    FArticulo.GetDesgloses().Articulo = &FArticulo;
}

void TControladorSeleccionarDesglose::ConstruirResultado(db::Query& q) {
    db::Statement s(q.GetDatabase(), q.GetTransaction());
    for (int k = 0; k < FCopia->GetNumDesgloses(); ++k) FCopia->GetDesglose(k)->Seleccionado = false;

    // One row per grid row (an empty grid gives one empty row), or one.
    const int filas = FModoRejilla ? std::max<int>(1, static_cast<int>(FFilas.size())) : 1;
    const int n = NumPropiedades();
    for (int r = 0; r < filas; ++r) {
        auto nuevo = std::make_unique<TDesglose>();
        nuevo->Articulo = &FArticulo;
        nuevo->Seleccionado = true;
        bool dinamica = false, guardar = false, incompleta = false;
        for (int k = 0; k < n; ++k) {
            const TPropiedad& p = Propiedad(k);
            auto propiedad = std::make_unique<TPropiedad>();
            propiedad->Asignar(p);
            TValorPropiedad& valor = nuevo->AgregarValor(std::make_unique<TValorPropiedad>(), std::move(propiedad));
            std::string texto, descripcion;
            if (FModoRejilla) {
                if (r < static_cast<int>(FFilas.size())) {
                    const TFila& f = FFilas[static_cast<size_t>(r)];
                    // The row stands for its variants' value: its own text,
                    // so that the variant it names is found.
                    texto = Recortar(f.TextoValor);
                    descripcion = f.DescripcionValor;
                    if (p.GetValoresFechaCad()) nuevo->SetFechaCad(f.FechaCad);
                    {
                        // Rounding up at the eighth decimal is meant for this one call: the inner
                        // braces end the guard before any other arithmetic.
                        rtl::RoundingDirectionGuard arriba(rtl::RoundingDirectionGuard::Direction::Upward);
                        nuevo->CantidadAsignada = Ustringsutils::Redondear(f.Cantidad, 8);
                    }
                    // A row with no quantity is still added to the copy, but not as a selection.
                    if (nuevo->CantidadAsignada == 0) nuevo->Seleccionado = false;
                }
            } else {
                const int ci = ControlDePropiedad(k);
                const TControl& c = FControles.at(static_cast<size_t>(ci));
                texto = Recortar(c.Texto);
                descripcion = texto;
                if (c.Tipo == TTipoControl::Lista) {
                    // The list shows descriptions; the variant is made of
                    // value texts.
                    if (const TValorPropiedad* elegido = ValorPorDescripcion(k, texto)) {
                        texto = Recortar(elegido->GetValor());
                        descripcion = elegido->GetDescripcion();
                    }
                }
                if (c.ConCaducidad) nuevo->SetFechaCad(c.Caducidad);
            }
            if (texto.empty()) {
                valor.SetValor("-1");
                incompleta = true;
                continue;
            }
            valor.SetOrden(static_cast<int16_t>(k));
            valor.SetValor(texto);
            valor.SetDescripcion(descripcion.empty() ? texto : descripcion);
            if (p.GetValoresDinamicos()) {
                dinamica = true;
                // A dynamic value may be new: it is then stored at once, and the variant using it
                // must be stored as well.
                if (!valor.Existe(q)) {
                    valor.SetCombinable(false);
                    valor.Insertar(s);
                    guardar = true;
                }
                nuevo->SetNuevo(false);
            }
        }
        if (incompleta) continue;  // a row without a value is dropped
        // Looked up before the new variant joins the copy, or the search could find the new one
        // itself.
        const int igual = FCopia->BuscarPorValores(nuevo.get());
        if (dinamica) {
            nuevo->SetFactor(FArticulo.GetFactor());
            nuevo->SetFactorCompra(FArticulo.GetFactorCompra());
            // A dynamic combination without a variant is stored even if its value already exists;
            // with one, the new object takes that variant's number.
            if (igual < 0)
                guardar = true;
            else
                nuevo->SetDesglose(FCopia->GetDesglose(igual)->GetDesglose());
        }
        TDesglose& d = FCopia->Agregar(std::move(nuevo));
        // The variant needs its number before its row is inserted. When nothing has to be stored
        // and a match exists, the new object takes the match's number first and then reads its
        // stock from the database.
        if (guardar) {
            d.SetDesglose(d.SiguienteNumero(q));
            d.InsertarFila(s);
        } else if (igual >= 0) {
            d.SetDesglose(FCopia->GetDesglose(igual)->GetDesglose());
            d.CargarStock(q);
        } else {
            // No variant has this combination: it is no stored variant, and
            // borrows neither another's number nor its stock.
            d.SetDesglose(0);
            d.LimpiarStock();
        }
    }

    TDesglose* primero = FCopia->GetSeleccionado();
    // For an article with variable values, a first selected variant still at zero gets a quantity
    // of 1. This runs before the quantity box is applied, whose figure replaces the 1.
    if (!FArticulo.SinValoresVariables() && primero && primero->CantidadAsignada == 0) primero->CantidadAsignada = 1;
    if (FHayCantidad && primero) primero->CantidadAsignada = FCantidad;
}
