// The grid mechanics of the shop windows, without widgets: memo, filter,
// sort, marks, field limits, the stored layout and the export of what the
// grid shows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop/grid/ControladorRejilla.h"
#include "desktop/grid/DisposicionRejilla.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "tests/desktop/grid/ComunRejilla.h"

namespace prueba_rejilla {

using comunrejilla::TCarpetaTemporal;
using comunrejilla::TRejillaFalsa;

// An export window's product list.
std::vector<TColumnaRejilla> ColumnasProductos() {
    // Tests address columns by position in this list: 0 EXPORTAR, 1 CODIGO, 2 NOMBRE, 3 PRECIO, 4
    // ACTIVO, 5 PS_SINC. Reordering it breaks the ClickTitulo, MarcarCelda, MoverColumna and
    // VisibleColumna calls below. The number is the width and the last value tells whether the
    // column is shown.
    return {{"EXPORTAR", "Exportar", 50, true}, {"CODIGO", "Código", 80, true}, {"NOMBRE", "Nombre", 200, true},
            {"PRECIO", "Precio", 60, true},     {"ACTIVO", "Activo", 50, true}, {"PS_SINC", "Sinc.", 40, true}};
}

// Passed to CambiarTipoElemento as the loader of a kind. It defines the columns, opens the list
// and adds the rows; expected results without a sort follow this order: 10, 9, 100, 2.
void CargarProductos(TControladorRejilla& c) {
    c.DefinirColumnas(ColumnasProductos());
    // The number after a field name is its maximum length in characters; a field without one holds
    // 255.
    c.Lista().Abrir({{"EXPORTAR", 1}, {"CODIGO"}, {"NOMBRE"}, {"PRECIO"}, {"ACTIVO", 1}, {"PS_SINC", 1}});
    c.Lista().Agregar({"S", "10", "Camiseta roja", "12.50", "S", "S"});
    c.Lista().Agregar({"N", "9", "CAMISA azul", "8", "S", "N"});
    // The empty PS_SINC marks a row without a link, while "N" is a linked row not yet synchronised
    // and "S" a synchronised one. The check box cases need all three.
    c.Lista().Agregar({"N", "100", "Pantalón O'Neill 100%", "30", "N", ""});
    // The price "x" is no number, so a numeric range on Precio has a row to leave out.
    c.Lista().Agregar({"N", "2", "Gorra", "x", "S", "S"});
}

// An import window's list: every row has the shop id.
void CargarImportacion(TControladorRejilla& c) {
    c.DefinirColumnas({{"importar", "Importar", 50, true}, {"id", "ID", 50, true}, {"name", "Nombre", 200, true}});
    // The field description has no column, and the rows below give only three values for the four
    // fields.
    c.Lista().Abrir({{"importar"}, {"id"}, {"name"}, {"description", 1000}});
    // The id "abc" is there for the numeric searches and ranges on id, which have to pass over it.
    for (const char* id : {"5", "12", "40", "120", "abc"}) c.Lista().Agregar({"N", id, std::string("Elemento ") + id});
}

// The values of one field in the rows shown, in the grid's order.
std::vector<std::string> Visibles(const TControladorRejilla& c, const std::string& campo) {
    std::vector<std::string> r;
    // FilaVisible turns a position in the grid into a row number of the list, and Valor takes that
    // row number. Passing the position straight to Valor would ignore both filter and sort.
    for (std::size_t p = 0; p < c.Lista().NumVisibles(); ++p) r.push_back(c.Lista().Valor(c.Lista().FilaVisible(p), campo));
    return r;
}

std::string LeerFichero(const std::filesystem::path& ruta) {
    // Binary mode keeps the \r\n line ends and the byte order mark as written, so the export can
    // be compared byte by byte.
    std::ifstream in(ruta, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Filter controls as the user leaves them.
TControlesFiltro F(std::string buscar = "", std::string campo = "", std::string desde = "", std::string hasta = "",
                   std::string rango = "", bool mostrar = false, bool ocultar = false) {
    TControlesFiltro c;
    c.Buscar = std::move(buscar);
    c.CampoFiltro = std::move(campo);
    c.Desde = std::move(desde);
    c.Hasta = std::move(hasta);
    c.CampoRango = std::move(rango);
    c.MostrarEnlazados = mostrar;
    c.OcultarSincronizados = ocultar;
    return c;
}

// The folder has to stay declared before the path, because members are built in that order and ini
// is made from carpeta. Only the path is made here; no file exists until something writes it.
struct TPrueba {
    TCarpetaTemporal carpeta;
    std::string ini = (carpeta.Ruta() / "ShopBridge_Config.ini").string();
};

TEST(RejillaInfo, NewestLineFirstWithTheTime) {
    TPrueba p;
    TControladorRejilla c(TConfiguracionRejilla::Exportacion(), p.ini);
    TRejillaFalsa ui;
    c.Interfaz(&ui);
    int segundos = 5;
    // The clock moves on one second per call, so the stamps 05 and 06 show that it is read once
    // for each line.
    c.Reloj([&] { return "09:04:0" + std::to_string(segundos++); });
    c.MostrarInfo("Primera");
    EXPECT_EQ(c.Info(), "09:04:05 - Primera");
    c.MostrarInfo("Segunda");
    EXPECT_EQ(c.Info(), "09:04:06 - Segunda\r\n09:04:05 - Primera");
    EXPECT_EQ(ui.info, 2);
    // The real clock: hours 00 to 23, two digits each.
    TControladorRejilla real(TConfiguracionRejilla::Exportacion(), p.ini);
    // The time cannot be known in advance, so only its shape is checked: 12 characters in all,
    // with colons at positions 2 and 5.
    real.MostrarInfo("x");
    ASSERT_EQ(real.Info().size(), std::string("hh:nn:ss - x").size());
    EXPECT_EQ(real.Info().substr(2, 1) + real.Info().substr(5, 1), "::");
    EXPECT_FALSE(std::filesystem::exists(p.ini));  // the memo is no log
}

// One row of the filter table. exportacion picks the configuration and the matching loader
// together, and the size of esperados also gives the number expected in the status text.
struct TCasoFiltro {
    const char* nombre;
    bool exportacion;
    int tipo;
    TControlesFiltro controles;
    std::string campo;  // the field whose values are compared
    std::vector<std::string> esperados;
};

TEST(RejillaFiltro, CasesOfTheSearchRangeAndCheckBoxes) {
    // Two results worth tracing. Desde 9 and Hasta 12 keep 10 and 9 only when compared as numbers;
    // as texts "10" comes before "9" and would fall out. Hasta "CAMISETA" alone keeps just "CAMISA
    // azul": A precedes E at the sixth letter, while "Camiseta roja" is longer than the limit and
    // so comes after it.
    const std::vector<TCasoFiltro> casos = {
        {"nothing filters", true, 0, F(), "CODIGO", {"10", "9", "100", "2"}},
        {"two lower-case letters find upper case too", true, 0, F("ca", "Nombre"), "CODIGO", {"10", "9"}},
        {"a quote is a character like any other", true, 0, F("o'neill", "Nombre"), "CODIGO", {"100"}},
        {"percent and underscore are no wildcards", true, 0, F("0%", "Nombre"), "CODIGO", {"100"}},
        {"an underscore matches only itself", true, 0, F("_", "Nombre"), "CODIGO", {}},
        {"search text without a column", true, 0, F("ca", ""), "CODIGO", {"10", "9", "100", "2"}},
        {"a column title that no column has", true, 0, F("ca", "Nada"), "CODIGO", {"10", "9", "100", "2"}},
        {"Desde without Hasta is no range", true, 0, F("", "", "9", "", "Código"), "CODIGO", {"10", "9", "100", "2"}},
        {"a whole Desde compares as numbers", true, 0, F("", "", "9", "12", "Código"), "CODIGO", {"10", "9"}},
        {"a value that is no number is outside a numeric range", true, 0, F("", "", "0", "100", "Precio"),
         "CODIGO", {"10", "9", "100"}},
        {"Hasta alone compares as texts, ignoring case", true, 0, F("", "", "", "CAMISETA", "Nombre"), "CODIGO",
         {"9"}},
        {"search and range together", true, 0, F("a", "Nombre", "5", "50", "Código"), "CODIGO", {"10", "9"}},
        {"Mostrar enlazados hides the rows without a link", true, 0, F("", "", "", "", "", true), "CODIGO",
         {"10", "9", "2"}},
        {"Ocultar sincronizados keeps the rows without a link", true, 0, F("", "", "", "", "", false, true), "CODIGO",
         {"9", "100"}},
        {"both check boxes leave the linked rows not synchronised", true, 0,
         F("", "", "", "", "", true, true), "CODIGO", {"9"}},
        {"check boxes with a search", true, 0, F("gorra", "Nombre", "", "", "", true),
         "CODIGO", {"2"}},
        {"property values ignore both check boxes", true, 2,
         F("", "", "", "", "", true, true), "CODIGO", {"10", "9", "100", "2"}},
        {"id search is equality with a whole number", false, 0, F("12", "ID"), "id", {"12"}},
        {"id search with text that is no number searches nothing", false, 0, F("x1", "ID"), "id",
         {"5", "12", "40", "120", "abc"}},
        {"the range still applies beside such a search", false, 0, F("x1", "ID", "", "12", "ID"), "id", {"5", "12"}},
        {"Hasta alone on id runs from 0", false, 0, F("", "", "", "40", "ID"), "id", {"5", "12", "40"}},
        {"a Hasta on id that is no number runs to 9999999", false, 0, F("", "", "13", "zz", "ID"), "id",
         {"40", "120"}},
        {"a Desde on id that is no number runs from 0", false, 0, F("", "", "a", "12", "ID"), "id", {"5", "12"}},
        {"other fields of the import list search as texts", false, 0, F("ELEMENTO 1", "Nombre"), "id",
         {"12", "120"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A fresh folder for every case, so that no stored column choice or check box of an
        // earlier case is read back with the kind.
        TPrueba p;
        TControladorRejilla c(caso.exportacion ? TConfiguracionRejilla::Exportacion()
                                               : TConfiguracionRejilla::Importacion(),
                              p.ini);
        // The kind is changed before the controls are set, because the change itself replaces the
        // column choices and check boxes with the stored ones of that kind.
        c.CambiarTipoElemento(caso.tipo, "Lista", caso.exportacion ? CargarProductos : CargarImportacion);
        TControlesFiltro controles = caso.controles;
        c.Controles(controles);
        // Typing filters nothing until the filter is applied.
        EXPECT_EQ(c.Lista().NumVisibles(), c.Lista().NumFilas());
        c.AplicarFiltro();
        EXPECT_EQ(Visibles(c, caso.campo), caso.esperados);
        // The status text is the number of rows left by the filter followed by the name given to
        // CambiarTipoElemento, for example "2 Lista".
        EXPECT_EQ(c.Estado(), std::to_string(caso.esperados.size()) + " Lista");
    }
}

TEST(RejillaFiltro, ClosedListIsLeftAlone) {
    TPrueba p;
    TControladorRejilla c(TConfiguracionRejilla::Exportacion(), p.ini);
    TRejillaFalsa ui;
    c.Interfaz(&ui);
    // A search is set although no list was opened, so AplicarFiltro has something to apply and
    // must still leave the interface without any notice.
    c.Controles(F("x", "Nombre"));
    c.AplicarFiltro();
    EXPECT_EQ(ui.lista, 0);
    EXPECT_EQ(ui.estado, 0);
}

TEST(RejillaOrden, ClicksToggleTheDirectionAndNameTheIndexes) {
    TPrueba p;
    TControladorRejilla c(TConfiguracionRejilla::Exportacion(), p.ini);
    c.CambiarTipoElemento(0, "Productos", CargarProductos);
    // Every field is a text: 10 and 100 come before 2 and 9.
    const std::vector<std::string> asc = {"10", "100", "2", "9"};
    // The exact reverse of the ascending order, still compared as texts: "9" first and "10" last.
    const std::vector<std::string> desc = {"9", "2", "100", "10"};
    ASSERT_TRUE(c.ClickTitulo(1));
    EXPECT_EQ(Visibles(c, "CODIGO"), asc);
    EXPECT_TRUE(c.ClickTituloHecho());
    c.ClickTitulo(1);
    EXPECT_EQ(Visibles(c, "CODIGO"), desc);
    EXPECT_FALSE(c.OrdenAscendente());
    c.ClickTitulo(1);
    EXPECT_EQ(Visibles(c, "CODIGO"), asc);
    // An index is named after its field and direction, so the third click is back on the first
    // index.
    EXPECT_EQ(c.Lista().IndiceActivo(), "CODIGO_ASC");
    // Another column starts ascending.
    c.ClickTitulo(2);
    EXPECT_EQ(Visibles(c, "NOMBRE"),
              (std::vector<std::string>{"CAMISA azul", "Camiseta roja", "Gorra", "Pantalón O'Neill 100%"}));
    EXPECT_EQ(c.CampoOrden(), "NOMBRE");
    EXPECT_TRUE(c.OrdenAscendente());
    // Four clicks leave three indexes, because the third click selected the existing CODIGO_ASC
    // instead of adding another.
    EXPECT_EQ(c.Lista().NombresIndices(), (std::vector<std::string>{"CODIGO_ASC", "CODIGO_DESC", "NOMBRE_ASC"}));
    // The order holds under a filter, and a mark title does not sort.
    c.Controles(F("ca", "Nombre"));
    c.AplicarFiltro();
    // Both names contain "ca"; "CAMISA azul" (9) sorts before "Camiseta roja" (10), the reverse of
    // the order in which they were added.
    EXPECT_EQ(Visibles(c, "CODIGO"), (std::vector<std::string>{"9", "10"}));
    EXPECT_FALSE(c.ClickTitulo(0));
    EXPECT_EQ(c.CampoOrden(), "NOMBRE");
    // A field that the list does not have leaves the current sort as it was.
    c.OrdenarPorCampo("NO_EXISTE");
    EXPECT_EQ(c.CampoOrden(), "NOMBRE");
    // A kind change (or a refresh) resets the sort and rebuilds the list.
    c.CambiarTipoElemento(0, "Productos", CargarProductos);
    EXPECT_EQ(c.CampoOrden(), "");
    EXPECT_TRUE(c.OrdenAscendente());
    EXPECT_TRUE(c.Lista().NombresIndices().empty());
    // The search stays, in the order rows were added.
    EXPECT_EQ(Visibles(c, "CODIGO"), (std::vector<std::string>{"10", "9"}));
}

TEST(RejillaMarcas, MarkColumnsToggleBetweenSAndN) {
    TPrueba p;
    TControladorRejilla c(TConfiguracionRejilla::Exportacion(), p.ini);
    c.CambiarTipoElemento(0, "Productos", CargarProductos);
    c.Lista().IrA(1);
    // The row number is kept so that the checks read the same row that MarcarCelda changes, which
    // is the current row of the list.
    const std::size_t fila = static_cast<std::size_t>(c.Lista().Actual());
    EXPECT_TRUE(c.MarcarCelda(0));
    EXPECT_EQ(c.Lista().Valor(fila, "EXPORTAR"), "S");
    c.MarcarCelda(0);
    EXPECT_EQ(c.Lista().Valor(fila, "EXPORTAR"), "N");
    // ACTIVO starts as "S" in this row, so a single toggle gives "N".
    c.MarcarCelda(4);
    EXPECT_EQ(c.Lista().Valor(fila, "ACTIVO"), "N");
    // NOMBRE is no mark column: the call answers false and the value stays whole.
    EXPECT_FALSE(c.MarcarCelda(2));
    EXPECT_EQ(c.Lista().Valor(fila, "NOMBRE"), "CAMISA azul");

    TControladorRejilla imp(TConfiguracionRejilla::Importacion(), p.ini);
    imp.CambiarTipoElemento(0, "Productos", CargarImportacion);
    imp.Lista().IrA(0);
    // The mark column of the import list is a different field, importar, and it toggles in the
    // same way from "N" to "S".
    EXPECT_TRUE(imp.MarcarCelda(0));
    EXPECT_EQ(imp.Lista().Valor(0, "importar"), "S");
}

TEST(RejillaLista, FieldsCutLongValuesToTheirLength) {
    TModeloRejilla l;
    l.Abrir({{"name"}, {"description", 1000}, {"corto", 3}});
    const std::string largo(1500, 'x');
    l.Agregar({largo, largo, "ñañaña"});
    EXPECT_EQ(l.Valor(0, "name").size(), 255u);
    // The field was opened as "description" and is found as "DESCRIPTION": names match whatever
    // their case.
    EXPECT_EQ(l.Valor(0, "DESCRIPTION").size(), 1000u);
    // "ñañ" is three characters but five bytes in UTF-8, so the limit of 3 counts characters and
    // not bytes.
    EXPECT_EQ(l.Valor(0, "corto"), "ñañ");  // characters, never half of one
    // Asignar cuts to the same length as Agregar does.
    l.Asignar(0, "corto", "abcdef");
    EXPECT_EQ(l.Valor(0, "corto"), "abc");
    // Unlike OrdenarPorCampo, which ignores an unknown field, assigning to one throws.
    EXPECT_THROW(l.Asignar(0, "otro", "x"), rtl::Exception);
}

TEST(RejillaLista, AChangedValueReordersTheIndexOnItsFieldOnly) {
    TModeloRejilla l;
    l.Abrir({{"codigo"}, {"marca"}});
    for (const char* c : {"b", "c", "a"}) l.Agregar({c, "N"});
    auto vista = [&l] {
        // Reads the codes in the order of the selected index. Rows keep their numbers whatever the
        // sort: 0 is "b", 1 is "c" and 2 is "a" at the start.
        std::vector<std::string> v;
        for (const std::size_t f : l.FilasVisibles()) v.push_back(l.Valor(f, "codigo"));
        return v;
    };
    ASSERT_TRUE(l.SeleccionarIndice("codigo", true));
    EXPECT_EQ(vista(), (std::vector<std::string>{"a", "b", "c"}));
    // A mark on every row keeps the order by another field.
    for (const std::size_t f : l.FilasVisibles()) l.Asignar(f, "marca", "S");
    EXPECT_EQ(vista(), (std::vector<std::string>{"a", "b", "c"}));
    // A change to the sorted field sorts that index again, also when it is
    // selected later.
    l.Asignar(0, "codigo", "z");
    EXPECT_EQ(vista(), (std::vector<std::string>{"a", "c", "z"}));
    ASSERT_TRUE(l.SeleccionarIndice("marca", true));
    // Row 2 ("a") gets mark "A" while the other two keep "S", so it must come first whenever the
    // marca index is selected again.
    l.Asignar(2, "marca", "A");
    ASSERT_TRUE(l.SeleccionarIndice("codigo", false));
    l.Asignar(1, "codigo", "0");
    // Row 1 went from "c" to "0" under the descending index, which therefore ends with it: z, a,
    // 0.
    EXPECT_EQ(vista(), (std::vector<std::string>{"z", "a", "0"}));
    ASSERT_TRUE(l.SeleccionarIndice("marca", true));
    // "A" puts row 2 first; rows 0 and 1 both hold "S" and stay in row order, giving z and then 0.
    EXPECT_EQ(vista(), (std::vector<std::string>{"a", "z", "0"}));
}

// An entry is "position,width". A position outside 0 to 11, as in "40,120", drops the whole entry,
// width included, and so does a missing comma. An unreadable position, as in "x,80", keeps the
// place but still takes the width.
struct TCasoEntrada {
    const char* valor;
    // Only the first columns are listed; a column that lands further on, such as position 11, is
    // found through columna.
    std::vector<std::string> orden;  // fields in grid order afterwards
    int columna;                     // where the read column ends up
    bool visible;
    // Width -1 hides the column and leaves its width at 50. Any other width that cannot be used,
    // such as -7 or the "70,9" of "1,70,9", leaves both width and visibility alone while the move
    // still applies.
    int ancho;
};

TEST(RejillaDisposicion, StoredEntriesOfOneColumn) {
    // A grid of 12 columns C0..C11 (width 50); the entry is C0's.
    const std::vector<TCasoEntrada> casos = {
        {"3,-1", {"C1", "C2", "C3", "C0"}, 3, false, 50},
        {"40,120", {"C0", "C1", "C2", "C3"}, 0, true, 50},
        {"12,120", {"C0", "C1", "C2", "C3"}, 0, true, 50},
        {"11,90", {"C1", "C2", "C3", "C4"}, 11, true, 90},
        {"x,80", {"C0", "C1", "C2", "C3"}, 0, true, 80},
        {"80", {"C0", "C1", "C2", "C3"}, 0, true, 50},
        {"", {"C0", "C1", "C2", "C3"}, 0, true, 50},
        {"-1,80", {"C0", "C1", "C2", "C3"}, 0, true, 50},
        {"2,-7", {"C1", "C2", "C0", "C3"}, 2, true, 50},
        {" 1 , 70 ", {"C1", "C0", "C2", "C3"}, 1, true, 70},
        {"1,70,9", {"C1", "C0", "C2", "C3"}, 1, true, 50},
        {",", {"C0", "C1", "C2", "C3"}, 0, true, 50},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.valor);
        TCarpetaTemporal carpeta;
        rtl::IniFile ini((carpeta.Ruta() / "l.ini").string());
        std::vector<TColumnaRejilla> cols;
        for (int i = 0; i < 12; ++i) cols.push_back({"C" + std::to_string(i), "T", 50, true});
        // The empty case writes no entry at all, so it covers a column that was never stored.
        if (*caso.valor) ini.WriteString("S\\G", "dbgPrestaShop.C0", caso.valor);
        DisposicionRejilla::Aplicar(ini, "S\\G", "dbgPrestaShop.", cols);
        // Has to be an ASSERT, since the checks below index into the vector.
        ASSERT_EQ(cols.size(), 12u);
        for (std::size_t i = 0; i < caso.orden.size(); ++i) EXPECT_EQ(cols[i].Campo, caso.orden[i]);
        EXPECT_EQ(cols[static_cast<std::size_t>(caso.columna)].Campo, "C0");
        EXPECT_EQ(cols[static_cast<std::size_t>(caso.columna)].Visible, caso.visible);
        EXPECT_EQ(cols[static_cast<std::size_t>(caso.columna)].Ancho, caso.ancho);
    }
}

TEST(RejillaDisposicion, ASavedLayoutComesBackExactly) {
    TCarpetaTemporal carpeta;
    rtl::IniFile ini((carpeta.Ruta() / "l.ini").string());
    std::vector<TColumnaRejilla> originales;
    for (int i = 0; i < 6; ++i) originales.push_back({"C" + std::to_string(i), "T", 50, true});
    // Reversed, one hidden, widths changed: moving columns one at a time in
    // the grid's order would leave some of them unread.
    std::vector<TColumnaRejilla> guardadas(originales.rbegin(), originales.rend());
    // In the reversed list index 1 is C4 and index 4 is C1, which is why those two entries are
    // checked below.
    guardadas[1].Visible = false;
    guardadas[4].Ancho = 130;
    DisposicionRejilla::Guardar(ini, "S\\G", "dbgPrestaShop.", guardadas);
    // A hidden column stores -1 in place of its width, so the width itself is lost.
    EXPECT_EQ(ini.ReadString("S\\G", "dbgPrestaShop.C4", ""), "1,-1");
    EXPECT_EQ(ini.ReadString("S\\G", "dbgPrestaShop.C1", ""), "4,130");
    auto leidas = originales;
    DisposicionRejilla::Aplicar(ini, "S\\G", "dbgPrestaShop.", leidas);
    for (std::size_t i = 0; i < leidas.size(); ++i) {
        EXPECT_EQ(leidas[i].Campo, guardadas[i].Campo) << i;
        EXPECT_EQ(leidas[i].Visible, guardadas[i].Visible) << i;
        // The width is compared for visible columns only, because a hidden one comes back with the
        // default width.
        if (leidas[i].Visible) {
            EXPECT_EQ(leidas[i].Ancho, guardadas[i].Ancho) << i;
        }
    }
}

TEST(RejillaDisposicion, EachKindKeepsItsLayoutInItsOwnSection) {
    TPrueba p;
    {
        TControladorRejilla c(TConfiguracionRejilla::Exportacion(), p.ini);
        TRejillaFalsa ui;
        c.Interfaz(&ui);
        // The placeholder shown at construction has no layout to save.
        c.GuardarConfiguracionGrid();
        EXPECT_FALSE(std::filesystem::exists(p.ini));
        c.CambiarTipoElemento(0, "Productos", CargarProductos);
        EXPECT_EQ(c.SeccionActual(), "FPrestaShopExportacion\\Productos");
        EXPECT_FALSE(ui.bloqueados);
        // Sets everything the section may store, a column for the search, one for the range and a
        // check box, plus the text "x", which must not be stored.
        c.Controles(F("x", "Nombre", "", "", "Código", false, true));
        c.MoverColumna(2, 0);
        // Positions follow the grid after the move, so 0 is now NOMBRE. PS_SINC lies beyond the
        // moved columns and is still 5.
        c.AnchoColumna(0, 240);
        c.VisibleColumna(5, false);
        // Another kind: the products' layout is saved before the next is read.
        c.CambiarTipoElemento(1, "Propiedades", CargarProductos);
        // Propiedades has nothing stored yet, so the choices made for Productos are cleared and
        // the columns return to the loader's order.
        EXPECT_EQ(c.Controles().CampoFiltro, "");
        EXPECT_FALSE(c.Controles().OcultarSincronizados);
        EXPECT_EQ(c.Columnas()[0].Campo, "EXPORTAR");
        // Back to the placeholder, then another kind: the products' section
        // keeps what it had.
        c.CambiarTipoElemento(-1, "-- SELECCIONAR --", [](TControladorRejilla& r) {
            // The placeholder's loader leaves no columns and a closed list. The section name is
            // then empty, so the next change of kind has nowhere to save this empty state.
            r.DefinirColumnas({});
            r.Lista().Cerrar();
        });
        EXPECT_EQ(c.SeccionActual(), "");
        c.CambiarTipoElemento(3, "Combinaciones", CargarProductos);
    }
    rtl::IniFile ini(p.ini);
    const std::string s = "FPrestaShopExportacion\\Productos";
    // Column entries live in a subsection of the kind, apart from the choices of search and range
    // column and the check boxes.
    const std::string g = s + "\\TFPrestaShopExportaciondbgPrestaShop";
    EXPECT_EQ(ini.ReadString(s, "ComboCampoFiltro", "?"), "Nombre");
    EXPECT_EQ(ini.ReadString(s, "ComboCampoRango", "?"), "Código");
    EXPECT_EQ(ini.ReadString(s, "MostrarEnlazados", "?"), "0");
    EXPECT_EQ(ini.ReadString(s, "OcultarSincronizados", "?"), "1");
    EXPECT_EQ(ini.ReadString(g, "dbgPrestaShop.NOMBRE", "?"), "0,240");
    // EXPORTAR was not moved itself; putting NOMBRE at 0 pushed it to 1.
    EXPECT_EQ(ini.ReadString(g, "dbgPrestaShop.EXPORTAR", "?"), "1,50");
    EXPECT_EQ(ini.ReadString(g, "dbgPrestaShop.PS_SINC", "?"), "5,-1");
    EXPECT_FALSE(ini.SectionExists("FPrestaShopExportacion\\-- SELECCIONAR --"));
    EXPECT_TRUE(ini.SectionExists("FPrestaShopExportacion\\Propiedades"));

    // A new window reads it back with the kind.
    TControladorRejilla c(TConfiguracionRejilla::Exportacion(), p.ini);
    c.CambiarTipoElemento(0, "Productos", CargarProductos);
    EXPECT_EQ(c.Controles().CampoFiltro, "Nombre");
    EXPECT_EQ(c.Controles().CampoRango, "Código");
    EXPECT_EQ(c.Controles().Buscar, "");  // the search text itself is not stored
    EXPECT_TRUE(c.Controles().OcultarSincronizados);
    EXPECT_EQ(c.Columnas()[0].Campo, "NOMBRE");
    EXPECT_EQ(c.Columnas()[0].Ancho, 240);
    // PS_SINC comes back hidden at position 5, from its stored "5,-1".
    EXPECT_FALSE(c.Columnas()[5].Visible);
    // The stored check box filters at once.
    EXPECT_EQ(Visibles(c, "CODIGO"), (std::vector<std::string>{"9", "100"}));
}

TEST(RejillaDisposicion, StoredChoicesAreReadForgivingly) {
    TPrueba p;
    {
        rtl::IniFile ini(p.ini);
        ini.WriteString("FPrestaShopExportacion\\Productos", "ComboCampoFiltro", "Título que ya no existe");
        ini.WriteString("FPrestaShopExportacion\\Productos", "ComboCampoRango", "nombre");  // case differs
        ini.WriteString("FPrestaShopExportacion\\Productos", "MostrarEnlazados", "2");
        ini.WriteString("FPrestaShopExportacion\\Productos", "OcultarSincronizados", "sí");
    }
    TControladorRejilla c(TConfiguracionRejilla::Exportacion(), p.ini);
    c.CambiarTipoElemento(0, "Productos", CargarProductos);
    // A stored title counts only if it is exactly the title of a column: the unknown one and
    // "nombre", which differs from "Nombre" in case, both end as no choice.
    EXPECT_EQ(c.Controles().CampoFiltro, "");
    EXPECT_EQ(c.Controles().CampoRango, "");
    // A check box is stored as a number, and "2" counts as ticked like any other value but 0; the
    // text "sí" is no number and reads as not ticked.
    EXPECT_TRUE(c.Controles().MostrarEnlazados);
    EXPECT_FALSE(c.Controles().OcultarSincronizados);

    // The import window stores only the two column choices.
    TControladorRejilla imp(TConfiguracionRejilla::Importacion(), p.ini);
    imp.CambiarTipoElemento(0, "Productos", CargarImportacion);
    imp.Controles(F("", "ID", "", "", "", true));
    imp.GuardarConfiguracionGrid();
    rtl::IniFile ini(p.ini);
    const std::string s = "FPrestaShopImportacion\\Productos";
    // MostrarEnlazados was set above, yet no key for it appears. The column entries do not show
    // here either, because they are in the subsection.
    EXPECT_EQ(ini.ReadSection(s), (std::vector<std::string>{"ComboCampoFiltro", "ComboCampoRango"}));
    EXPECT_EQ(ini.ReadString(s + "\\TFPrestaShopImportaciondbgPrestaShop", "dbgPrestaShop.id", ""), "1,50");
}

TEST(RejillaDisposicion, AnUnwritableLayoutFileIsReportedNotThrown) {
    TPrueba p;
    // The layout file's folder does not exist.
    TControladorRejilla c(TConfiguracionRejilla::Exportacion(), (p.carpeta.Ruta() / "no" / "l.ini").string());
    c.CambiarTipoElemento(0, "Productos", CargarProductos);
    // Leaving Productos is what saves its layout, so the failure happens in this second change and
    // not in the first.
    EXPECT_NO_THROW(c.CambiarTipoElemento(1, "Propiedades", CargarProductos));
    EXPECT_NE(c.Info().find("No se ha podido guardar la configuración de la lista"), std::string::npos);
}

TEST(RejillaExportacion, WritesTheShownColumnsAndRows) {
    TPrueba p;
    TControladorRejilla c(TConfiguracionRejilla::Exportacion(), p.ini);
    c.CambiarTipoElemento(0, "Productos", CargarProductos);
    // The three mark columns are hidden before the move, while the positions are still those of
    // ColumnasProductos.
    c.VisibleColumna(0, false);
    c.VisibleColumna(4, false);
    c.VisibleColumna(5, false);
    c.MoverColumna(2, 0);
    c.Controles(F("o", "Nombre"));
    c.AplicarFiltro();
    c.ClickTitulo(1);
    const auto t = c.TablaVisible();
    EXPECT_EQ(t.Nombre, "Productos");
    // Hidden columns are left out and the rest follow the grid's order, with Nombre in front after
    // the move.
    EXPECT_EQ(t.Titulos, (std::vector<std::string>{"Nombre", "Código", "Precio"}));
    // Three of the four names contain an "o" in either case; "CAMISA azul" has none.
    ASSERT_EQ(t.Filas.size(), 3u);
    EXPECT_EQ(t.Filas[0], (std::vector<std::string>{"Camiseta roja", "10", "12.50"}));
    EXPECT_EQ(t.Filas[2], (std::vector<std::string>{"Gorra", "2", "x"}));

    const auto ruta = p.carpeta.Ruta() / "lista";  // no extension is added
    int ultima = 0;
    // The callback packs position and total into one number, so 303 means that the last call
    // reported row 3 of 3.
    EXPECT_TRUE(c.Exportar(4, ruta.string(), [&](int pos, int total) { ultima = pos * 100 + total; }));
    EXPECT_EQ(ultima, 303);
    // The first 11 characters are the time and the separator, "hh:nn:ss - ".
    EXPECT_EQ(c.Info().substr(11), "La tabla se ha exportado correctamente");
    // Type 4 writes UTF-8 with a byte order mark, semicolons between values and \r\n after every
    // line, the last one included.
    EXPECT_EQ(LeerFichero(ruta),
              "\xEF\xBB\xBFNombre;Código;Precio\r\nCamiseta roja;10;12.50\r\n"
              "Pantalón O'Neill 100%;100;30\r\nGorra;2;x\r\n");

    // A type that is none of the five, and a folder that does not exist.
    EXPECT_FALSE(c.Exportar(6, (p.carpeta.Ruta() / "x.txt").string()));
    // Only the 41 characters of the fixed message are compared, so the text may go on after them.
    EXPECT_EQ(c.Info().substr(11, 41), "Ha ocurrido un error al exportar la tabla");
    const auto fuera = p.carpeta.Ruta() / "no" / "x.csv";
    // Type 4 has just worked, so this failure can only come from the folder. It is reported as
    // false and a line in the memo, not as an exception.
    EXPECT_FALSE(c.Exportar(4, fuera.string()));
    EXPECT_EQ(c.Info().substr(11, 41), "Ha ocurrido un error al exportar la tabla");
    EXPECT_FALSE(std::filesystem::exists(fuera));
}

}  // namespace prueba_rejilla
