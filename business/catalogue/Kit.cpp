/*
 * Carries the loading, saving and deleting that composite articles share, with table names, SQL
 * and row details supplied by the derived classes. A full load runs inside CargaProtegida: the own
 * article first, then a joined query whose first row gives the header and whose rows give the
 * components. A failure empties the list and sets FCargaIncompleta. The write helpers do not look
 * at that mark themselves, so a save has to call ComprobarGuardable before its first statement.
 * Saving writes the header, then one link row per component.
 */
#include "business/catalogue/Kit.h"

#include "business/purchases/Proveedor.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "platform/rtl/Exception.h"

// The attached objects go first, since they are reached through the article's own pointers, which
// are gone after the delete.
void TKit::LiberarConAdjuntos::operator()(TArticulo* articulo) const {
    if (!articulo) return;
    TArticulo::LiberarAdjuntos(*articulo);
    delete articulo;
}

// The release hands the article over to a pointer whose deleter also frees the attached objects.
// When the family is shared, the subfamily's original one is deleted before its pointer is
// redirected; after that two pointers lead to one object, which must be freed only once.
TKit::PArticulo TKit::NuevoArticulo(bool familiaCompartida) {
    PArticulo articulo(TArticulo::CrearConAdjuntos().release());
    if (familiaCompartida) {
        delete articulo->SubFamilia->Familia;
        articulo->SubFamilia->Familia = articulo->Familia;
    }
    return articulo;
}

std::string TKit::ColumnasComponente() {
    static const char* const kAntes[] = {
        "ARTICULO_",     "MAGNITUD_",     "IVA_",          "IVACOMPRA_",    "SUBFAMILIA_",  "FAMILIA_",
        "NOMBRE",        "TARIFA1",       "TARIFA1S",      "TARIFA2",       "TARIFA2S",     "TARIFA3",
        "TARIFA3S",      "PTP",           "PRECIOCOSTE",   "PUNTOVERDE",    "FACTOR",       "FACTORCOMPRA",
        "IMPTASA",       "portasa",       "desc_tasa",     "tasa_inc",      "ctacontasaven", "ctacontasacom",
        "DESCRIPCION2N", "TIPO2N",        "TEXTO",         "CTACONVEN",     "CTACONCOM",    "ULTPROVEEDOR",
        "REFPROVEEDOR",  "IMAGEN",        "PROVEEDOR_",    "GRUPO_",        "POSICION"};
    static const char* const kDespues[] = {
        "COLORBOTON",   "FONTNAME",     "FONTCOLOR",    "FONTSIZE",     "FONTSTYLE",    "FECHAALTA",
        "FECHABAJA",    "textoampliado", "peso",        "portes",       "fianza",       "art_asociado_",
        "sincronizado", "timeupdate",   "intst_cn8",    "dto_compra",   "coste_bruto",  "pordto_maximo",
        "litros",       "ordart",       "extrasauto",   "tasa_",        "marca_",       "AFECTA_STOCK",
        "CANJEABLE",    "PUNTOS_CANJE", "ARTWEB",       "MARGENT1",     "MARGENT2",     "MARGENT3",
        "MARGENT1S",    "MARGENT2S",    "MARGENT3S",    "MARGENCOMT1",  "MARGENCOMT2",  "MARGENCOMT3",
        "MARGENCOMT1S", "MARGENCOMT2S", "MARGENCOMT3S", "MARGENFIJO"};
    std::string texto;
    // Gives "A.ARTICULO_, A.MAGNITUD_, ... A.POSICION, I.IVA, I.REC, A.COLORBOTON, ...
    // A.MARGENFIJO"; the empty test keeps a comma off the front.
    for (const char* c : kAntes) texto += (texto.empty() ? "A." : ", A.") + std::string(c);
    texto += ", I.IVA, I.REC";
    for (const char* c : kDespues) texto += ", A." + std::string(c);
    return texto;
}

TKit::TKit() : FArticulo(NuevoArticulo(true)) {
    FArticulo->SetCodigo("");
    FArticulo->SetNombre("");
    FArticulo->SetPtp(0);
    FArticulo->SetTarifa1(0);
    FArticulo->SetTarifa2(0);
    FArticulo->SetTarifa3(0);
    FArticulo->SetPuntoVerde(0);
}

TKit::~TKit() = default;

// Clearing the incomplete mark makes the composite savable again after a failed load.
void TKit::Limpiar() {
    FCodigo.clear();
    FNombre.clear();
    FPrecio = 0;
    FCargaIncompleta = false;
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// Does nothing by default: a derived class that does not override it gets no components and no
// error.
void TKit::CargarComponentes(db::Query&) {}

void TKit::LeerCabeceraDeDataSet(db::Query&) {}

// Two units at cost 1.50 and half a unit at 4.00 give 3.00 + 2.00 = 5.00. An empty list gives 0,
// which also replaces the own article's cost price.
double TKit::CalcularCoste() {
    double coste = 0;
    for (const auto& c : FComponentes)
        if (c) coste += c->GetPrecioCoste() * c->GetFactor();
    FArticulo->SetPrecioCoste(coste);
    return coste;
}

void TKit::SetCodigo(const std::string& codigo) {
    FCodigo = codigo;
    FArticulo->SetCodigo(codigo);
}

void TKit::SetNombre(const std::string& nombre) {
    FNombre = nombre;
    FArticulo->SetNombre(nombre);
}

void TKit::SetPrecio(double precio) {
    FPrecio = precio;
    FArticulo->SetTarifa1(precio);
}

// Read from the own article, not from FPrecio, so a price that arrives by loading the article
// counts without a call to SetPrecio.
double TKit::GetPrecio() const { return FArticulo->GetTarifa1(); }

// The reference stays valid while the list grows, because the vector moves pointers and not
// articles; LimpiarComponentes ends it.
TArticulo& TKit::NuevoComponente() {
    FComponentes.push_back(NuevoArticulo(false));
    return *FComponentes.back();
}

void TKit::LimpiarComponentes() { FComponentes.clear(); }

int TKit::Ejecutar(db::Statement& s) {
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

bool TKit::ExisteArticulo(db::Query& q, const std::string& codigo) {
    TArticulo temporal;
    temporal.SetCodigo(codigo);
    return temporal.Existe(q);
}

// The sql must contain the named parameter, which receives the composite's code.
// FLecturaReferencia selects how the query is opened.
bool TKit::ExisteCodigo(db::Query& q, const std::string& sql, const std::string& parametro) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(sql);
    q.ParamByName(parametro).SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    if (FLecturaReferencia)
        q.OpenReference();
    else
        q.Open();
    bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

void TKit::ComprobarGuardable() const {
    if (FCargaIncompleta)
        throw rtl::Exception("No se puede guardar " + FCaption + " " + FCodigo +
                             ": su carga no terminó y sus datos están incompletos");
}

// The mark is cleared only once carga has returned. On an error liberar runs before the mark is
// set, so it must not throw itself, or the mark would be skipped; the original exception then goes
// on to the caller.
int TKit::CargaProtegida(const std::function<int()>& carga, const std::function<void()>& liberar) {
    try {
        int filas = carga();
        FCargaIncompleta = false;
        return filas;
    } catch (...) {
        liberar();
        FCargaIncompleta = true;
        SetCargado(false);
        throw;
    }
}

// Works on the own article directly, so the composite's FCodigo and FNombre keep their values.
// Sales and purchase VAT get the same code.
void TKit::DefectosArticulo(const std::string& familia, const std::string& subfamilia, int32_t iva,
                            const std::string& unidad) {
    FArticulo->SetCodigo("");
    FArticulo->SetNombre("");
    FArticulo->Familia->SetCodigo(familia);
    FArticulo->SubFamilia->SetCodigo(subfamilia);
    FArticulo->Iva->SetCodigo(iva);
    FArticulo->GetIvaCompra().SetCodigo(iva);
    FArticulo->Magnitud->SetCodigo(unidad);
}

void TKit::GuardarArticulo(db::Statement& s, bool actualizar) {
    // The query shares the statement's transaction, so the existence check also sees an article
    // written earlier in it and not yet committed.
    db::Query q(s.GetDatabase(), s.GetTransaction());
    if (!ExisteArticulo(q, FArticulo->GetCodigo())) FArticulo->Insertar(s);
    else if (actualizar) FArticulo->ActualizarCompleto(s, q, false);
}

// The look-up uses the own article's code, which SetCodigo sets and SetClave does not.
void TKit::CargarArticulo(db::Query& q) {
    FArticulo->Cargar(q);
    FArticulo->CargarAlmacenes(q);
}

int TKit::LeerFilasComponentes(db::Query& q, const std::string& columnaArticulo,
                               const std::function<void(TArticulo&, db::Query&)>& completar) {
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        // The header is taken once, from the first row; with no rows it is not read and the result
        // is 0.
        LeerDeDataSet(q);
        for (; !q.Eof(); q.Next()) {
            db::Field& enlace = q.FieldByName(columnaArticulo);
            // A header row without a link still counts: a composite with no components can return
            // 1 row and an empty list.
            if (enlace.IsNull()) continue;
            TArticulo& componente = NuevoComponente();
            componente.LeerDeDataSet(q);
            // An article row that is gone must not take the link's code
            // with it: a later save writes the link back as it was.
            if (q.FieldByName("ARTICULO_").IsNull()) componente.SetCodigo(enlace.AsString());
            // Runs last, so what the caller sets here wins over what the article's reader took
            // from the row.
            completar(componente, q);
        }
    }
    q.Close();
    return filas;
}

int TKit::CargarCompuesto(db::Query& q, const std::function<void(db::Query&)>& consulta,
                          const std::string& columnaArticulo,
                          const std::function<void(TArticulo&, db::Query&)>& completar) {
    auto carga = [&] {
        q.Close();
        q.SQL().Clear();
        LimpiarComponentes();
        CargarArticulo(q);
        // The own article's load used the same query, so its text must be cleared before consulta
        // adds the joined one.
        q.Close();
        q.SQL().Clear();
        consulta(q);
        return LeerFilasComponentes(q, columnaArticulo, completar);
    };
    return CargaProtegida(carga, [&] {
        q.Close();
        LimpiarComponentes();
    });
}

int TKit::EscribirCompuesto(db::Statement& s, bool actualizar, const std::string& tabla, const std::string& clave,
                            const std::function<void(db::Statement&)>& cabecera) {
    s.Close();
    s.SQL().Clear();
    cabecera(s);
    int filas = Ejecutar(s);
    // Links are replaced, not compared: with three stored and two in the list, three are deleted
    // and two inserted. Nothing here commits or rolls back, so the caller's transaction must cover
    // the whole sequence.
    if (actualizar) EliminarFilas(s, tabla, clave);
    for (const auto& c : FComponentes) {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO " + tabla + " (" + clave + ", articulo_, factor) VALUES (:" + clave +
                    ", :articulo_, :factor)");
        s.ParamByName(clave).SetString(FCodigo);
        s.ParamByName("articulo_").SetString(c->GetCodigo());
        s.ParamByName("factor").SetFloat(c->GetFactor());
        Ejecutar(s);
    }
    SetNuevo(false);
    SetModificado(false);
    // An update leaves the composite marked loaded, an insert does not.
    SetCargado(actualizar);
    return filas;
}

// Links go before the header, and only the header's count is returned. The own article's row in
// ARTICULO is not deleted.
int TKit::EliminarCompuesto(db::Statement& s, const std::string& tabla, const std::string& clave) {
    EliminarFilas(s, tabla, clave);
    int filas = EliminarFilas(s, FTabla, clave);
    LimpiarComponentes();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(true);
    return filas;
}

int TKit::EliminarFilas(db::Statement& s, const std::string& tabla, const std::string& clave) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM " + tabla + " WHERE " + clave + " = :" + clave);
    s.ParamByName(clave).SetString(FCodigo);
    return Ejecutar(s);
}

void TKit::LeerComponentesGuardados(db::Query& q, const std::string& sql, const std::string& parametro,
                                    const std::function<void(db::Query&)>& porFila) {
    auto carga = [&] {
        q.Close();
        q.SQL().Clear();
        LimpiarComponentes();
        q.SQL().Add(sql);
        q.ParamByName(parametro).SetString(FCodigo);
        if (!q.Prepared()) q.Prepare();
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            if (porFila) porFila(q);
            TArticulo& componente = NuevoComponente();
            componente.SetCodigo(q.FieldByName("articulo_").AsString());
            componente.SetFactor(q.FieldByName("factor").AsFloat());
            // Only an exact "S" sets the stock mark; any other text leaves it off.
            componente.SetAfectaStock(q.FieldByName("AFECTA_STOCK").AsString() == "S");
        }
        int filas = q.RecordCount();
        q.Close();
        return filas;
    };
    // Only the list is read here: a composite whose full load failed stays
    // marked, however this list loads.
    bool incompleta = FCargaIncompleta;
    CargaProtegida(carga, [&] {
        q.Close();
        LimpiarComponentes();
    });
    // CargaProtegida has just cleared the mark, so the earlier value is put back. After an error
    // this line is not reached and the mark stays set.
    FCargaIncompleta = incompleta;
}

// Without the self check, LimpiarComponentes would empty the list about to be copied. The
// incomplete mark travels too, so a copy of a partial composite is refused for saving like its
// source.
void TKit::CopiarKit(const TKit& otro) {
    if (&otro == this) return;
    SetCodigo(otro.FCodigo);
    SetNombre(otro.FNombre);
    SetPrecio(otro.GetPrecio());
    FArticulo->Asignar(*otro.FArticulo);
    LimpiarComponentes();
    for (const auto& c : otro.FComponentes) NuevoComponente().Asignar(*c);
    FCargaIncompleta = otro.FCargaIncompleta;
}
