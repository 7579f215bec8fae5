#pragma once
// A place where point-of-sale sales are served: a restaurant table ("MESA")
// or a place at the bar ("BARRA"), one row of LOCALIZADOR (code of at most
// three characters, stored upper-cased). Every sales and purchase document
// holds one, so a place is built without a database; sales documents keep
// its code, type and diners in their headers.
//
// It owns its font, its picture and a list of sales documents; its room is
// a reference that nothing in this system sets.
#include <cstdint>
#include <memory>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "business/masterdata/Fuente.h"
#include "platform/rtl/Picture.h"

class TSalon;
class TConjuntoDocsVenta;

class TLocalizador : public TObjetoGestion {
public:
    static constexpr const char* TipoBarra = "BARRA";
    static constexpr const char* TipoMesa = "MESA";

    TLocalizador();
    ~TLocalizador() override;
    TLocalizador(const TLocalizador&) = delete;
    TLocalizador& operator=(const TLocalizador&) = delete;

    // Tariff "1", no diners, geometry, image code and angle 0, visible,
    // description empty, documents freed, a new font and picture, no room;
    // code and type stay. New set, modified and loaded clear.
    void Limpiar() override;
    // The next free code of the type: "B" for "BARRA", "M" for "MESA"
    // (exact letter case) followed by a number of at least two digits;
    // empty for any other type. Stored codes of three characters whose
    // part after the letter is numeric are walked in order: while the
    // candidate is used by the room or a stored code is not above it, the
    // number goes up and the walk moves on.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    // Reads a row by column name; IMAGENLOC only when the row has it, the
    // room's columns only when a room is attached. Loaded set, new and
    // modified clear.
    void LeerDeDataSet(db::Query& dataset) override;
    bool Existe(db::Query& query) override;
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(FCodigo); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsString(); }
    // The description, or the code when it is empty.
    std::string TextoDescripcion() override { return FDescripcion.empty() ? FCodigo : FDescripcion; }
    std::string TextoSecundario() override { return std::to_string(FCodImagen); }

    // One field each; no flag changes.
    void SetCodigo(const std::string& v) { FCodigo = v; }
    void SetTipo(const std::string& v) { FTipoLocalizador = v; }
    void SetTarifa(const std::string& v) { FTarifa = v; }
    void SetNComensales(int32_t v) { FNComensales = v; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    void SetGeometria(int32_t izquierda, int32_t arriba, int32_t ancho, int32_t alto);
    void SetCodImagen(int32_t v) { FCodImagen = v; }
    void SetVisible(bool v) { FVisible = v; }
    void SetAngulo(int16_t v) { FAngulo = v; }
    void SetSalon(TSalon* salon) { FSalon = salon; }

    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetTipo() const { return FTipoLocalizador; }
    const std::string& GetTarifa() const { return FTarifa; }
    int32_t GetNComensales() const { return FNComensales; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    int32_t GetIzquierda() const { return FIzquierda; }
    int32_t GetArriba() const { return FArriba; }
    int32_t GetAncho() const { return FAncho; }
    int32_t GetAlto() const { return FAlto; }
    int32_t GetCodImagen() const { return FCodImagen; }
    bool GetVisible() const { return FVisible; }
    int16_t GetAngulo() const { return FAngulo; }
    TSalon* GetSalon() const { return FSalon; }
    TFuente& GetFuente() { return *FFuente; }
    rtl::Picture& GetImagen() { return *FImagen; }
    TConjuntoDocsVenta& GetDocumentos() { return *FDocumentos; }

    // FONT_STYLE: bold 0, italic 1, underline 2, strikeout 3; the last style
    // the font has wins, none is NULL (-1 here).
    static int32_t EstiloFuente(const TFuente& fuente);
    static void LeerEstiloFuente(TFuente& fuente, const db::Field& campo);

private:
    void Vincular(db::Statement& s, bool salonSoloConClave);

    std::string FCodigo;            // LOCALIZADOR_
    std::string FTipoLocalizador;   // TIPO
    std::string FDescripcion;       // DESCLOC
    std::string FTarifa = "1";      // TARIFA
    int32_t FNComensales = 0;       // NCOMENSALES
    int32_t FIzquierda = 0;         // PIXELS_LEFT
    int32_t FArriba = 0;            // PIXELS_TOP
    int32_t FAncho = 0;             // PIXELS_WIDTH
    int32_t FAlto = 0;              // PIXELS_HEIGHT
    int32_t FCodImagen = 0;         // CODIMAGEN_
    std::unique_ptr<TFuente> FFuente;    // FONT_NAME, FONT_COLOR, FONT_SIZE, FONT_STYLE
    std::unique_ptr<rtl::Picture> FImagen;
    bool FVisible = true;           // LOCVISIBLE
    int16_t FAngulo = 0;            // LOCANGLE
    std::unique_ptr<TConjuntoDocsVenta> FDocumentos;
    TSalon* FSalon = nullptr;       // SALON; not owned
};
