/*
 * Loads, costs and saves a set menu as a header row plus one ARTMENU row per dish of each course.
 * Loading runs one joined, sorted query: CargarMenu starts a course whenever the course number
 * changes, and LeerPlato consumes the rows of one dish and moves the query on. Saving goes through
 * Guardar for inserts and updates alike, in the order cost, own article, header, dishes. The list
 * position of courses and dishes is what gets stored, so reordering the lists in memory reorders
 * the menu on the next save.
 */
#include "business/catalogue/MenuTPV.h"

#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Desglose.h"
#include "platform/rtl/Strings.h"

namespace {

// Whether two variants have, position by position, the same value
// descriptions once trimmed.
bool MismosValores(const TDesglose& a, const TDesglose& b) {
    // Comparing the counts first keeps index i valid for both variants in the loop. Order matters:
    // "Red, Large" does not match "Large, Red", while "Red " and "Red" do match.
    if (a.GetNumValores() != b.GetNumValores()) return false;
    for (int i = 0; i < a.GetNumValores(); ++i)
        if (rtl::Trim(a.GetValor(i)->GetDescripcion()) != rtl::Trim(b.GetValor(i)->GetDescripcion())) return false;
    return true;
}

}  // namespace

TMenuTPV::TMenuTPV() {
    FCaption = "Menú";
    FTipo = "MENU";
    FTabla = "MENU";
    FCamposClave = "MENU_";
    FCodigoNumerico = false;
    FLongitudCodigo = 14;
    DefectosArticulo("MEN", "MENU", 10, "U");
}

TMenuTPV::~TMenuTPV() { LimpiarGrupos(); }

void TMenuTPV::Limpiar() {
    FNumPlatos = 0;
    GetArticulo().Limpiar();
    // Clearing the article wipes the defaults the constructor gave it, so they have to be set
    // again afterwards.
    DefectosArticulo("MEN", "MENU", 10, "U");
    LimpiarGrupos();
    TKit::Limpiar();
}

// Courses are held by pointer, so the returned reference stays valid when the list grows. It ends
// when LimpiarGrupos runs.
TGrupo& TMenuTPV::NuevoGrupo() {
    FGrupos.push_back(std::make_unique<TGrupo>());
    return *FGrupos.back();
}

void TMenuTPV::LimpiarGrupos() { FGrupos.clear(); }

void TMenuTPV::LeerDeDataSet(db::Query& ds) {
    // The joined query in CargarMenu names these columns with a leading M, while its header-only
    // query uses the plain names. Trying the alias first lets one method read both.
    db::Field* codigo = ds.FindField("MMENU_");
    SetCodigo((codigo ? *codigo : ds.FieldByName("MENU_")).AsString());
    db::Field* nombre = ds.FindField("MNOMBRE");
    SetNombre((nombre ? *nombre : ds.FieldByName("NOMBRE")).AsString());
    db::Field* platos = ds.FindField("MNPLATOS");
    FNumPlatos = (platos ? *platos : ds.FieldByName("NPLATOS")).AsInteger();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Sets the code and name fields directly, not through the setters that LeerDeDataSet uses, and
// needs the plain column names. The courses in memory are left alone.
void TMenuTPV::LeerCabeceraDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("menu_").AsString();
    FNombre = ds.FieldByName("nombre").AsString();
    FNumPlatos = ds.FieldByName("NPLATOS").AsInteger();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

bool TMenuTPV::Existe(db::Query& q) { return ExisteCodigo(q, "SELECT * FROM MENU WHERE MENU_ = :menu_", "menu_"); }

double TMenuTPV::CalcularCoste() {
    double coste = 0;
    for (const auto& g : FGrupos) {
        int n = g->GetNumArticulos();
        // An empty course is skipped because dividing 0.0 by 0 would turn the whole cost into NaN.
        if (n == 0) continue;
        double suma = 0;
        for (int j = 0; j < n; ++j) suma += g->GetArticulo(j)->GetPrecioCoste() * g->GetArticulo(j)->GetFactor();
        // With dishes costing 4 x 1 and 6 x 0.5, a course adds (4 + 3) / 2 = 3.5; a second course
        // with a single dish of 2 brings the menu to 5.5.
        coste += suma / n;
    }
    GetArticulo().SetPrecioCoste(coste);
    return coste;
}

// ------------------------------------------------------------------ saving

void TMenuTPV::InsertarPlatos(db::Statement& s) {
    for (size_t i = 0; i < FGrupos.size(); ++i) {
        TGrupo& grupo = *FGrupos[i];
        // Renumbers the course by its place in the list, replacing any number it was loaded with.
        // Courses loaded as 0 and 2 are saved as 0 and 1.
        grupo.SetOrden(static_cast<int32_t>(i));
        for (int j = 0; j < grupo.GetNumArticulos(); ++j) {
            TArticulo& plato = *grupo.GetArticulo(j);
            TDesglose* variante = plato.GetDesgloses().GetSeleccionado();
            // A new variant is inserted first because the dish row refers to its number. It uses
            // the same statement, so the dish's SQL can only be built after it.
            if (variante && variante->GetNuevo()) variante->Insertar(s);
            s.Close();
            s.SQL().Clear();
            s.SQL().Add("INSERT INTO ARTMENU (menu_, ordgrupo, articulo_, desglose_, cantidad, descripcion, minplatos, "
                        "maxplatos, incprecio, mordart, gordart) VALUES (:menu_, :ordgrupo, :articulo_, :desglose_, "
                        ":cantidad, :descripcion, :minplatos, :maxplatos, :incprecio, :mordart, :gordart)");
            s.ParamByName("menu_").SetString(FCodigo);
            s.ParamByName("ordgrupo").SetInteger(grupo.Orden);
            s.ParamByName("articulo_").SetString(plato.GetCodigo());
            if (variante) s.ParamByName("desglose_").SetInteger(variante->GetDesglose());
            else s.ParamByName("desglose_").SetNull();
            // The quantity goes as the number it is, on insert and update
            // alike: a single-precision value would store 0.1 as
            // 0.100000001490116.
            s.ParamByName("cantidad").SetFloat(plato.GetFactor());
            s.ParamByName("descripcion").SetString(grupo.Grupo);
            s.ParamByName("minplatos").SetInteger(grupo.MinPlatos);
            s.ParamByName("maxplatos").SetInteger(grupo.MaxPlatos);
            s.ParamByName("incprecio").SetFloat(plato.GetIncPrecio());
            s.ParamByName("mordart").SetInteger(plato.GetOrdArt());
            // The position within the course goes to gordart, apart from the dish's own order
            // value in mordart. LeerPlato relies on it to tell two neighbouring rows of the same
            // article and variant apart.
            s.ParamByName("gordart").SetInteger(j);
            Ejecutar(s);
        }
    }
}

int TMenuTPV::Insertar(db::Statement& s) { return Guardar(s, false); }

int TMenuTPV::Actualizar(db::Statement& s) { return Guardar(s, true); }

int TMenuTPV::Guardar(db::Statement& s, bool actualizar) {
    ComprobarGuardable();
    // The cost must be worked out before the article is saved, since CalcularCoste puts it into
    // that article. The dishes come last because on an update EscribirCompuesto removes the stored
    // ones, and rows written earlier would be lost. The count returned is that of the header step,
    // not of the dishes.
    CalcularCoste();
    GuardarArticulo(s, actualizar);
    // The menu has no component links: the header, the stored dish rows
    // deleted on an update, then the dishes.
    int filas = EscribirCompuesto(s, actualizar, "ARTMENU", "menu_", [&](db::Statement& st) {
        // Both statements use the same three parameter names, so one set of assignments serves
        // insert and update.
        st.SQL().Add(actualizar ? "UPDATE MENU SET nombre = :nombre, nplatos = :nplatos WHERE menu_ = :menu_"
                                : "INSERT INTO MENU (menu_, nombre, nplatos) VALUES (:menu_, :nombre, :nplatos)");
        st.ParamByName("menu_").SetString(FCodigo);
        st.ParamByName("nombre").SetString(FNombre);
        st.ParamByName("nplatos").SetInteger(FNumPlatos);
    });
    InsertarPlatos(s);
    return filas;
}

int TMenuTPV::Eliminar(db::Statement& s) {
    int filas = EliminarCompuesto(s, "ARTMENU", "menu_");
    // The courses in memory are dropped only after the deletion has returned, so an exception
    // leaves them in place.
    LimpiarGrupos();
    return filas;
}

TMenuTPV& TMenuTPV::Asignar(const TMenuTPV& otro) {
    // Without this test, assigning a menu to itself would empty the very course list that is about
    // to be copied.
    if (&otro == this) return *this;
    CopiarKit(otro);
    FNumPlatos = otro.FNumPlatos;
    LimpiarGrupos();
    for (const auto& g : otro.FGrupos) NuevoGrupo().Asignar(*g);
    return *this;
}

// ------------------------------------------------------------------- load

int TMenuTPV::Cargar(db::Query& q) {
    // The second action is the clean-up for an interrupted load: it closes the query and drops the
    // courses read so far, so that no partial list is left behind.
    return CargaProtegida([&] { return CargarMenu(q); },
                          [&] {
                              q.Close();
                              LimpiarGrupos();
                          });
}

int TMenuTPV::CargarMenu(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    LimpiarGrupos();
    q.SQL().Add("SELECT M.MENU_ AS MMENU_, M.NOMBRE AS MNOMBRE, M.NPLATOS AS MNPLATOS, AM.ORDGRUPO AS AMORDGRUPO, "
                "AM.ARTICULO_ AS AMARTICULO_, AM.DESCRIPCION AS AMDESCRIPCION, AM.MINPLATOS AS AMMINPLATOS, "
                "AM.MAXPLATOS AS AMMAXPLATOS, AM.INCPRECIO AS AMINCPRECIO, AM.CANTIDAD AS AMCANTIDAD, AM.DESGLOSE_, "
                "AM.MORDART, AM.GORDART AS AMGORDART, AM.SUBFAMILIA_ AS AMSUBFAMILIA_, AM.FAMILIA_ AS AMFAMILIA_, "
                "AM.IVA_ AS AMIVA_, AM.MAGNITUD_ AS AMMAGNITUD_, AM.PROVEEDOR_ AS AMPROVEEDOR_, AAM.AFECTA_STOCK AS "
                "AMAFECTA_STOCK, " +
                ColumnasComponente() + ", DPV.PROPIEDAD_, DPV.VALOR_, VP.DESCRIPCION AS VALORDESC");
    q.SQL().Add("FROM MENU M LEFT OUTER JOIN ARTMENU AM ON AM.MENU_=M.MENU_ LEFT OUTER JOIN ARTICULO AAM ON "
                "AAM.ARTICULO_=AM.ARTICULO_ LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_=AM.ARTICULO_ LEFT OUTER JOIN "
                "IVA I ON A.IVA_=I.IVA_ LEFT OUTER JOIN DESG_PROP_VAL DPV ON DPV.ARTICULO_=AM.ARTICULO_ AND "
                "DPV.DESGLOSE_=AM.DESGLOSE_ LEFT OUTER JOIN VALOR_PROP VP ON VP.PROPIEDAD_=DPV.PROPIEDAD_ AND "
                "VP.VALOR=DPV.VALOR_");
    // A dish row whose article does not exist passes this test too, because the outer join leaves
    // FECHABAJA NULL. A menu without dishes likewise gives one row. When every dish has a leaving
    // date, no row is left, not even for the header.
    q.SQL().Add("WHERE M.MENU_ = :menu_ AND A.FECHABAJA IS NULL");
    // The values of a chosen variant come in the order of the dish's
    // properties, which load by code.
    q.SQL().Add("ORDER BY M.MENU_, AM.ORDGRUPO, AM.GORDART, DPV.PROPIEDAD_");
    q.ParamByName("menu_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    // Counts joined rows, not dishes: three dishes, one of them with a variant of two values, give
    // 4.
    int filas = q.RecordCount();
    if (filas == 0) {
        // Every dish may have left while the menu stays: the menu is found
        // all the same, without courses.
        q.Close();
        q.SQL().Clear();
        q.SQL().Add("SELECT MENU_, NOMBRE, NPLATOS FROM MENU WHERE MENU_ = :menu_");
        q.ParamByName("menu_").SetString(FCodigo);
        if (!q.Prepared()) q.Prepare();
        q.Open();
        if (q.IsEmpty()) {
            q.Close();
            return 0;
        }
        q.First();
        LeerDeDataSet(q);
        q.Close();
        CargarArticulo(q);
        q.Close();
        return 1;
    }

    // The lookups made for each dish run on this second query, because q must stay open on its row
    // while the courses are read.
    db::Query auxiliar(q.GetDatabase(), q.GetTransaction());
    q.First();
    LeerDeDataSet(q);
    TGrupo* grupo = nullptr;
    while (!q.Eof()) {
        db::Field& orden = q.FieldByName("AMORDGRUPO");
        if (orden.IsNull()) {  // the one row of a menu without dishes
            q.Next();
            continue;
        }
        // A change of number is enough to detect a new course because the rows are sorted by
        // ORDGRUPO. The first row always opens one, as no course exists yet.
        if (!grupo || orden.AsInteger() != grupo->Orden) {
            grupo = &NuevoGrupo();
            grupo->Grupo = q.FieldByName("AMDESCRIPCION").AsString();
            grupo->Orden = orden.AsInteger();
            grupo->MinPlatos = q.FieldByName("AMMINPLATOS").AsInteger();
            grupo->MaxPlatos = q.FieldByName("AMMAXPLATOS").AsInteger();
            grupo->Menu = this;
        }
        // There is no Next here: LeerPlato leaves the query on the first row it did not use.
        // Calling Next as well would skip a row of the following dish.
        LeerPlato(q, auxiliar, *grupo);
    }
    q.Close();
    CargarArticulo(q);
    q.Close();
    return filas;
}

void TMenuTPV::LeerPlato(db::Query& q, db::Query& auxiliar, TGrupo& grupo) {
    TArticulo& plato = grupo.NuevoArticulo();
    plato.LeerDeDataSet(q);
    const std::string enlace = q.FieldByName("AMARTICULO_").AsString();
    // When the article is missing, its joined columns are NULL, so the code is taken from the dish
    // row. The dish then keeps its link when the menu is saved again.
    if (q.FieldByName("ARTICULO_").IsNull()) plato.SetCodigo(enlace);
    plato.SetIncPrecio(q.FieldByName("AMINCPRECIO").AsFloat());
    plato.SetFactor(q.FieldByName("AMCANTIDAD").AsFloat());
    plato.SetOrdArt(static_cast<int16_t>(q.FieldByName("MORDART").AsInteger()));
    plato.SetExtrasAuto(q.FieldByName("extrasauto").AsInteger() != 0);
    plato.SetAfectaStock(q.FieldByName("AMAFECTA_STOCK").AsString() == "S");

    // The dish's rows: one per value of its chosen variant (one without).
    // They are told from the next dish's by the dish row's own key, so that
    // the same article with the same variant in the next place starts a
    // dish of its own.
    const int32_t orden = q.FieldByName("AMORDGRUPO").AsInteger();
    const int32_t posicion = q.FieldByName("AMGORDART").AsInteger();
    const int32_t numero = q.FieldByName("DESGLOSE_").AsInteger();
    auto mismoPlato = [&] {
        return !q.Eof() && q.FieldByName("AMORDGRUPO").AsInteger() == orden &&
               q.FieldByName("AMGORDART").AsInteger() == posicion &&
               q.FieldByName("AMARTICULO_").AsString() == enlace && q.FieldByName("DESGLOSE_").AsInteger() == numero;
    };
    std::unique_ptr<TDesglose> variante;
    // The variant is rebuilt only when the row names one and the article has properties. Otherwise
    // it stays null, and the loop below still runs to step over the dish's rows.
    if (numero > 0 && plato.CargarPropiedades(auxiliar) > 0) {
        variante = std::make_unique<TDesglose>();
        variante->SetDesglose(numero);
    }
    // The current row is known to belong to this dish, so the test comes at the end. At least one
    // row is used up on each call, which is what lets the loop in CargarMenu finish.
    do {
        if (variante && !q.FieldByName("PROPIEDAD_").IsNull()) {
            auto valor = std::make_unique<TValorPropiedad>();
            valor->SetValor(q.FieldByName("VALOR_").AsString());
            valor->SetDescripcion(q.FieldByName("VALORDESC").AsString());
            auto propiedad = std::make_unique<TPropiedad>();
            propiedad->SetCodigo(q.FieldByName("PROPIEDAD_").AsString());
            // The row carries only the property's code. Its name, description and variable-values
            // setting are copied from the dish's own property when that is found; if not, the
            // value is kept with the code alone.
            int indice = plato.GetPropiedades().BuscarPropiedad(*propiedad);
            if (indice >= 0) {
                const TPropiedad& delPlato = *plato.GetPropiedades().GetPropiedad(indice);
                propiedad->SetNombre(delPlato.GetNombre());
                propiedad->SetDescripcion(delPlato.GetDescripcion());
                propiedad->SetValoresVariables(delPlato.GetValoresVariables());
            }
            variante->AgregarValor(std::move(valor), std::move(propiedad));
        }
        q.Next();
    } while (mismoPlato());

    if (variante) {
        TConjuntoDesgloses& desgloses = plato.GetDesgloses();
        TDesglose* existente = nullptr;
        // The match is made on value descriptions, not on the stored number. If the row names
        // variant 5 and the set holds variant 3 with the same values, 3 becomes the selected one.
        for (int i = 0; i < desgloses.GetNumDesgloses() && !existente; ++i)
            if (MismosValores(*desgloses.GetDesglose(i), *variante)) existente = desgloses.GetDesglose(i);
        if (existente) {
            existente->Seleccionado = true;
        } else {
            variante->Seleccionado = true;
            // Marked as not new, so that InsertarPlatos does not try to insert a variant the dish
            // row already refers to. Owner and stock are set before the call to Agregar, since the
            // move leaves variante empty.
            variante->SetCargado(true);
            variante->SetNuevo(false);
            variante->Articulo = &plato;
            if (plato.GetAfectaStock()) variante->CargarStock(auxiliar);
            desgloses.Agregar(std::move(variante));
        }
    }
    // The values of the selected variant are added to the name in memory: "Coffee" with the values
    // text "Large" becomes "Coffee Large". Trimming removes the joining space when that text is
    // empty. InsertarPlatos does not write this name to the dish row.
    if (TDesglose* elegido = plato.GetDesgloses().GetSeleccionado())
        plato.SetNombre(rtl::TrimRight(plato.GetNombre() + " " + elegido->TextoValores()));
}
