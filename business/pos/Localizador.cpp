/*
 * Keeps one LOCALIZADOR row in memory, with its font, picture and document list, and proposes
 * codes for new places. Cargar selects the row under aliases that LeerDeDataSet looks up by name,
 * so the two have to change together. Vincular binds what insert and update have in common, and
 * each of them adds the geometry under its own parameter names. The room is an optional object
 * owned elsewhere: when attached, it is filled on reading, supplies the stored room code and can
 * rule out proposed codes.
 */
#include "business/pos/Localizador.h"

#include <cstdio>

#include "business/core/CamposBD.h"
#include "business/pos/Salon.h"
#include "business/sales/ConjuntoDocsVenta.h"

namespace {

// Builds a new object on each call, since every place owns its font and may change it freely.
std::unique_ptr<TFuente> FuentePorDefecto() {
    auto f = std::make_unique<TFuente>();
    f->Nombre = "Tahoma";
    f->Tamano = 8;
    return f;
}

}  // namespace

// Font, picture and document list exist from the start and are never left null, which is why the
// getters can return references without a check.
TLocalizador::TLocalizador()
    : FFuente(FuentePorDefecto()),
      FImagen(std::make_unique<rtl::Picture>()),
      FDocumentos(std::make_unique<TConjuntoDocsVenta>()) {
    FCaption = "Localizador";
    FTipo = "LOCAL";
    FTabla = "LOCALIZADOR";
    FCamposClave = "LOCALIZADOR_";
    FLongitudCodigo = 3;
    FCodigoNumerico = false;
}

// Defined here, where TConjuntoDocsVenta is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TLocalizador::~TLocalizador() = default;

void TLocalizador::SetGeometria(int32_t izquierda, int32_t arriba, int32_t ancho, int32_t alto) {
    FIzquierda = izquierda;
    FArriba = arriba;
    FAncho = ancho;
    FAlto = alto;
}

void TLocalizador::Limpiar() {
    FTarifa = "1";
    FNComensales = 0;
    FVisible = true;
    FAngulo = 0;
    FDescripcion.clear();
    SetGeometria(0, 0, 0, 0);
    FDocumentos->Limpiar();
    // Font and picture are replaced by new objects, so references taken earlier from GetFuente or
    // GetImagen are no longer valid. The document list is emptied in place and its reference
    // survives.
    FFuente = FuentePorDefecto();
    FImagen = std::make_unique<rtl::Picture>();
    FCodImagen = 0;
    // Only detaches the room, which is not owned and so is not deleted.
    FSalon = nullptr;
    FCargado = false;
    FModificado = false;
    FNuevo = true;
}

// The column holds a single style, so the tests run from lowest to highest and the later one
// overwrites: a bold and underlined font gives 2 and reads back as underlined only.
int32_t TLocalizador::EstiloFuente(const TFuente& f) {
    int32_t estilo = -1;
    if (f.Negrita) estilo = 0;
    if (f.Cursiva) estilo = 1;
    if (f.Subrayada) estilo = 2;
    if (f.Tachada) estilo = 3;
    return estilo;
}

void TLocalizador::LeerEstiloFuente(TFuente& f, const db::Field& campo) {
    // Clears the old style first, so that NULL or a number outside 0 to 3 leaves a plain font
    // instead of the previous one.
    f.SinEstilo();
    // Tested apart from the number because 0 is a real value, bold, and must not be confused with
    // NULL.
    if (campo.IsNull()) return;
    switch (campo.AsInteger()) {
        case 0: f.Negrita = true; break;
        case 1: f.Cursiva = true; break;
        case 2: f.Subrayada = true; break;
        case 3: f.Tachada = true; break;
        default: break;
    }
}

// Walks the stored codes and the candidate side by side. With M01, M02 and M04 stored, M01 and M02
// each push the number up, the candidate becomes M03, and M04 is above it, so M03 is returned.
// With only M02 stored and no room attached, the walk stops at once with M01.
rtl::Variant TLocalizador::SiguienteCodigo(db::Query& q) {
    std::string letra;
    if (FTipoLocalizador == TipoBarra) letra = "B";
    else if (FTipoLocalizador == TipoMesa) letra = "M";
    if (letra.empty()) return rtl::Variant(std::string());

    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT LOCALIZADOR_");
    q.SQL().Add("FROM LOCALIZADOR");
    // Leaves out codes such as "MAB". What remains has one letter and two digits, so text order
    // matches numeric order, which the comparison in the loop depends on.
    q.SQL().Add("WHERE LOCALIZADOR_ LIKE :CODPREFIXLIKE AND CHAR_LENGTH(LOCALIZADOR_)=3 AND "
                "SUBSTRING(LOCALIZADOR_ FROM 2 FOR 2) SIMILAR TO '[0-9]*'");
    q.SQL().Add("ORDER BY LOCALIZADOR_ ASC");
    q.ParamByName("CODPREFIXLIKE").SetString(letra + "%");
    if (!q.Prepared()) q.Prepare();
    q.Open();

    int numero = 1;
    auto candidato = [&] {
        // Enough for the letter, the ten digits of the largest int and the terminator.
        char texto[16];
        // The zero padding makes "M09" sort before "M10", as the stored codes do.
        std::snprintf(texto, sizeof texto, "%s%02d", letra.c_str(), numero);
        return std::string(texto);
    };
    std::string codigo = candidato();
    if (!q.IsEmpty()) {
        q.First();
        // Captures codigo by reference, so each call tests the current candidate; without a room
        // it is false.
        auto usadoPorSalon = [&] { return FSalon && FSalon->TieneLocalizador(codigo); };
        bool usado = usadoPorSalon();
        // Eof is checked before the field is read, because the room may keep the loop going after
        // the rows have run out.
        while (usado || (!q.Eof() && q.FieldByName("LOCALIZADOR_").AsString() <= codigo)) {
            ++numero;
            codigo = candidato();
            usado = usadoPorSalon();
            if (!q.Eof()) q.Next();
        }
    }
    q.Close();
    return rtl::Variant(codigo);
}

void TLocalizador::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("localizador_").AsString();
    // A row without the IMAGENLOC alias, as a plain SELECT * would give, leaves the image code as
    // it was.
    if (db::Field* f = ds.FindField("IMAGENLOC")) FCodImagen = f->AsInteger();
    FTipoLocalizador = ds.FieldByName("tipo").AsString();
    FDescripcion = ds.FieldByName("DESCLOC").AsString();
    FTarifa = ds.FieldByName("tarifa").AsString();
    FNComensales = ds.FieldByName("ncomensales").AsInteger();
    FIzquierda = ds.FieldByName("pixels_left").AsInteger();
    FArriba = ds.FieldByName("pixels_top").AsInteger();
    FAncho = ds.FieldByName("PIXELS_WIDTH").AsInteger();
    FAlto = ds.FieldByName("PIXELS_HEIGHT").AsInteger();
    FFuente->Nombre = ds.FieldByName("font_name").AsString();
    FFuente->Color = ds.FieldByName("font_color").AsInteger();
    FFuente->Tamano = ds.FieldByName("font_size").AsInteger();
    LeerEstiloFuente(*FFuente, ds.FieldByName("font_style"));
    FVisible = ds.FieldByName("LOCVISIBLE").AsInteger() != 0;
    FAngulo = static_cast<int16_t>(ds.FieldByName("LOCANGLE").AsInteger());
    // Writes into the attached room itself, so its other users see the change. With a room
    // attached, the row must also carry NOMBRESALON and IMAGENSALON.
    if (FSalon) {
        FSalon->Codigo = ds.FieldByName("salon").AsInteger();
        FSalon->Nombre = ds.FieldByName("NOMBRESALON").AsString();
        FSalon->CodImagen = ds.FieldByName("IMAGENSALON").AsInteger();
    }
    FCargado = true;
    FNuevo = false;
    FModificado = false;
}

bool TLocalizador::Existe(db::Query& q) {
    q.Close();
    q.SQL().SetText("SELECT * FROM LOCALIZADOR WHERE localizador_ = :localizador_");
    q.ParamByName("localizador_").SetString(FCodigo);
    q.Open();
    const bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

int TLocalizador::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT L.LOCALIZADOR_, L.CODIMAGEN_ AS IMAGENLOC, L.TIPO, L.SALON, L.TARIFA, L.NCOMENSALES, "
                "L.PIXELS_LEFT, L.PIXELS_TOP, L.PIXELS_WIDTH, L.PIXELS_HEIGHT, L.DESCLOC, L.FONT_NAME, L.FONT_COLOR, "
                "L.FONT_SIZE, L.FONT_STYLE, L.LOCVISIBLE, L.LOCANGLE, S.NOMBRE AS NOMBRESALON, "
                "S.CODIMAGEN_ AS IMAGENSALON, I.imagen");
    // Outer joins keep the place in the result even when it has no room or no image; an inner join
    // would make it look missing.
    q.SQL().Add("FROM LOCALIZADOR L LEFT OUTER JOIN SALON S ON L.SALON=S.SALON_");
    q.SQL().Add("LEFT OUTER JOIN IMAGENES_SALON I ON I.CODIMAGEN_=L.CODIMAGEN_");
    q.SQL().Add("WHERE L.LOCALIZADOR_ = :LOCALIZADOR_");
    q.ParamByName("LOCALIZADOR_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    // Read before Close; when it is 0 the members and flags stay as they were.
    const int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    return filas;
}

// Call it once the SQL is set. With salonSoloConClave, a room whose code is 0 or less is stored as
// NULL; without it, the code of any attached room is bound as it stands. No room gives NULL in
// both cases.
void TLocalizador::Vincular(db::Statement& s, bool salonSoloConClave) {
    s.ParamByName("localizador_").SetString(FCodigo);
    s.ParamByName("CODIMAGEN_").SetInteger(FCodImagen);
    s.ParamByName("tipo").SetString(FTipoLocalizador);
    s.ParamByName("DESCLOC").SetString(FDescripcion);
    if (FSalon && (!salonSoloConClave || FSalon->Codigo > 0)) s.ParamByName("salon").SetInteger(FSalon->Codigo);
    else s.ParamByName("salon").SetNull();
    s.ParamByName("tarifa").SetString(FTarifa);
    s.ParamByName("ncomensales").SetInteger(FNComensales);
    s.ParamByName("font_name").SetString(FFuente->Nombre);
    s.ParamByName("font_color").SetInteger(FFuente->Color);
    s.ParamByName("font_size").SetInteger(static_cast<int16_t>(FFuente->Tamano));
    // The -1 for no style becomes NULL, which LeerEstiloFuente turns back into a plain font.
    const int32_t estilo = EstiloFuente(*FFuente);
    if (estilo < 0) s.ParamByName("font_style").SetNull();
    else s.ParamByName("font_style").SetInteger(estilo);
    s.ParamByName("LOCVISIBLE").SetInteger(FVisible ? 1 : 0);
    s.ParamByName("LOCANGLE").SetInteger(FAngulo);
}

int TLocalizador::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO LOCALIZADOR (localizador_, CODIMAGEN_, tipo, DESCLOC, salon, tarifa, ncomensales, "
                "pixels_left, pixels_top, pixels_width, pixels_height, font_name, font_color, font_size, "
                "font_style,LOCVISIBLE,LOCANGLE)");
    // UPPER acts on the stored value only: "m01" is stored as "M01" while FCodigo keeps its own
    // case. The geometry parameters are called left, top, width and height here, whereas the
    // update uses pixels_left and pixels_top.
    s.SQL().Add("VALUES (UPPER(:localizador_), :CODIMAGEN_, :tipo, :DESCLOC, :salon, :tarifa, :ncomensales, :left, "
                ":top, :width, :height, :font_name, :font_color, :font_size, :font_style,:LOCVISIBLE,:LOCANGLE)");
    Vincular(s, false);
    s.ParamByName("left").SetInteger(FIzquierda);
    s.ParamByName("top").SetInteger(FArriba);
    s.ParamByName("width").SetInteger(FAncho);
    s.ParamByName("height").SetInteger(FAlto);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    FNuevo = false;
    FModificado = false;
    FCargado = false;
    return filas;
}

// The code appears only in the WHERE, so it cannot be changed this way; the return is 0 when no
// row has it.
int TLocalizador::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().SetText(
        "UPDATE LOCALIZADOR SET tipo = :tipo, CODIMAGEN_=:CODIMAGEN_, DESCLOC=:DESCLOC, salon = :salon, tarifa = "
        ":tarifa, ncomensales = :ncomensales, pixels_left = :pixels_left, pixels_top = :pixels_top, "
        "pixels_width=:width, pixels_height=:height, font_name=:font_name, font_color=:font_color, "
        "font_size=:font_size, font_style=:font_style,LOCVISIBLE=:LOCVISIBLE,LOCANGLE=:LOCANGLE WHERE localizador_ = "
        ":localizador_");
    Vincular(s, true);
    s.ParamByName("pixels_left").SetInteger(FIzquierda);
    s.ParamByName("pixels_top").SetInteger(FArriba);
    s.ParamByName("width").SetInteger(FAncho);
    s.ParamByName("height").SetInteger(FAlto);
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    FCargado = true;
    FNuevo = false;
    FModificado = false;
    return filas;
}

// Finds the row by code alone and returns 0 when there is none; the other members keep their
// values.
int TLocalizador::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().SetText("DELETE FROM LOCALIZADOR WHERE localizador_ = :localizador_");
    s.ParamByName("localizador_").SetString(FCodigo);
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    FNuevo = false;
    FModificado = false;
    FCargado = true;
    return filas;
}
